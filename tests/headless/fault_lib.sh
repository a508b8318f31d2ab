# shellcheck shell=bash
# Shared by the fault tests: what a viewer would notice while the surroundings misbehave.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# A stopped process acts on no signal but SIGCONT, so the servers a test stopped are
# continued before everything is stopped on exit.
STOPPED_PIDS=()
continue_stopped() {
    local pid
    for pid in "${STOPPED_PIDS[@]}"; do kill -CONT "$pid" 2>/dev/null || true; done
}
trap 'continue_stopped; stop_started' EXIT

# stop_process PID: stops it with SIGSTOP, as a hung server would be.
stop_process() {
    kill -STOP "$1"
    STOPPED_PIDS+=("$1")
}

# audio_thread: prints the /proc task folder of the intro's audio thread, or nothing.
audio_thread() {
    local task
    for task in /proc/"$INTRO_PID"/task/*; do
        [ "$(cat "$task/comm" 2>/dev/null)" = intro-audio ] && echo "$task"
    done
    return 0
}

# expect_audio_thread_idle: the audio thread, if there is one, uses at most a tenth of a core.
expect_audio_thread_idle() {
    local task before after limit
    task=$(audio_thread)
    if [ -z "$task" ]; then
        echo "ok: there is no audio thread"
        return 0
    fi
    before=$(awk '{ print $14 + $15 }' "$task/stat")
    sleep 1
    after=$(awk '{ print $14 + $15 }' "$task/stat")
    limit=$(($(getconf CLK_TCK) / 10))
    [ $((after - before)) -le "$limit" ] || fail "the audio thread used $((after - before)) clock ticks in 1 s"
    echo "ok: the audio thread used $((after - before)) clock ticks in 1 s"
}


# expect_stars_within ID SECONDS: waits for the first drawn picture; prints the seconds taken.
expect_stars_within() {
    local started=$SECONDS
    until screenshot "$1" "$WORK/shot.png" && "$CHECK" stars "$WORK/shot.png" >/dev/null 2>&1; do
        [ $((SECONDS - started)) -lt "$2" ] || fail "nothing was drawn within $2 s"
        sleep 0.2
    done
    echo "ok: drawing began after about $((SECONDS - started)) s"
}

# end_with_escape ID: Escape ends the program with status 0 and nothing written.
end_with_escape() {
    press_escape "$1"
    wait_intro 10
    [ "$INTRO_STATUS" = 0 ] || fail "exit status $INTRO_STATUS after Escape"
    expect_no_output
    echo "ok: Escape ends it with status 0 and nothing written"
}

# playback_corked: "yes" or "no" for the intro's stream as the sound server sees it, or
# nothing while the server has no such stream.
playback_corked() {
    pactl list sink-inputs 2>/dev/null | awk '
        /^Sink Input #/ { corked = "" }
        /^[ \t]*Corked:/ { corked = $2 }
        /media.name = "Playback"/ { print corked }'
}

# wait_for_playback STATE: waits up to 5 s for the server to see the stream so.
wait_for_playback() {
    local tries=0
    until [ "$(playback_corked)" = "$1" ]; do
        tries=$((tries + 1))
        [ $tries -le 100 ] || fail "the server never saw the stream with Corked: $1"
        sleep 0.05
    done
    echo "ok: the server sees the stream with Corked: $1"
}
