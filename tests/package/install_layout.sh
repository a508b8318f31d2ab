#!/usr/bin/env bash
# `cmake --install` of a built tree with a prefix of our own and DESTDIR puts exactly the listed
# files under DESTDIR/PREFIX and nothing anywhere else.
# Usage: install_layout.sh BUILD_DIR CONTENTS.txt [MORE_CONTENTS.txt...]
set -euo pipefail
build=$1
shift
work=$(mktemp -d "/tmp/intro-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=/opt/intro-test

DESTDIR=$work/root cmake --install "$build" --prefix "$prefix" >/dev/null
expected=$(cat "$@" | sed -e '/^#/d' -e '/^$/d' -e "s|^|$work/root$prefix/|" | sort)
installed=$(find "$work/root" -type f | sort)
if [ "$expected" != "$installed" ]; then
    echo "FAIL: the install under DESTDIR and the prefix $prefix differs from the list" >&2
    diff <(echo "$expected") <(echo "$installed") >&2 || true
    exit 1
fi
for program in games/intro bin/intro-render; do
    [ -x "$work/root$prefix/$program" ] || { echo "FAIL: $program is not executable" >&2; exit 1; }
done
echo "ok: $(echo "$installed" | wc -l) files under DESTDIR$prefix"
