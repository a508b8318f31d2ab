#!/usr/bin/env bash
# The sound server misbehaving, one case a run: missing, a stale socket nobody accepts on,
# authentication refused, killed while the stream is corked, taking the connection and never
# answering, stopped (SIGSTOP) before the intro starts and while it plays. In each the picture
# goes on, the audio thread does not spin, and Escape ends the program with status 0 and
# nothing written. A server that never answers costs nothing: the first frame shows as soon
# as without a server, Escape acts as promptly, and a stopped server's music starts once it
# is continued.
# Usage: fault_sound_server.sh CASE INTRO INTRO_CORK_HELD CHECK SILENT_SERVER
source "$(dirname "$0")/fault_lib.sh"
case=$1
intro=$2
intro_cork_held=$3
CHECK=$4
silent_server=$5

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
    expect_stars_within "$window" 4
    expect_audio_thread_idle
    expect_drawing "$window"
    end_with_escape "$window"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# start_timed_intro: starts the intro and waits for its first frame; sets WINDOW, and
# FIRST_FRAME_MS to the milliseconds from the start to the first frame seen.
start_timed_intro() {
    local started
    started=$(now_ms)
    start_intro "$intro"
    WINDOW=$(find_window)
    until screenshot "$WINDOW" "$WORK/shot.png" && "$CHECK" stars "$WORK/shot.png" >/dev/null 2>&1; do
        [ $(($(now_ms) - started)) -lt 20000 ] || fail "nothing was drawn within 20 s"
        sleep 0.02
    done
    FIRST_FRAME_MS=$(($(now_ms) - started))
}

# end_with_timed_escape: end_with_escape, and ESCAPE_MS set to the milliseconds it took.
# The key is released after, or the next intro of the test would find it pressed and end.
end_with_timed_escape() {
    local pressed
    pressed=$(now_ms)
    end_with_escape "$WINDOW"
    ESCAPE_MS=$(($(now_ms) - pressed))
    xdotool keyup Escape
}

# measure_without_server: the first frame's and Escape's times with no server at all, which
# a silent server is held to (NO_SERVER_FIRST_FRAME_MS, NO_SERVER_ESCAPE_MS).
measure_without_server() {
    local server=$PULSE_SERVER
    export PULSE_SERVER=unix:$WORK/no-server.sock
    start_timed_intro
    end_with_timed_escape >/dev/null
    NO_SERVER_FIRST_FRAME_MS=$FIRST_FRAME_MS NO_SERVER_ESCAPE_MS=$ESCAPE_MS
    export PULSE_SERVER=$server
    echo "ok: without a server the first frame showed after $FIRST_FRAME_MS ms, Escape took $ESCAPE_MS ms"
}

# The margins allow for a busy machine; a start-up that waits for the server's answer, or an
# Escape acted on only after that wait, takes seconds longer.
expect_first_frame_as_without_server() {
    [ "$FIRST_FRAME_MS" -le $((2 * NO_SERVER_FIRST_FRAME_MS + 1000)) ] ||
        fail "the first frame showed after $FIRST_FRAME_MS ms, $NO_SERVER_FIRST_FRAME_MS ms without a server"
    echo "ok: the first frame showed after $FIRST_FRAME_MS ms"
}

expect_escape_as_without_server() {
    [ "$ESCAPE_MS" -le $((NO_SERVER_ESCAPE_MS + 1000)) ] ||
        fail "Escape took $ESCAPE_MS ms to end the intro, $NO_SERVER_ESCAPE_MS ms without a server"
    echo "ok: Escape took $ESCAPE_MS ms"
}

# expect_silence_costs_nothing: with a server that takes the connection and does not answer,
# the intro starts, draws and ends on Escape as it does without one.
expect_silence_costs_nothing() {
    start_timed_intro
    expect_first_frame_as_without_server
    expect_audio_thread_idle
    expect_drawing "$WINDOW"
    end_with_timed_escape
    expect_escape_as_without_server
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
never-answers)
    measure_without_server
    "$silent_server" "$WORK/silent.sock" >"$WORK/silent.log" 2>&1 &
    STARTED_PIDS+=($!)
    export PULSE_SERVER=unix:$WORK/silent.sock
    until [ -S "$WORK/silent.sock" ]; do sleep 0.01; done
    expect_silence_costs_nothing
    ;;
stopped-at-start)
    # The kernel takes the connection for the stopped server, which cannot answer.
    measure_without_server
    start_pulse
    stop_process "$PULSE_PID"
    expect_silence_costs_nothing
    # Continued, the server answers the attempt under way, and the music starts.
    start_timed_intro
    expect_first_frame_as_without_server
    sleep 1
    kill -CONT "$PULSE_PID"
    wait_for_playback no
    expect_drawing "$WINDOW"
    end_with_escape "$WINDOW"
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
