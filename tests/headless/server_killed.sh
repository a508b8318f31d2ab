#!/usr/bin/env bash
# The sound server killed during playback: the picture keeps moving, the audio thread does
# not spin, and Escape still ends the program with status 0 and nothing written.
# Usage: server_killed.sh INTRO CHECK FONT.bmp
source "$(dirname "$0")/lib.sh"
intro=$1
check=$2
font=$3

start_xvfb 1024x768
start_pulse
start_intro "$intro"
window=$(find_window)
# The welcome page types itself out in a few seconds, more on a busy machine.
tries=0
until screenshot "$window" "$WORK/playing.png" &&
    "$check" page "$WORK/playing.png" "$font" welcome >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -le 60 ] || fail "the intro does not play: the welcome page was not typed in 15 s"
    sleep 0.25
done

kill "$PULSE_PID"
sleep 1

audio_thread=""
for task in /proc/"$INTRO_PID"/task/*; do
    [ "$(cat "$task/comm")" = intro-audio ] && audio_thread=$task
done
cpu_ticks() { awk '{ print $14 + $15 }' "$1/stat"; }
if [ -n "$audio_thread" ]; then
    before=$(cpu_ticks "$audio_thread")
    sleep 2
    after=$(cpu_ticks "$audio_thread")
    ticks_per_second=$(getconf CLK_TCK)
    # More than a tenth of a core would be a busy loop.
    [ $((after - before)) -le $((ticks_per_second * 2 / 10)) ] ||
        fail "the audio thread used $((after - before)) ticks in 2 s after the server went away"
    echo "ok: the audio thread used $((after - before)) clock ticks in 2 s"
else
    echo "ok: the audio thread has ended"
fi

expect_drawing "$window"

press_escape "$window"
wait_intro 10
[ "$INTRO_STATUS" = 0 ] || fail "exit status $INTRO_STATUS after Escape"
expect_no_output
echo "ok: Escape ends it with status 0"
