#!/usr/bin/env bash
# The sound server misbehaving, one case a run: missing, a stale socket nobody accepts on,
# authentication refused, killed while the stream is corked, stopped (SIGSTOP) before the
# intro starts and while it plays. In each the picture goes on, the audio thread does not
# spin, and Escape ends the program with status 0 and nothing written.
# Usage: fault_sound_server.sh CASE INTRO INTRO_CORK_HELD CHECK
source "$(dirname "$0")/fault_lib.sh"
case=$1
intro=$2
intro_cork_held=$3
CHECK=$4

# A server that knows another cookie than the client's, on a TCP port of its own; same-user
# clients on the local socket would be let in by their credentials alone.
start_pulse_with_other_cookie() {
    local attempt port
    head -c 256 /dev/urandom >"$WORK/server-cookie"
    for attempt in 1 2 3 4 5; do
        port=$((20000 + ($$ * 7 + attempt) % 20000))
        env -u DISPLAY pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
            --use-pid-file=no --log-target=stderr \
            --load="module-native-protocol-tcp port=$port listen=127.0.0.1 auth-anonymous=0 auth-cookie=$WORK/server-cookie" \
            --load="module-null-sink sink_name=out" >"$WORK/pulse.log" 2>&1 &
        PULSE_PID=$!
        export PULSE_SERVER=tcp:127.0.0.1:$port
        local tries=0 answer
        while kill -0 $PULSE_PID 2>/dev/null && [ $tries -lt 100 ]; do
            answer=$(pactl info 2>&1 || true)
            if [[ $answer == *"Access denied"* ]]; then
                STARTED_PIDS+=("$PULSE_PID")
                echo "ok: the server refuses the client's cookie"
                return 0
            fi
            tries=$((tries + 1))
            sleep 0.05
        done
        kill $PULSE_PID 2>/dev/null || true
        wait $PULSE_PID 2>/dev/null || true
    done
    fail "no sound server that refuses the cookie started: $(tail -3 "$WORK/pulse.log")"
}

# Silent from the start: drawing begins at once, the audio thread waits for a server without
# spinning, and the picture goes on.
expect_silent_run() {
    local window
    start_intro "$intro"
    window=$(find_window)
    expect_stars_within "$window" "${1:-4}"
    expect_audio_thread_idle
    expect_drawing "$window"
    end_with_escape "$window"
}

start_xvfb 1024x768
case $case in
missing)
    expect_silent_run
    ;;
stale-socket)
    start_pulse
    kill -KILL "$PULSE_PID"
    wait "$PULSE_PID" 2>/dev/null || true
    [ -S "$WORK/pulse.sock" ] || fail "the killed server left no socket behind"
    expect_silent_run
    ;;
auth-refused)
    start_pulse_with_other_cookie
    expect_silent_run
    ;;
killed-corked)
    start_pulse
    start_intro "$intro_cork_held"
    window=$(find_window)
    expect_stars_within "$window" 3
    wait_for_playback yes
    kill -KILL "$PULSE_PID"
    sleep 0.5
    expect_audio_thread_idle
    expect_drawing "$window"
    end_with_escape "$window"
    ;;
stopped-at-start)
    # The server takes the connection but never answers; the intro waits 5 s for it.
    start_pulse
    stop_process "$PULSE_PID"
    expect_silent_run 9
    ;;
stopped-playing)
    start_pulse
    start_intro "$intro"
    window=$(find_window)
    wait_for_playback no
    stop_process "$PULSE_PID"
    sleep 0.5
    expect_drawing "$window"
    expect_audio_thread_idle
    kill -CONT "$PULSE_PID"
    wait_for_playback no
    [ -n "$(audio_thread)" ] || fail "the audio thread ended while the server was stopped"
    end_with_escape "$window"
    ;;
*)
    fail "unknown case $case"
    ;;
esac
