#!/usr/bin/env bash
# Installs what is missing, builds the intro and intro-render into build/release and runs the intro.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
ensure_packages tools/packages-run.txt
configure build/release -DINTRO_TESTS=OFF -DINTRO_BENCH=OFF -DINTRO_WERROR=OFF
cmake --build build/release -j "$(jobs)" --target intro intro-render
if [ -z "${DISPLAY:-}" ]; then
    echo "The intro needs an X11 desktop with OpenGL: no display is set (DISPLAY is empty)."
    exit 1
fi
exec build/release/bin/intro
