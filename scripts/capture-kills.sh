#!/usr/bin/env bash
# Kills intro-capture with SIGKILL at random moments, twenty times for each video kind, and
# counts what each kill left in the folder: tests/capture/kills.sh, at more kills than the
# test command tries.
# Usage: bash scripts/capture-kills.sh [INTRO_CAPTURE] [KILLS] (default
#   build/release/bin/intro-capture, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
capture=$(realpath "${1:-build/release/bin/intro-capture}")
exec bash tests/capture/kills.sh "$capture" "${2:-20}" mkv mp4 webm
