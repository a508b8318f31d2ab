#!/usr/bin/env bash
# The README's picture is what intro-capture shows 20 seconds into the intro, pixel for pixel.
# Usage: readme_picture.sh INTRO_CAPTURE CHECK PICTURE.png
source "$(dirname "$0")/lib.sh"
CAPTURE=$1
check=$2
picture=$3

capture --still 20 "$WORK/intro.png"
expect_quiet_success "the still at 20 s"
"$check" enlarged "$WORK/intro.png" "$picture" 1 ||
    fail "$picture is no longer the intro at 20 s: bash scripts/release.sh makes it again" \
        "with the release's other files (or intro-capture --still 20 docs/intro.png alone)"
