#!/usr/bin/env bash
# Makes every file of a release from its release file: checks it (a refused release stops here
# with every mistake and its place in the file), prints its timeline and writes into
# build/release-files/ what a group hands out: both Debian packages, the browser page, the
# shareable video (H.264 and AAC), the proof sheet and SHA256SUMS. For the committed release it
# also makes the README's pictures again, docs/intro.png and docs/web.png.
# A release's version must rise above the last one handed out, which packaging/changelog
# records (scripts/release_version.sh): a new release gets its entry there, to commit with the
# release file; the release already handed out is made again as it was. The folder is the
# same bytes from the same commit on any machine: every file dated by that entry
# (SOURCE_DATE_EPOCH), modes fixed, the encoders' threads fixed.
# Installs what is missing when run as root, otherwise prints the apt-get line to run first.
# Usage: bash scripts/release.sh [-j JOBS] [RELEASE.txt]   (default assets/release.txt)
# -j (or CMAKE_BUILD_PARALLEL_LEVEL) limits every build to JOBS jobs.
set -euo pipefail
if [ "${1:-}" = -j ] && [ $# -gt 1 ]; then
    export CMAKE_BUILD_PARALLEL_LEVEL=$2
    shift 2
fi
case ${1:-} in -*)
    echo "usage: bash scripts/release.sh [-j JOBS] [RELEASE.txt]" >&2
    exit 2
    ;;
esac
release=$(realpath "${1:-$(dirname "$0")/../assets/release.txt}")
cd "$(dirname "$0")/.."
source scripts/setup.sh
export LC_ALL=C.UTF-8
umask 022
ensure_packages scripts/packages/run.txt scripts/packages/package.txt scripts/packages/web.txt
out=build/release-files
tree=build/release

# The check and the timeline, in the tree scripts/run.sh builds into. The files of an earlier
# release go first, so that a refused release leaves none of them to pass for its own.
rm -rf "$out"
cmake --preset release -DINTRO_RELEASE_FILE="$release" >/dev/null
cmake --build "$tree" -j "$(job_count)" --target make-release >"$tree/release-build.log" 2>&1 || {
    cat "$tree/release-build.log" >&2
    exit 1
}
version=$(sed -n 's/^INTRO_PACKAGE_VERSION:INTERNAL=//p' "$tree/CMakeCache.txt")
bash scripts/release_version.sh packaging/changelog "$release" "$version" "$tree/bin/make-release"
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -STimestamp)
export SOURCE_DATE_EPOCH
echo
"$tree/bin/make-release" "$release"
echo
cmake --build "$tree" -j "$(job_count)" --target intro intro-capture intro-render \
    >"$tree/release-build.log" 2>&1 || {
    cat "$tree/release-build.log" >&2
    exit 1
}

mkdir -p "$out"
"$tree/bin/intro-capture" --proof-sheet "$out/proof-sheet.png"
echo "$out/proof-sheet.png: every scene as a viewer sees it once its page has typed out"
"$tree/bin/intro-capture" "$out/intro.mp4"
echo "$out/intro.mp4: one pass of the music, H.264 and AAC"

bash scripts/web.sh --tests --release "$release"
cp build/web/intro.html "$out/intro.html"

bash scripts/package.sh --release "$release"
cp build/packages/intro_*_amd64.deb build/packages/intro_*_arm64.deb "$out/"

# The README's pictures show the committed release: the still 20 s in, and the page in
# headless Chromium 21 s in.
if [ "$release" = "$PWD/assets/release.txt" ]; then
    "$tree/bin/intro-capture" --still 20 docs/intro.png
    bash scripts/web-picture.sh build/web/intro.html 21 docs/web.png
    echo "docs/intro.png and docs/web.png made again"
fi

(cd "$out" && sha256sum -- *.deb intro.html intro.mp4 proof-sheet.png >SHA256SUMS)
chmod 0755 "$out"
chmod 0644 "$out"/*
touch -d "@$SOURCE_DATE_EPOCH" "$out"/* "$out"
echo
echo "The release's files, in $out/:"
(cd "$out" && ls -l --time-style=+ -- * | awk '{ printf "  %-32s %10d bytes\n", $NF, $5 }')
echo "Look at $out/proof-sheet.png, then hand out the folder."
