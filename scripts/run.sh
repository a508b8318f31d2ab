#!/usr/bin/env bash
# Installs what is missing, builds the intro, intro-render and intro-capture into build/release
# and runs the intro.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt
configure build/release -DINTRO_TESTS=OFF -DINTRO_BENCH=OFF -DINTRO_WERROR=OFF
cmake --build build/release -j "$(job_count)" --target intro intro-render intro-capture
if [ -z "${DISPLAY:-}" ]; then
    echo "No display is set (DISPLAY is empty): capture the intro to a video instead with" \
        "build/release/bin/intro-capture intro.mkv (needs ffmpeg)."
    exit 1
fi
exec build/release/bin/intro
