#!/usr/bin/env bash
# Pictures in step with the music: the opening screen with logo, stars, object and the typed
# welcome page; then, as the music reaches order positions 2, 4, 6 and 8, the presents page
# with the scroller, and the release-information, credits and greetings pages.
# Usage: pictures.sh INTRO CHECK FONT.bmp LOGO.bmp
source "$(dirname "$0")/lib.sh"
intro=$1
check=$2
font=$3
logo=$4

start_xvfb 1024x768
start_pulse
start_intro "$intro"
window=$(find_window)
started=$(date +%s.%N)

elapsed() { awk -v now="$(date +%s.%N)" -v started="$started" 'BEGIN { print now - started }'; }
later_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# wait_for_screen DEADLINE CHECK...: takes screenshots until every check passes on one of them.
wait_for_screen() {
    local deadline=$1
    shift
    local shot=$WORK/shot.png
    while :; do
        kill -0 "$INTRO_PID" 2>/dev/null || fail "the intro ended"
        screenshot "$window" "$shot"
        local all=yes args
        for args in "$@"; do
            # shellcheck disable=SC2086
            "$check" ${args//\{shot\}/$shot} >"$WORK/check.log" 2>&1 || { all=no; break; }
        done
        if [ $all = yes ]; then
            cp "$shot" "$WORK/seen.$(date +%s%N).png"
            return 0
        fi
        if later_than "$(elapsed)" "$deadline"; then
            cat "$WORK/check.log" >&2
            cp "$shot" "$WORK/last.png"
            fail "not seen within $deadline s: $*"
        fi
        sleep 0.3
    done
}

# expect_scene NAME EARLIEST LATEST CHECK...: the checks pass first between EARLIEST and LATEST
# seconds after the window appeared.
expect_scene() {
    local name=$1 earliest=$2 latest=$3
    shift 3
    wait_for_screen "$latest" "$@"
    local at
    at=$(elapsed)
    later_than "$earliest" "$at" && fail "$name showed after $at s, before $earliest s"
    printf 'ok: %s after %.1f s\n' "$name" "$at"
}

# The music reaches position 2 after 9.48 s, 4 after 24.84 s, 6 after 40.2 s, 8 after 55.56 s;
# a page then fades out for 0.4 s and types at up to 50 positions a second.
expect_scene "opening: logo, stars, object, welcome page, no scroller" 0 8 \
    "page {shot} $font welcome" "logo {shot} $logo" "stars {shot}" "object {shot}" \
    "no-scroller {shot}"
expect_scene "presents page and scroller" 9.4 16 "page {shot} $font presents" "scroller {shot}"
expect_scene "release-information page" 24.8 32 "page {shot} $font release" "scroller {shot}"
expect_scene "credits page" 40.1 48 "page {shot} $font credits" "scroller {shot}"
expect_scene "greetings page, first lines typed" 55.5 63 "page {shot} $font greetings 60" \
    "scroller {shot}"

press_escape "$window"
wait_intro 10
[ "$INTRO_STATUS" = 0 ] || fail "exit status $INTRO_STATUS after Escape"
expect_no_output
