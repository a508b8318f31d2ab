#!/usr/bin/env bash
# Builds the intro for the browser with Debian's Emscripten: build/web/intro.html, one file
# that holds the code, the music, the logo and the font and plays from disk or from any web
# server. With --tests it also installs the browser tests' npm packages from their lock file.
# Warnings are errors only with --werror, as the test command asks; --release RELEASE.txt
# builds another release than assets/release.txt, and --out DIR builds in another tree than
# build/web (the page is DIR/intro.html).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt scripts/packages/web.txt

usage() {
    echo "usage: bash scripts/web.sh [--werror] [--tests] [--release RELEASE.txt] [--out DIR]" >&2
    exit 2
}
werror=OFF
tests=false
release=$PWD/assets/release.txt
web=build/web
while [ $# -gt 0 ]; do
    case $1 in
    --werror) werror=ON ;;
    --tests) tests=true ;;
    --release | --out)
        [ $# -gt 1 ] || usage
        if [ "$1" = --release ]; then release=$(realpath "$2"); else web=$2; fi
        shift
        ;;
    *) usage ;;
    esac
    shift
done

# The release is checked by make-release built for this machine, in the tree scripts/run.sh
# builds into.
host=build/release
configure "$host" -DINTRO_TESTS=OFF -DINTRO_BENCH=OFF -DINTRO_WERROR=OFF
cmake --build "$host" -j "$(job_count)" --target make-release

configure_wasm "$web" -DCMAKE_BUILD_TYPE=Release -DINTRO_TESTS=OFF -DINTRO_BENCH=OFF \
    -DINTRO_WERROR=$werror -DINTRO_HOST_BIN_DIR="$PWD/$host/bin" -DINTRO_RELEASE_FILE="$release"
cmake --build "$web" -j "$(job_count)" --target intro_page
echo "$web/intro.html: $(stat -c %s "$web/intro.html") bytes"

if $tests; then
    # Debian's npm is a package of its own; other builds of node bring it along.
    command -v npm >/dev/null || ensure_packages <(echo npm)
    # puppeteer-core drives the browsers Debian installed; it never downloads one. npm's cache
    # and logs stay in the build tree, not in the home of whoever runs this.
    export npm_config_cache=$PWD/build/web/npm-cache npm_config_update_notifier=false
    (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
