#!/usr/bin/env bash
# Pictures in step with the music: the opening screen with logo, stars, object and the typed
# welcome page; then, at the times the release's timeline gives, the presents page with the
# scroller, and the release-information, credits and greetings pages.
# Usage: pictures.sh INTRO CHECK FONT.bmp
source "$(dirname "$0")/lib.sh"
intro=$1
check=$2
# The checks below are split into words: the font goes in by a path without spaces.
cp "$3" "$WORK/font.bmp"
font=$WORK/font.bmp
read_page_times "$check" 60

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

# wait_until SECONDS: waits until SECONDS after the window appeared, the intro running.
wait_until() {
    while later_than "$1" "$(elapsed)"; do
        kill -0 "$INTRO_PID" 2>/dev/null || fail "the intro ended"
        sleep 0.3
    done
}

# expect_scene NAME EARLIEST LATEST CHECK...: the checks pass first between EARLIEST and LATEST
# seconds after the window appeared. The screenshots begin a second before EARLIEST: a scene
# shown any earlier is still there then, or already replaced by a later one, and fails either
# way.
expect_scene() {
    local name=$1 earliest=$2 latest=$3
    shift 3
    wait_until "$(awk -v at="$earliest" 'BEGIN { print at - 1 }')"
    wait_for_screen "$latest" "$@"
    local at
    at=$(elapsed)
    later_than "$earliest" "$at" && fail "$name showed after $at s, before $earliest s"
    printf 'ok: %s after %.1f s\n' "$name" "$at"
}

# expect_page NAME WHAT CHECK...: the page is seen whole, with the other checks, no earlier than
# the music asks for it and before it is replaced, at most 6 s after the timeline has it whole
# (the live intro's frames may come later than the timeline's on a busy machine).
expect_page() {
    local name=$1 what=$2
    shift 2
    local earliest latest
    earliest=$(awk -v at="${PAGE_BEGINS[$name]}" 'BEGIN { print at - 0.1 }')
    latest=$(awk -v whole="${PAGE_WHOLE[$name]}" -v following="${PAGE_NEXT[$name]}" \
        'BEGIN { late = whole + 6; if (late > following - 0.5) late = following - 0.5; print late }')
    expect_scene "$what" "$earliest" "$latest" "page {shot} $font $name" "$@"
}

expect_page welcome "opening: logo, stars, object, welcome page, no scroller" "logo {shot}" \
    "stars {shot}" "object {shot}" "no-scroller {shot}"
expect_page presents "presents page and scroller" "scroller {shot}"
expect_page release "release-information page" "scroller {shot}"
expect_page credits "credits page" "scroller {shot}"
expect_page greetings "greetings page" "scroller {shot}"

press_escape "$window"
wait_intro 10
[ "$INTRO_STATUS" = 0 ] || fail "exit status $INTRO_STATUS after Escape"
expect_no_output
