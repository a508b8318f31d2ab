#!/usr/bin/env bash
# The release command's version check (scripts/release_version.sh) on a copy of the committed
# release and a record of what was handed out whose last entry is that release: each case
# edits the copy, gives the packages' version its build would have, and expects the check to
# pass or to refuse with one line naming both versions.
# Usage: version_rises.sh MAKE_RELEASE SOURCE_DIR
set -euo pipefail
make_release=$1
source_dir=$2
check=$source_dir/scripts/release_version.sh
work=$(mktemp -d /tmp/XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The record: an old entry, then the release as handed out, recorded by the check itself.
cat >"$work/changelog.start" <<'END'
intro (1.0.0) unstable; urgency=medium

  * First release.

 -- intro contributors <intro@example.org>  Tue, 22 Dec 2026 08:30:00 +0000
END
fresh_release() {
    rm -rf "$work/release"
    mkdir "$work/release"
    cp "$source_dir/assets/release.txt" "$source_dir/assets/module.xm" "$source_dir/assets/logo.txt" \
        "$work/release/"
    sed -i 's/^music .*/music module.xm/; s/^logo .*/logo logo.txt/' "$work/release/release.txt"
}
fresh_release
cp "$work/changelog.start" "$work/changelog.handed-out"
SOURCE_DATE_EPOCH=1798923600 bash "$check" "$work/changelog.handed-out" "$work/release/release.txt" \
    1.0.0+2 "$make_release" >/dev/null 2>&1 || fail "recording release 2 above 1.0.0 was refused"
[ "$(dpkg-parsechangelog -l "$work/changelog.handed-out" -SVersion)" = 1.0.0+2 ] ||
    fail "release 2 was not recorded first"
[ "$(dpkg-parsechangelog -l "$work/changelog.handed-out" -STimestamp)" = 1798923600 ] ||
    fail "release 2's entry is not dated SOURCE_DATE_EPOCH"

# name | edit (a sed script on the release file, or a file to append a byte to) | version |
# expected: "pass", "new" (passes and records the version first) or "refuse"
cases="no version line|s/^version .*//|1.0.0|refuse
a version below the last one|s/^version 2/version 1/|1.0.0+1|refuse
the version left as it was, a text changed|s/2026\\/06\\/25/2026\\/09\\/24/|1.0.0+2|refuse
the version left as it was, the music changed|module.xm|1.0.0+2|refuse
the version left as it was, the logo source changed|logo.txt|1.0.0+2|refuse
the release handed out, made again||1.0.0+2|pass
the release handed out, a comment changed|s/^# The release that/# This release that/|1.0.0+2|pass
a new release above the last one|s/^version 2/version 3/|1.0.0+3|new
a new release numbered 10 above 2|s/^version 2/version 10/|1.0.0+10|new"
while IFS='|' read -r name edit version expected; do
    fresh_release
    cp "$work/changelog.handed-out" "$work/changelog"
    case $edit in
    '') ;;
    *.xm | *.txt) printf '\n' >>"$work/release/$edit" ;;
    *) sed -i "$edit" "$work/release/release.txt" ;;
    esac
    status=0
    bash "$check" "$work/changelog" "$work/release/release.txt" "$version" "$make_release" \
        >"$work/out" 2>"$work/err" || status=$?
    case $expected in
    refuse)
        [ $status != 0 ] || fail "$name: passed"
        [ "$(grep -c . "$work/err")" = 1 ] || fail "$name: not one line: $(cat "$work/err")"
        if [ "$version" != 1.0.0 ]; then
            grep -qF "$version" "$work/err" && grep -qF 1.0.0+2 "$work/err" ||
                fail "$name: the line names not both $version and 1.0.0+2: $(cat "$work/err")"
        fi
        cmp -s "$work/changelog" "$work/changelog.handed-out" || fail "$name: the record changed"
        ;;
    pass)
        [ $status = 0 ] || fail "$name: refused: $(cat "$work/err")"
        cmp -s "$work/changelog" "$work/changelog.handed-out" || fail "$name: the record changed"
        ;;
    new)
        [ $status = 0 ] || fail "$name: refused: $(cat "$work/err")"
        [ "$(dpkg-parsechangelog -l "$work/changelog" -SVersion)" = "$version" ] ||
            fail "$name: $version is not the record's first entry"
        tail -n +9 "$work/changelog" | cmp -s - "$work/changelog.handed-out" ||
            fail "$name: the record's earlier entries changed"
        ;;
    esac
    echo "$name: $expected$([ $status = 0 ] || echo ": $(cat "$work/err")")"
done <<<"$cases"
[ $failures = 0 ] || exit 1
