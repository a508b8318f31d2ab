#!/usr/bin/env bash
# The window: its title (the release's) and size, centred on the primary monitor; F11 to full
# screen and back; Escape ends the program with status 0 and nothing written.
# Usage: window.sh INTRO CHECK SCREEN_WIDTHxHEIGHT "CENTRED_X CENTRED_Y"
source "$(dirname "$0")/lib.sh"
intro=$1
check=$2
screen=$3
centred=$4

start_xvfb "$screen"
start_intro "$intro"
window=$(find_window)

title=$(xdotool getwindowname "$window")
want=$("$check" title)
[ "$title" = "$want" ] || fail "window title is '$title', not the release's '$want'"
expect_geometry "$window" "$centred 1024 768"
echo "ok: '$title', 1024x768 at $centred on $screen"

xdotool key --window "$window" F11
expect_geometry "$window" "0 0 ${screen/x/ }"
echo "ok: F11 fills the screen"
xdotool key --window "$window" F11
expect_geometry "$window" "$centred 1024 768"
echo "ok: F11 again brings the centred window back"

press_escape "$window"
wait_intro 10
[ "$INTRO_STATUS" = 0 ] || fail "Escape ended the intro with status $INTRO_STATUS"
expect_no_output
echo "ok: Escape ends it with status 0"
