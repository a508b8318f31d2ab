#!/usr/bin/env bash
# The intro's processor time under a private X server with Mesa's software renderer, as on a
# desktop without a GPU driver or in a virtual machine: SECONDS of running without a sound
# server and with one, in cores used on average. The renderer keeps its default threads.
# Usage: bash bench/intro_cpu.sh INTRO [SECONDS]
export LP_NUM_THREADS=${LP_NUM_THREADS:-$(nproc)}
source "$(dirname "$0")/../tests/headless/lib.sh"
intro=$(realpath "$1")
seconds=${2:-15}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure LABEL: runs the intro, lets start-up pass, and reports its use over SECONDS.
measure() {
    local window before after
    start_intro "$intro"
    window=$(find_window)
    sleep 1
    before=$(cpu_ticks "$INTRO_PID")
    sleep "$seconds"
    after=$(cpu_ticks "$INTRO_PID")
    press_escape "$window"
    wait_intro 10
    xdotool keyup Escape # a key left held would reach the next run's window
    awk -v label="$1" -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
        'BEGIN { printf "%-12s %6.1f s of CPU in %d s: %.2f cores\n", label, ticks / hz, s, ticks / hz / s }'
}

start_xvfb 1024x768
measure "no sound"
start_pulse
measure "with music"
