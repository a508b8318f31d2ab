#!/usr/bin/env bash
# Builds the intro for the browser with Debian's Emscripten (the preset "web"):
# build/web/intro.html, one file that holds the code, the music, the logo and the font and plays
# from disk or from any web server. With --tests it also installs the browser tests' npm
# packages from their lock file; --release RELEASE.txt builds another release than
# assets/release.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt scripts/packages/web.txt

usage() {
    echo "usage: bash scripts/web.sh [--tests] [--release RELEASE.txt]" >&2
    exit 2
}
tests=false
release=$PWD/assets/release.txt
while [ $# -gt 0 ]; do
    case $1 in
    --tests) tests=true ;;
    --release)
        [ $# -gt 1 ] || usage
        release=$(realpath "$2")
        shift
        ;;
    *) usage ;;
    esac
    shift
done

# The preset "web"; its release checker is built for this machine in build/web/host.
cmake --preset web -DINTRO_RELEASE_FILE="$release" >/dev/null
cmake --build --preset web -j "$(job_count)"
echo "build/web/intro.html: $(stat -c %s build/web/intro.html) bytes"
if $tests; then
    install_web_test_packages
fi
