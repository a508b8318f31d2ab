#!/usr/bin/env bash
# Exit statuses of the failures, with nothing written: no X display, no GLX, and a module the
# loader refuses (a build of the intro with bad module data). Usage: exit_status.sh INTRO REFUSED_INTRO
source "$(dirname "$0")/lib.sh"
intro=$1
refused_intro=$2

expect_status() {
    local what=$1 program=$2 expected=$3
    start_intro "$program"
    wait_intro 30
    [ "$INTRO_STATUS" = "$expected" ] || fail "$what: exit status $INTRO_STATUS, expected $expected"
    expect_no_output
    echo "ok: $what gives $expected"
}

expect_status "no X display" "$intro" 1

DISPLAY=:$((900 + RANDOM % 99)) expect_status "a display that names no server" "$intro" 1

start_xvfb 1024x768 -extension GLX
expect_status "an X server without GLX" "$intro" 1
unset DISPLAY

start_xvfb 1024x768
expect_status "a module the loader refuses" "$refused_intro" 1
