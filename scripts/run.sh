#!/usr/bin/env bash
# Installs what is missing, builds the intro, intro-render and intro-capture with their manual
# pages, menu entry and icons into build/release (the preset "release"), which
# `cmake --install build/release` then installs, and runs the intro.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/run.txt
cmake --preset release >/dev/null
cmake --build --preset release -j "$(job_count)"
if [ -z "${DISPLAY:-}" ]; then
    echo "No display is set (DISPLAY is empty): capture the intro to a video instead with" \
        "build/release/bin/intro-capture intro.mkv (needs ffmpeg)."
    exit 1
fi
exec build/release/bin/intro
