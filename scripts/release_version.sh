#!/usr/bin/env bash
# The version a release is handed out with must rise. packaging/changelog is the record of
# what was handed out, carried by every clone: its first entry is the last release made, with
# the packages' version and the lines "Release files, SHA-256:" and HASH over what that release
# announced (the release file less its comments, then the music and the logo it names).
#   release_version.sh CHANGELOG RELEASE.txt PACKAGE_VERSION MAKE_RELEASE
# Refuses, with one line naming both versions, a release without a version, one whose version
# is below the last one handed out, and one of the same version whose files differ from it.
# The very release handed out passes as it is; a new one gets an entry of its own on top of
# CHANGELOG, dated SOURCE_DATE_EPOCH (or now), which the packages then carry and date their
# files by. PACKAGE_VERSION is the build's (cmake/release.cmake makes it from the release
# file's version line); MAKE_RELEASE names the files the release is made of.
set -euo pipefail
export LC_ALL=C
changelog=$1 release=$2 version=$3 make_release=$4
refuse() {
    echo "$release: $*" >&2
    exit 1
}

[[ "$version" == *+* ]] ||
    refuse "no version line: a release is handed out with its number (version N), above the last one's"

# The release's files, in the order make-release's dependency file names them (the release
# file first), with their spaces and number signs escaped by a backslash.
work=$(mktemp -d /tmp/XXXXXX)
trap 'rm -rf "$work"' EXIT
"$make_release" "$release" --source "$work/release.cpp" --depfile "$work/release.d" >&2
mapfile -t files < <(sed -e '1s/^[^:]*: //' -e 's/\\\([ #]\)/\x01\1/g' -e 's/\$\$/$/g' \
    "$work/release.d" | tr ' ' '\n' | sed -e '/^$/d' -e 's/\x01\(.\)/\1/g' -e 's/\\\\/\\/g')
[ ${#files[@]} -gt 0 ] || refuse "make-release named none of its files"
{
    grep -v '^#' "${files[0]}" || true
    cat -- "${files[@]:1}"
} | sha256sum | cut -d' ' -f1 >"$work/hash"
hash=$(cat "$work/hash")

last=$(sed -n '1s/^intro (\([^)]*\)).*/\1/p' "$changelog")
last_hash=$(awk '/^intro \(/ && ++entries > 1 { exit }
    hash && /^    [0-9a-f]+$/ { print $1 } { hash = /^  \* Release files, SHA-256:$/ }' "$changelog")
[ -n "$last" ] || refuse "$changelog: no entry \"intro (VERSION) ...\" first"
if dpkg --compare-versions "$version" lt "$last"; then
    refuse "version $version is below $last, the last release handed out ($changelog): raise it above"
fi
if dpkg --compare-versions "$version" eq "$last"; then
    [ "$hash" = "$last_hash" ] ||
        refuse "version $version is not above $last, the last release handed out ($changelog), whose files differ: raise it"
    echo "$release: release $version again, as it was handed out"
    exit 0
fi

# A new release: its entry on top of the record.
title=$(sed -n 's/^title[ \t]\+//p' "${files[0]}" | head -1)
number=${version##*+}
date=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" '+%a, %d %b %Y %H:%M:%S +0000')
{
    printf 'intro (%s) unstable; urgency=medium\n\n' "$version"
    printf '  * Release %s, %s.\n' "$number" "$title"
    printf '  * Release files, SHA-256:\n    %s\n\n' "$hash"
    printf ' -- intro contributors <intro@example.org>  %s\n\n' "$date"
    cat "$changelog"
} >"$work/changelog"
cat "$work/changelog" >"$changelog"
echo "$changelog: release $version recorded above $last, dated $date: commit it with the release"
