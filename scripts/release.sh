#!/usr/bin/env bash
# Makes every file of a release from its release file: checks it (a refused release stops here
# with every mistake and its place in the file), prints its timeline and writes into
# build/release-files/ what a group hands out: both Debian packages, the browser page, the
# shareable video (H.264 and AAC), the proof sheet and SHA256SUMS. For the committed release it
# also makes the README's pictures again, docs/intro.png and docs/web.png.
# Installs what is missing when run as root, otherwise prints the apt-get line to run first.
# Usage: bash scripts/release.sh [RELEASE.txt]   (default assets/release.txt)
set -euo pipefail
release=$(realpath "${1:-$(dirname "$0")/../assets/release.txt}")
cd "$(dirname "$0")/.."
source scripts/setup.sh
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
# headless Chromium 21 s after the click (taken by the browser sound test).
if [ "$release" = "$PWD/assets/release.txt" ]; then
    "$tree/bin/intro-capture" --still 20 docs/intro.png
    INTRO_WEB_PAGE=$PWD/build/web/intro.html INTRO_CAPTURE=$PWD/$tree/bin/intro-capture \
        INTRO_RENDER=$PWD/$tree/bin/intro-render INTRO_WEB_SCREENSHOT=$PWD/docs/web.png \
        LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
        bash tests/web/run.sh sound.test.mjs >"$tree/web-picture.log" 2>&1 || {
        cat "$tree/web-picture.log" >&2
        exit 1
    }
    echo "docs/intro.png and docs/web.png made again"
fi

(cd "$out" && sha256sum -- *.deb intro.html intro.mp4 proof-sheet.png >SHA256SUMS)
echo
echo "The release's files, in $out/:"
(cd "$out" && ls -l --time-style=+ -- * | awk '{ printf "  %-32s %10d bytes\n", $NF, $5 }')
echo "Look at $out/proof-sheet.png, then hand out the folder."
