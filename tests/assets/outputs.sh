#!/usr/bin/env bash
# The asset generators never write over their text source, nor two outputs into one file:
# each such request is refused with one line and status 2 before anything is written. A
# write that fails (a file-size limit) leaves nothing, and what was under the name stays.
# Usage: outputs.sh MAKE_FONT MAKE_LOGO MAKE_MODULE ASSETS_DIR
set -euo pipefail
make_font=$1 make_logo=$2 make_module=$3 assets=$4
work=$(mktemp -d /tmp/XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
cd "$work/files"
err=$work/err
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
cp "$assets/font.txt" font.txt
cp "$assets/logo.txt" logo.txt
cp "$assets/module.txt" module.txt
ln -s font.txt font.link
ln logo.txt logo.hard
mkdir previews other
ln -s ../module.txt previews/module-channels.png

# expect STATUS PATTERN COMMAND...: the generator ends with STATUS and one line that matches
# PATTERN, and the folder holds what it held, byte for byte.
expect() {
    local status=$1 pattern=$2 got=0
    shift 2
    local before
    before=$(find . -mindepth 1 -printf '%p %s %T@\n' | sort | md5sum)
    "$@" >/dev/null 2>"$err" || got=$?
    [ "$got" = "$status" ] || fail "$*: status $got, not $status: $(cat "$err")"
    [ "$(wc -l <"$err")" = 1 ] && grep -q "$pattern" "$err" || fail "$*: said $(cat "$err")"
    [ "$(find . -mindepth 1 -printf '%p %s %T@\n' | sort | md5sum)" = "$before" ] || fail "$*: the folder changed"
}

while read -r status pattern tool args; do
    case $tool in
    font) program=$make_font ;;
    logo) program=$make_logo ;;
    module) program=$make_module ;;
    esac
    # shellcheck disable=SC2086
    expect "$status" "$pattern" "$program" $args
done <<'CASES'
2 which.it.reads font font.txt font.txt
2 which.it.reads font font.txt font.link
2 which.it.reads font font.txt out.bmp --preview font.txt
2 name.one.file font font.txt out.bmp --preview ./out.bmp
2 which.it.reads logo logo.txt logo.hard
2 which.it.reads logo logo.txt --icon 64 logo.hard
2 name.one.file logo logo.txt out.bmp --preview out.bmp
2 which.it.reads module module.txt module.txt
2 which.it.reads module module.txt out.xm previews
2 name.one.file module module.txt other/module-samples.png other
CASES

# A write the file-size limit stops: an older file under the name stays as it was.
echo "the old one" >old.bmp
echo "the old one" >old.xm
(
    ulimit -f 1
    expect 1 "cannot write" "$make_font" font.txt old.bmp
    expect 1 "cannot write" "$make_logo" logo.txt old.bmp
    expect 1 "cannot write" "$make_module" module.txt old.xm
)
echo "ok: no generator wrote over its source, and a failed write left nothing"
