#!/usr/bin/env bash
# Starts the browser page afresh twenty times on each of its sound paths in each browser,
# with every core kept busy by other work, and says how far each start came: every one must
# reach its first frame and its music. A longer run of the test the test command runs with
# two starts a path. Run it after bash scripts/web.sh --tests and the build of build/test.
# Usage: bash scripts/web-starts.sh [STARTS]   (20 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
export INTRO_WEB_STARTS=${1:-20}
export INTRO_WEB_PAGE=$PWD/build/web/intro.html INTRO_CAPTURE=$PWD/build/test/bin/intro-capture \
    INTRO_RENDER=$PWD/build/test/bin/intro-render INTRO_CHECK=$PWD/build/test/bin/intro-headless-check
status=0
for browser in chromium firefox; do
    option=()
    [ $browser = chromium ] || option=(--firefox)
    bash tests/web/run.sh "${option[@]}" starts.test.mjs |
        grep -E '^(not )?ok|^# (chromium|firefox)' || status=1
done
exit $status
