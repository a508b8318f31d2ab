#!/usr/bin/env bash
# Checks the release (assets/release.txt), builds the intro from it into build/release and
# writes the release's proof sheet: one PNG with every scene as a viewer sees it once its page
# has typed out. Prints the release's timeline. Needs no display and no sound server.
# Usage: bash scripts/proof-sheet.sh [SHEET.png]   (default build/proof-sheet.png)
set -euo pipefail
sheet=$(realpath -m "${1:-$(dirname "$0")/../build/proof-sheet.png}")
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt
cmake --preset release >/dev/null
# A sheet of an earlier release must not pass for this one's.
rm -f "$sheet"
cmake --build build/release -j "$(job_count)" --target make-release
# A refused release stops here, with every mistake and its place in the file; a good one
# prints its timeline, once, before the intro is built from it.
build/release/bin/make-release assets/release.txt
echo
cmake --build build/release -j "$(job_count)" --target intro intro-capture
build/release/bin/intro-capture --proof-sheet "$sheet"
echo "The proof sheet is $sheet: the welcome, presents and release-information pages above,"
echo "the credits, greetings and closing pages below."
