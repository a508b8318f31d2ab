#!/usr/bin/env bash
# Measures what intro-capture costs for stills late in the intro and for long videos: the
# wall time and the peak resident size of each capture, from /usr/bin/time. A video goes to
# a sink in ffmpeg's place that reads both of its pipes and keeps nothing, so that the
# figures are intro-capture's own and not the encoder's. A measurement, not a test: the
# figures depend on the machine and on what else it runs.
# Usage: bash scripts/capture-memory.sh [INTRO_CAPTURE] [still:T | video:S]...
#   (default build/release/bin/intro-capture still:0 still:300 still:3600 video:60 video:3600)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages scripts/packages/measure.txt
capture=$(realpath "${1:-build/release/bin/intro-capture}")
shift || true
[ $# -gt 0 ] || set -- still:0 still:300 still:3600 video:60 video:3600
work=$(mktemp -d "${TMPDIR:-/tmp}/capture-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/sink"
cat >"$work/sink/ffmpeg" <<'SINK'
#!/bin/sh
cat <&4 >/dev/null &
cat <&3 >/dev/null
wait
SINK
chmod +x "$work/sink/ffmpeg"

for what in "$@"; do
    case $what in
    still:*) args=(--still "${what#still:}" "$work/still.png") ;;
    video:*) args=("$work/video.mkv" --seconds "${what#video:}") ;;
    *)
        echo "capture-memory.sh: $what: give still:T or video:S" >&2
        exit 2
        ;;
    esac
    PATH=$work/sink:$PATH /usr/bin/time -o "$work/figures" -f "$what: %e s, peak resident %M KiB" \
        "$capture" "${args[@]}" 2>"$work/err" || {
        echo "capture-memory.sh: $what failed: $(cat "$work/err")" >&2
        exit 1
    }
    cat "$work/figures"
done
