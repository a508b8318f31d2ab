#!/usr/bin/env bash
# Stills with no display and no sound server show the layers where the live intro's screenshot
# checks find them: each page whole, half-way between the time the release's timeline at 20
# frames a second has it whole and the time the music asks for the next; the opening screen
# with the welcome page, no scroller yet, then the presents, release-information, credits and
# greetings pages with the scroller.
# Usage: stills.sh INTRO_CAPTURE CHECK FONT.bmp SCENE
source "$(dirname "$0")/lib.sh"
CAPTURE=$1
check=$2
# The checks below are split into words: the font goes in by a path without spaces.
cp "$3" "$WORK/font.bmp"
font=$WORK/font.bmp
scene=$4

case $scene in
opening) page=welcome checks=("logo {shot}" "stars {shot}" "object {shot}" "no-scroller {shot}") ;;
presents) page=presents checks=("scroller {shot}" "logo {shot}") ;;
release) page=release checks=("scroller {shot}" "object {shot}") ;;
credits) page=credits checks=("scroller {shot}" "stars {shot}") ;;
greetings) page=greetings checks=("scroller {shot}") ;;
*) fail "no scene $scene" ;;
esac
read_page_times "$check" 20
at=$(awk -v whole="${PAGE_WHOLE[$page]}" -v following="${PAGE_NEXT[$page]}" \
    'BEGIN { printf "%.2f", (whole + following) / 2 }')
checks+=("page {shot} $font $page")

shot=$WORK/$scene.png
capture --still "$at" --fps 20 "$shot"
expect_quiet_success "the still at $at s"
for args in "${checks[@]}"; do
    # shellcheck disable=SC2086
    "$check" ${args//\{shot\}/$shot} || fail "$scene at $at s: $args"
done
echo "ok: $scene at $at s"
