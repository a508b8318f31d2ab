#!/usr/bin/env bash
# The X server goes away while the intro runs: the program ends at once with status 1, and
# the only thing written is the X library's own line about the broken connection (the
# program reaches X only through the window layer, which leaves that handler in place).
# Usage: fault_x_server_gone.sh INTRO SIGNAL [sound]: the signal that ends the X server, and
# whether the music plays meanwhile.
source "$(dirname "$0")/fault_lib.sh"
intro=$1
signal=$2
sound=${3:-}

start_xvfb 1024x768
x_pid=${STARTED_PIDS[-1]}
[ -z "$sound" ] || start_pulse
start_intro "$intro"
find_window >/dev/null
[ -z "$sound" ] || wait_for_playback no
sleep 0.5
kill "-$signal" "$x_pid"
wait_intro 5
[ "$INTRO_STATUS" = 1 ] || fail "exit status $INTRO_STATUS after the X server went away"
[ ! -s "$WORK/intro.out" ] || fail "the intro wrote to standard output: $(head -c 300 "$WORK/intro.out")"
message="X connection to $DISPLAY broken (explicit kill or server shutdown)."
# The X library ends its line with a carriage return as well.
[ "$(tr -d '\r' <"$WORK/intro.err")" = "$message" ] || fail "the intro wrote: $(head -c 300 "$WORK/intro.err")"
echo "ok: after SIG$signal to the X server the intro ended with status 1, writing: $message"
