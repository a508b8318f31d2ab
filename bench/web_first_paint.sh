#!/usr/bin/env bash
# How soon the page paints its first scene after navigation, in Chromium (headless) and in
# Firefox ESR (in a window on a private X server), with a private sound server, as the
# browser tests load it: LOADS loads in each (10 by default), each phase's time from
# navigation start, its median and its worst. Run it after the page's build (bash
# scripts/web.sh --tests, or the wasm tree's):
#     bash bench/web_first_paint.sh [LOADS [PAGE...]]   (PAGE: build/web/intro.html by default)
# Several pages are loaded in turn in each browser, to compare builds within one run, after a
# blank page that shows what any page costs there. INTRO_WEB_BROWSERS=firefox (or chromium)
# measures in one browser only.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
loads=${1:-10}
shift || true
pages=()
for page in "${@:-$here/../build/web/intro.html}"; do pages+=("$(realpath "$page")"); done
export INTRO_WEB_PAGE=${pages[0]}
[ -d "$here/../tests/web/node_modules/puppeteer-core" ] ||
    { echo "no puppeteer-core: bash scripts/web.sh --tests installs it" >&2; exit 1; }
source "$here/../tests/headless/lib.sh"
start_pulse
mkdir -p "$WORK/tmp"
export TMPDIR=$WORK/tmp XDG_CONFIG_HOME=$WORK/home/.config XDG_CACHE_HOME=$WORK/home/.cache \
    XDG_DATA_HOME=$WORK/home/.local/share
for browser in ${INTRO_WEB_BROWSERS:-chromium firefox}; do
    [ $browser = chromium ] || [ -n "${DISPLAY:-}" ] || start_xvfb 1400x1100
    INTRO_WEB_BROWSER=$browser node "$here/web_first_paint.mjs" "$loads" "${pages[@]}"
done
