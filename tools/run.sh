#!/usr/bin/env bash
# Installs what is missing, builds the intro and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
ensure_packages tools/packages-run.txt
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINTRO_TESTS=OFF -DINTRO_BENCH=OFF >/dev/null
cmake --build build/release -j "$(jobs)" --target intro
if [ -z "${DISPLAY:-}" ]; then
    echo "The intro needs an X11 desktop with OpenGL: no display is set (DISPLAY is empty)."
    exit 1
fi
exec build/release/bin/intro
