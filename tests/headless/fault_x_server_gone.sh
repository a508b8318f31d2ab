#!/usr/bin/env bash
# The X server goes away while the intro runs: the program ends at once with status 1, and
# the only thing written is the X library's own report of the broken connection (the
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
# The X library ends its lines with a carriage return as well. It calls the connection broken
# when nothing is left to read from it; a server that shuts down may still have sent events the
# program had not read, and the library then names the failed read's error instead.
written=$(tr -d '\r' <"$WORK/intro.err")
broken="X connection to $DISPLAY broken (explicit kill or server shutdown)."
read_error="^XIO:  fatal IO error [0-9]+ \([^)]*\) on X server \"$DISPLAY\""$'\n'"      after [0-9]+ requests \([0-9]+ known processed\) with [0-9]+ events remaining\.$"
[ "$written" = "$broken" ] || [[ $written =~ $read_error ]] || fail "the intro wrote: $(head -c 300 "$WORK/intro.err")"
echo "ok: after SIG$signal to the X server the intro ended with status 1, writing: ${written%%$'\n'*}"
