#!/usr/bin/env bash
# run.sh [--firefox] TEST.test.mjs...: runs browser tests with node's test runner, in
# Chromium, or with --firefox in Firefox ESR in a window on a private X server, with a private
# sound server; or says what is missing and exits 77, which CTest counts as skipped. The
# page comes from INTRO_WEB_PAGE, intro-capture and intro-render from INTRO_CAPTURE and
# INTRO_RENDER; the browsers' home and temporary files go to a short folder of the test's own
# under /tmp, whatever the checkout's path (a Unix socket's path may not pass 107 bytes).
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
# Both browsers play to a private sound server, whose sink the tests may record.
source "$here/../headless/lib.sh"
[ -z "${INTRO_WEB_BROWSER:-}" ] || start_xvfb 1400x1100
start_pulse
# A browser keeps its settings and caches (dconf, fonts, certificates) in its home, and
# puppeteer its profile, with Chromium's singleton socket, in the temporary folder: both are
# the test's own, never the home of whoever runs the tests.
if [ -n "${INTRO_WEB_BROWSER:-}" ]; then
    work=$WORK # the harness's, removed with its servers
else
    work=$(mktemp -d /tmp/intro-web.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/home" "$work/tmp"
export HOME=$work/home TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/home/.config \
    XDG_CACHE_HOME=$work/home/.cache XDG_DATA_HOME=$work/home/.local/share
node --test --test-concurrency=1 --test-reporter=tap "${tests[@]}"
