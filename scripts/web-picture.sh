#!/usr/bin/env bash
# web-picture.sh PAGE SECONDS OUT.png: the browser page's picture SECONDS into the intro, as
# headless Chromium draws it (scripts/web_picture.mjs), for the README. The browser's home and
# temporary files go to a folder of its own, removed after; the browser tests' npm packages
# must be installed (bash scripts/web.sh --tests).
set -euo pipefail
[ $# = 3 ] || { echo "usage: bash scripts/web-picture.sh PAGE SECONDS OUT.png" >&2; exit 2; }
page=$(realpath "$1")
out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
HOME=$work/home TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/home/.config \
    XDG_CACHE_HOME=$work/home/.cache XDG_DATA_HOME=$work/home/.local/share \
    INTRO_WEB_PAGE=$page node "$here/web_picture.mjs" "$2" "$out.part"
mv "$out.part" "$out"
