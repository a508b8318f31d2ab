#!/usr/bin/env bash
# Without a sound server the window runs on its first scene: the welcome page stays, the
# stars and the object are drawn, and no scroller appears, well past the time the music
# would have reached order position 2.
# Usage: no_sound.sh INTRO CHECK FONT.bmp
source "$(dirname "$0")/lib.sh"
intro=$1
check=$2
# The checks below are split into words: the font goes in by a path without spaces.
cp "$3" "$WORK/font.bmp"
font=$WORK/font.bmp

start_xvfb 1024x768
start_intro "$intro"
window=$(find_window)
sleep 12
screenshot "$window" "$WORK/shot.png"
for args in "page $WORK/shot.png $font welcome" "no-scroller $WORK/shot.png" \
    "stars $WORK/shot.png" "object $WORK/shot.png"; do
    # shellcheck disable=SC2086
    "$check" $args || fail "after 12 s without sound: $args"
done
press_escape "$window"
wait_intro 10
[ "$INTRO_STATUS" = 0 ] || fail "exit status $INTRO_STATUS after Escape"
expect_no_output
