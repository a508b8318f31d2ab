#!/usr/bin/env bash
# Frames paced to the display: under Xvfb a buffer swap waits for nothing, and the monitor
# tells no refresh rate, so the intro itself keeps to one frame per interval of the commonest
# rate, 60 Hz, instead of drawing as fast as the renderer goes.
# Usage: frames_paced.sh INTRO_SWAP_COUNT
source "$(dirname "$0")/lib.sh"
intro_swap_count=$1

start_xvfb 1024x768
start_intro "$intro_swap_count"
window=$(find_window)
sleep 3
press_escape "$window"
wait_intro 10
[ "$INTRO_STATUS" = 0 ] || fail "exit status $INTRO_STATUS after Escape"
read -r swaps span <"$WORK/intro.err" || fail "no count of swaps: $(cat "$WORK/intro.err")"
rate=$(awk -v n="$swaps" -v s="$span" 'BEGIN { printf "%.1f", (n - 1) / s }')
# Sleeping may overshoot a little, never undershoot: a few frames a second of slack at most.
awk -v r="$rate" 'BEGIN { exit !(r > 10 && r <= 62) }' ||
    fail "$swaps frames in $span s: $rate a second, not 60"
echo "ok: $swaps frames in $span s, $rate a second"
