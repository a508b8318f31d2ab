#!/usr/bin/env bash
# run.sh TEST.test.mjs: runs one of the browser tests with node's test runner, or says what is
# missing and exits 77, which CTest counts as skipped. The page comes from INTRO_WEB_PAGE,
# intro-capture and intro-render from INTRO_CAPTURE and INTRO_RENDER.
set -euo pipefail
here=$(dirname "$0")
skip() {
    echo "skipped: $1"
    exit 77
}
[ -f "${INTRO_WEB_PAGE:-}" ] || skip "no page at ${INTRO_WEB_PAGE:-(unset)}: bash scripts/web.sh builds it"
[ -d "$here/node_modules/puppeteer-core" ] || skip "no puppeteer-core: bash scripts/web.sh --tests installs it"
[ -x /usr/bin/chromium ] || skip "no Chromium: install Debian's chromium package"
exec node --test --test-reporter=tap "$here/$1"
