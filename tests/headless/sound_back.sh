#!/usr/bin/env bash
# The music comes back, on PulseAudio and on PipeWire's pulse server: after the server is
# killed and started again, when every sink is removed and one comes back (PulseAudio, which
# then ends the stream), when a server first appears after a start without one, and after
# the intro itself was stopped (SIGSTOP) and continued. The recording then holds the music in
# step with intro-render from where it broke off, within two seconds of the server's return,
# and the pages follow the music again.
# Usage: sound_back.sh SERVER CASE INTRO INTRO_RENDER CHECK   (SERVER: pulseaudio | pipewire;
#        CASE: restarted | sinks-removed | late | stopped)
source "$(dirname "$0")/fault_lib.sh"
server=$1
case=$2
intro=$3
render=$4
CHECK=$5
seconds=5

"$render" --seconds 60 --out "$WORK/reference.f32" --trace "$WORK/trace.tsv" \
    >"$WORK/render.log" 2>&1 || fail "intro-render failed: $(cat "$WORK/render.log")"
# The scroller starts when the music first reaches order position 2.
scroller_due=$(awk -F'\t' '$2 == 2 { print int($1 / 48000) + 1; exit }' "$WORK/trace.tsv")

# PipeWire with its session manager and pulse server, without D-Bus, in the private runtime
# folder; its null sink is made like PulseAudio's.
start_pipewire() {
    local config=$WORK/config tries=0
    mkdir -p "$config/wireplumber/main.lua.d"
    printf '%s\n' 'alsa_monitor.properties["alsa.reserve"] = false' \
        'default_access.properties["enable-flatpak-portal"] = false' \
        >"$config/wireplumber/main.lua.d/60-no-dbus.lua"
    SERVER_PIDS=()
    local program
    for program in pipewire wireplumber pipewire-pulse; do
        env -u DISPLAY XDG_CONFIG_HOME="$config" "$program" >>"$WORK/$program.log" 2>&1 &
        SERVER_PIDS+=($!)
        STARTED_PIDS+=($!)
    done
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    until pactl info >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -le 100 ] || fail "PipeWire's pulse server did not start"
        sleep 0.05
    done
    pactl load-module module-null-sink sink_name=out format=float32le rate=48000 channels=2 \
        >/dev/null || fail "PipeWire's pulse server made no null sink"
    tries=0
    until pactl info 2>/dev/null | grep -q '^Default Sink: out$'; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || fail "PipeWire did not take the null sink as its default"
        sleep 0.05
    done
}

start_server() {
    case $server in
    pulseaudio)
        start_pulse
        SERVER_PIDS=("$PULSE_PID")
        ;;
    pipewire) start_pipewire ;;
    *) fail "unknown server $server" ;;
    esac
}

kill_server() {
    local pid
    for pid in "${SERVER_PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    for pid in "${SERVER_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
}

# The intro reaches the server through a link made only once the server is ready and recorded,
# so that the recording holds everything the intro plays there.
INTRO_SOCKET=$WORK/intro.sock
open_server_to_intro() {
    ln -sfn "${PULSE_SERVER#unix:}" "$INTRO_SOCKET"
    OPENED=$(date +%s%N)
}

start_intro_on_link() {
    local server_address=$PULSE_SERVER
    export PULSE_SERVER=unix:$INTRO_SOCKET
    start_intro "$intro"
    export PULSE_SERVER=$server_address
}

# expect_music_within SECONDS: the server sees the stream play within that time of its opening.
expect_music_within() {
    wait_for_playback no >/dev/null
    local waited=$((($(date +%s%N) - OPENED) / 1000000))
    [ $waited -le $(($1 * 1000)) ] || fail "the music came back $waited ms after the server did"
    echo "ok: the music plays $waited ms after the server opened"
}

# whole_frames FILE: the recording cut to whole frames, as a killed recorder may leave it.
whole_frames() {
    local size
    size=$(stat -c %s "$1")
    head -c $((size / 8 * 8)) "$1"
}

# start_playing_recorded FILE: a server recorded into FILE, the intro started on it, and its
# music playing there for 3 s.
start_playing_recorded() {
    start_server
    start_recording "$1"
    open_server_to_intro
    start_intro_on_link
    window=$(find_window)
    wait_for_playback no
    sleep 3
}

# expect_music_resumed: once the music has played the seconds checked after the break, the
# recordings before and after it, joined, hold the music as it was from its start.
expect_music_resumed() {
    sleep $((seconds + 1))
    { whole_frames "$WORK/before.f32"; whole_frames "$WORK/after.f32"; } >"$WORK/recording.f32"
    "$CHECK" resumed "$WORK/recording.f32" "$WORK/reference.f32" $seconds 0.25 ||
        fail "the music did not come back as it was"
}

start_xvfb 1024x768
case $case in
restarted)
    start_playing_recorded "$WORK/before.f32"
    rm -f "$INTRO_SOCKET"
    kill_server
    echo "ok: the server was killed"
    sleep 1.5
    start_server
    start_recording "$WORK/after.f32"
    open_server_to_intro
    expect_music_within 2
    expect_music_resumed
    ;;
sinks-removed)
    # Every sink goes, so the server ends the stream; a new sink comes later.
    start_playing_recorded "$WORK/before.f32"
    pactl unload-module module-null-sink
    [ -z "$(pactl list short sinks)" ] || fail "a sink is left: $(pactl list short sinks)"
    echo "ok: every sink was removed"
    sleep 1.5
    pactl load-module module-null-sink sink_name=out format=float32le rate=48000 channels=2 \
        norewinds=1 >/dev/null
    keep_sink_busy
    start_recording "$WORK/after.f32"
    OPENED=$(date +%s%N)
    expect_music_within 2
    expect_music_resumed
    ;;
late)
    start_intro_on_link
    window=$(find_window)
    sleep 2
    start_server
    start_recording "$WORK/recording.f32"
    open_server_to_intro
    expect_music_within 2
    sleep $((seconds + 1))
    "$CHECK" sound "$WORK/recording.f32" "$WORK/reference.f32" $seconds ||
        fail "the music did not start from its beginning"
    ;;
stopped)
    start_playing_recorded "$WORK/recording.f32"
    stop_process "$INTRO_PID"
    sleep 5
    kill -CONT "$INTRO_PID"
    echo "ok: the intro was stopped for 5 s"
    sleep $((seconds + 1))
    "$CHECK" resumed "$WORK/recording.f32" "$WORK/reference.f32" $seconds 0.05 ||
        fail "the music did not go on from where it stopped"
    ;;
*)
    fail "unknown case $case"
    ;;
esac

# The pages follow the music again: the scroller, which starts with order position 2, shows.
started=$SECONDS
until screenshot "$window" "$WORK/shot.png" && "$CHECK" scroller "$WORK/shot.png" >/dev/null 2>&1; do
    [ $((SECONDS - started)) -le "$scroller_due" ] || fail "no scroller within $scroller_due s"
    sleep 0.5
done
echo "ok: the pictures follow the music"
kill "$RECORD_PID"
end_with_escape "$window"
