#!/usr/bin/env bash
# run.sh [--firefox] TEST.test.mjs...: runs browser tests with node's test runner, in
# Chromium, or with --firefox in Firefox ESR in a window on a private X server with a private
# sound server; or says what is missing and exits 77, which CTest counts as skipped. The
# page comes from INTRO_WEB_PAGE, intro-capture and intro-render from INTRO_CAPTURE and
# INTRO_RENDER.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skip() {
    echo "skipped: $1"
    exit 77
}
browser=/usr/bin/chromium
if [ "${1:-}" = --firefox ]; then
    shift
    browser=/usr/bin/firefox-esr
    export INTRO_WEB_BROWSER=firefox
fi
[ -f "${INTRO_WEB_PAGE:-}" ] || skip "no page at ${INTRO_WEB_PAGE:-(unset)}: bash scripts/web.sh builds it"
[ -d "$here/node_modules/puppeteer-core" ] || skip "no puppeteer-core: bash scripts/web.sh --tests installs it"
[ -x $browser ] || skip "no $browser: scripts/web.sh installs it"
tests=()
for name in "$@"; do tests+=("$here/$name"); done
if [ -n "${INTRO_WEB_BROWSER:-}" ]; then
    source "$here/../headless/lib.sh"
    start_xvfb 1400x1100
    start_pulse
    node --test --test-concurrency=1 --test-reporter=tap "${tests[@]}"
else
    exec node --test --test-concurrency=1 --test-reporter=tap "${tests[@]}"
fi
