#!/usr/bin/env bash
# intro-capture of another architecture, run through an emulator with no display and no sound
# server, draws the still 12 s in (the presents page being typed, the scroller just in) pixel
# for pixel as the x86-64 build does: the same picture code, the same music positions.
# Usage: capture_still.sh CAPTURE HOST_CAPTURE CHECK EMULATOR
source "$(dirname "$0")/../headless/lib.sh"
capture=$1
host_capture=$2
check=$3
emulator=$4

"$host_capture" --still 12 --fps 20 "$WORK/host.png" || fail "the x86-64 still failed"
$emulator "$capture" --still 12 --fps 20 "$WORK/target.png" || fail "the emulated still failed"
"$check" enlarged "$WORK/target.png" "$WORK/host.png" 1 || fail "the stills differ"
