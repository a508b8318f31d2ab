#!/usr/bin/env bash
# How soon intro-capture reaches a moment and how fast it makes a video: the wall time of the
# stills at 300 s and 3600 s, of the proof sheet and of one lossless pass of the song (the
# pass also as a multiple of real time, from the file's own length, and the processor time
# that intro-capture and ffmpeg took together, from /usr/bin/time). Given a second
# intro-capture (an earlier build, say), each figure is taken of both in turn, so that both
# see the same machine. A measurement, not a test: the figures depend on the machine and on
# what else it runs.
# Usage: bash bench/capture_speed.sh INTRO_CAPTURE [OTHER_INTRO_CAPTURE]
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
ensure_packages "$(dirname "$0")/../scripts/packages/measure.txt"
[ $# -ge 1 ] && [ $# -le 2 ] || {
    echo "usage: bash bench/capture_speed.sh INTRO_CAPTURE [OTHER_INTRO_CAPTURE]" >&2
    exit 2
}
captures=()
for capture in "$@"; do captures+=("$(realpath "$capture")"); done
work=$(mktemp -d "${TMPDIR:-/tmp}/capture-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# wall COMMAND...: runs it, keeping nothing it prints, and prints its wall time in seconds.
wall() {
    local started ended
    started=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/err" || {
        echo "capture_speed.sh: $* failed: $(cat "$work/err")" >&2
        exit 1
    }
    ended=$(date +%s.%N)
    awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", b - a }'
}

column=0
for capture in "${captures[@]}"; do
    column=$((column + 1))
    echo "$column: $capture"
done
printf '%-24s' "what"
for column in $(seq ${#captures[@]}); do printf '  %40s' "$column"; done
echo
for what in "--still 300" "--still 3600" "--proof-sheet"; do
    printf '%-24s' "$what"
    for capture in "${captures[@]}"; do
        # shellcheck disable=SC2086
        printf '  %38s s' "$(wall "$capture" $what "$work/out.png")"
    done
    echo
done
printf '%-24s' "one lossless pass"
for capture in "${captures[@]}"; do
    /usr/bin/time -o "$work/time" -f '%e %U %S' "$capture" "$work/pass.mkv" >/dev/null 2>"$work/err" ||
        {
            echo "capture_speed.sh: $capture $work/pass.mkv failed: $(cat "$work/err")" >&2
            exit 1
        }
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/pass.mkv")
    printf '  %40s' "$(awk -v l="$length" '{ printf "%.2f s, %.2fx real time, %.0f s CPU", $1,
        l / $1, $2 + $3 }' "$work/time")"
done
echo
