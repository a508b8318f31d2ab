#!/usr/bin/env bash
# Sound: what the sink plays holds intro-render's rendering of the built-in module from its
# first frame on, sample for sample and without a gap, for the first 20 seconds.
# Usage: sound.sh INTRO INTRO_RENDER CHECK
source "$(dirname "$0")/lib.sh"
intro=$1
render=$2
check=$3
seconds=20

"$render" --frames $((seconds * 48000)) --out "$WORK/reference.f32" >"$WORK/render.log" 2>&1 ||
    fail "intro-render failed: $(cat "$WORK/render.log")"

start_xvfb 1024x768
start_pulse
start_recording "$WORK/recording.f32"
sleep 0.2
start_intro "$intro"
window=$(find_window)
sleep $((seconds + 3))
kill "$RECORD_PID"
press_escape "$window"
wait_intro 10
[ "$INTRO_STATUS" = 0 ] || fail "exit status $INTRO_STATUS after Escape"
expect_no_output
"$check" sound "$WORK/recording.f32" "$WORK/reference.f32" $seconds
