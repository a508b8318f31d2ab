#!/usr/bin/env bash
# Stills at chosen times, with no display and no sound server, show the layers where the live
# intro's screenshot checks find them: the opening screen until the music reaches order
# position 2 (9.48 s), then the presents page with the scroller, and the pages of positions
# 4 (24.84 s), 6 (40.2 s) and 8 (55.56 s), each typed after a fade of 0.4 s. At 20 frames a
# second a page types 20 positions a second.
# Usage: stills.sh INTRO_CAPTURE CHECK FONT.bmp LOGO.bmp SCENE
source "$(dirname "$0")/lib.sh"
CAPTURE=$1
check=$2
font=$3
logo=$4
scene=$5

case $scene in
opening) at=9.2 checks=("page {shot} $font welcome" "logo {shot} $logo" "stars {shot}"
    "object {shot}" "no-scroller {shot}") ;;
presents) at=16 checks=("page {shot} $font presents" "scroller {shot}" "logo {shot} $logo") ;;
release) at=32 checks=("page {shot} $font release" "scroller {shot}" "object {shot}") ;;
credits) at=48 checks=("page {shot} $font credits" "scroller {shot}" "stars {shot}") ;;
greetings) at=60 checks=("page {shot} $font greetings 60" "scroller {shot}") ;;
*) fail "no scene $scene" ;;
esac

shot=$WORK/$scene.png
capture --still "$at" --fps 20 "$shot"
expect_quiet_success "the still at $at s"
for args in "${checks[@]}"; do
    # shellcheck disable=SC2086
    "$check" ${args//\{shot\}/$shot} || fail "$scene at $at s: $args"
done
echo "ok: $scene at $at s"
