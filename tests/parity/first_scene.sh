#!/usr/bin/env bash
# The intro of another architecture, run through an emulator under a private X server, draws its
# first scene where the x86-64 build draws it: the logo, the whole welcome page typed as the font
# draws it, the stars and the object, and no scroller. Escape then ends it with status 0 and
# nothing printed. Without a sound server the first scene stays, however slowly the emulated
# program runs.
# Usage: first_scene.sh INTRO CHECK FONT.bmp [EMULATOR]
source "$(dirname "$0")/../headless/lib.sh"
intro=$1
check=$2
# The checks below are split into words: the font goes in by a path without spaces.
cp "$3" "$WORK/font.bmp"
font=$WORK/font.bmp
emulator=${4:-}

# Software GL inside an emulator draws a few frames a second, and the page types one cell a frame.
DEADLINE_SECONDS=150

# The harness starts the program under test by its path; exec keeps the emulator's process the
# one it watches and stops.
program=$WORK/intro-under-test
printf '#!/bin/sh\nexec %s "%s"\n' "$emulator" "$intro" >"$program"
chmod +x "$program"

start_xvfb 1024x768
started=$SECONDS
start_intro "$program"
window=$(find_window)
echo "window after $((SECONDS - started)) s"

shot=$WORK/shot.png
checks=("page $shot $font welcome" "logo $shot" "stars $shot" "object $shot"
    "no-scroller $shot")
while :; do
    kill -0 "$INTRO_PID" 2>/dev/null || fail "the intro ended"
    screenshot "$window" "$shot"
    passed=yes
    for args in "${checks[@]}"; do
        # shellcheck disable=SC2086
        "$check" $args >"$WORK/check.log" 2>&1 || { passed=no; break; }
    done
    [ $passed = yes ] && break
    if [ $((SECONDS - started)) -gt $DEADLINE_SECONDS ]; then
        cat "$WORK/check.log" >&2
        cp "$shot" "$WORK/last.png"
        fail "the first scene was not drawn within $DEADLINE_SECONDS s"
    fi
    sleep 0.5
done
echo "ok: first scene complete after $((SECONDS - started)) s"

press_escape "$window"
wait_intro 30
[ "$INTRO_STATUS" = 0 ] || fail "exit status $INTRO_STATUS after Escape"
expect_no_output
