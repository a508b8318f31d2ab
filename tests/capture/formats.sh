#!/usr/bin/env bash
# The shareable formats: .mp4 holds H.264 in yuv420p and AAC, .webm VP9 and Opus, each as
# long as asked and at the picture's size; the extension is read without regard to case.
# Usage: formats.sh INTRO_CAPTURE
source "$(dirname "$0")/lib.sh"
CAPTURE=$1
out=$WORK/out-dir
mkdir -p "$out"

while read -r name streams; do
    capture "$out/$name" --seconds 1.5 --fps 10
    expect_quiet_success "the capture to $name"
    info=$(stream_info "$out/$name" | tr '\n' ' ')
    [ "$info" = "$streams " ] || fail "$name: streams $info, not $streams"
    duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out/$name")
    awk -v d="$duration" 'BEGIN { exit !(d >= 1.45 && d <= 1.6) }' ||
        fail "$name lasts $duration s, not 1.5 s"
    echo "ok: $name: ${info% }, $duration s"
done <<'CASES'
intro.mp4 h264,video,1024,768,yuv420p aac,audio,48000,2
intro.WEBM vp9,video,1024,768,yuv420p opus,audio,48000,2
CASES
