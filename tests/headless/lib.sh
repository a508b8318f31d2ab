# Shared by the headless end-to-end tests: a private X server and sound server, the intro
# under test, screenshots and keys. Everything started here is stopped by PID on exit.
set -euo pipefail

# The work folder is short and under /tmp whatever TMPDIR says: the sound server's socket is
# made in it, and a Unix socket's path may not pass 107 bytes.
WORK=$(mktemp -d /tmp/intro-headless.XXXXXX)
mkdir -p "$WORK/home" "$WORK/xdg"
chmod 700 "$WORK/xdg"
STARTED_PIDS=()
INTRO_PID=""

# Stopped in the reverse order of starting: clients before the servers they talk to.
stop_started() {
    local i
    for ((i = ${#STARTED_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${STARTED_PIDS[i]}" 2>/dev/null || true
        wait "${STARTED_PIDS[i]}" 2>/dev/null || true
    done
    if [ -n "${KEEP_WORK:-}" ]; then echo "work files kept in $WORK"; else rm -rf "$WORK"; fi
}
trap stop_started EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The intro and the tools under test run with a private home and no desktop services.
export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/xdg DBUS_SESSION_BUS_ADDRESS=disabled:
# Keep the software renderer off some cores, so the sound server and the audio thread get theirs.
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
# No sound server unless a test starts one: a socket that does not exist fails at once.
export PULSE_SERVER=unix:$WORK/no-server.sock
unset DISPLAY

# start_xvfb WIDTHxHEIGHT [Xvfb options...]: a private X server; sets DISPLAY. Each test asks
# for a display number made from its shell's process id, and takes the next one if another
# server holds it. The server is ours and ready once the display's lock file names it and
# its socket exists: the socket alone may be another server's, which holds that number.
# x_server_ready NUMBER PID: the server with that process id holds the display and listens.
x_server_ready() {
    [ -S "/tmp/.X11-unix/X$1" ] && [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$2" ]
}

start_xvfb() {
    local size=$1 attempt
    shift
    for attempt in 1 2 3 4 5; do
        local number=$((2000 + ($$ * 7 + attempt) % 30000))
        Xvfb ":$number" -screen 0 "${size}x24" -nolisten tcp -noreset "$@" >"$WORK/xvfb.log" 2>&1 &
        local pid=$! tries=0
        while ! x_server_ready "$number" $pid && kill -0 $pid 2>/dev/null && [ $tries -lt 500 ]; do
            tries=$((tries + 1))
            sleep 0.01
        done
        if x_server_ready "$number" $pid && kill -0 $pid 2>/dev/null; then
            STARTED_PIDS+=($pid)
            export DISPLAY=:$number
            return 0
        fi
        kill $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
    done
    fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
}

# start_pulse: a private sound server with a null sink "out" in the stream's own format,
# without rewinds, kept busy by a silent stream so that a new stream starts at once.
start_pulse() {
    local socket=$WORK/pulse.sock
    env -u DISPLAY pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
        --use-pid-file=no --realtime=yes --high-priority=yes --log-target=stderr \
        --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
        --load="module-null-sink sink_name=out format=float32le rate=48000 channels=2 norewinds=1" \
        >"$WORK/pulse.log" 2>&1 &
    PULSE_PID=$!
    STARTED_PIDS+=($PULSE_PID)
    export PULSE_SERVER=unix:$socket
    local tries=0
    until pactl info >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -le 100 ] || fail "the sound server did not start"
        sleep 0.05
    done
    keep_sink_busy
}

# keep_sink_busy: a silent stream on the sink "out", and its clock restarted, so that a new
# stream starts within milliseconds instead of the idle sink's next 2-second block.
keep_sink_busy() {
    pacat -p --latency-msec=20 --format=float32le --rate=48000 --channels=2 /dev/zero \
        >"$WORK/pacat.log" 2>&1 &
    STARTED_PIDS+=($!)
    sleep 0.3
    pactl suspend-sink out 1 && pactl suspend-sink out 0
}

# start_recording FILE: records what the sink plays.
start_recording() {
    parec -d out.monitor --format=float32le --rate=48000 --channels=2 --latency-msec=20 \
        >"$1" 2>"$WORK/parec.log" &
    RECORD_PID=$!
    STARTED_PIDS+=($RECORD_PID)
}

# start_intro PROGRAM: runs the program under test in the background; its output is kept. It
# runs in a session of its own, so that a test that stops it (SIGSTOP) never has it hung up by
# the kernel when other processes of the test's process group end meanwhile.
start_intro() {
    setsid "$1" >"$WORK/intro.out" 2>"$WORK/intro.err" &
    INTRO_PID=$!
    STARTED_PIDS+=($INTRO_PID)
}

# wait_intro SECONDS: waits for the program to end; sets INTRO_STATUS.
wait_intro() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$INTRO_PID" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "the intro did not end within $1 s"
        sleep 0.05
    done
    INTRO_STATUS=0
    wait "$INTRO_PID" || INTRO_STATUS=$?
}

expect_no_output() {
    [ ! -s "$WORK/intro.out" ] || fail "the intro wrote to standard output: $(head -c 300 "$WORK/intro.out")"
    [ ! -s "$WORK/intro.err" ] || fail "the intro wrote to standard error: $(head -c 300 "$WORK/intro.err")"
}

# read_page_times CHECK FPS: PAGE_BEGINS, PAGE_WHOLE and PAGE_NEXT, by page name, in seconds on
# the timeline of the release that CHECK is built with: when the music asks for each page of
# its first pass (and for the closing of its second), when the page is whole at FPS frames a
# second, and when the next page is asked for.
declare -A PAGE_BEGINS PAGE_WHOLE PAGE_NEXT
read_page_times() {
    local name begins whole next times
    times=$("$1" times "$2") || fail "no timeline of the release"
    while read -r name begins whole next; do
        PAGE_BEGINS[$name]=$begins
        PAGE_WHOLE[$name]=$whole
        PAGE_NEXT[$name]=$next
    done <<<"$times"
}

# find_window: waits for the intro's window and prints its id. The window is found by the
# process it belongs to, whatever the release calls it.
find_window() {
    local id="" tries=0
    while [ -z "$id" ]; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || fail "no intro window appeared"
        kill -0 "$INTRO_PID" 2>/dev/null || fail "the intro ended before its window appeared"
        id=$(xdotool search --onlyvisible --pid "$INTRO_PID" 2>/dev/null | head -n1) || true
        [ -n "$id" ] || sleep 0.05
    done
    echo "$id"
}

# expect_drawing ID: a later screenshot differs from a first one. On a busy machine a frame
# of the software renderer may take a while, so it waits up to 5 s for the change.
expect_drawing() {
    local tries=0
    screenshot "$1" "$WORK/first.png"
    while :; do
        sleep 0.25
        screenshot "$1" "$WORK/second.png"
        cmp -s "$WORK/first.png" "$WORK/second.png" || break
        tries=$((tries + 1))
        [ $tries -lt 20 ] || fail "the picture stopped moving"
    done
    echo "ok: the picture keeps moving"
}

# press_escape ID: Escape's press alone. The intro ends on the press, and its window may be
# gone before a release could reach it, which xdotool would report as an error.
press_escape() {
    xdotool keydown --window "$1" Escape
}

# window_geometry ID: prints "X Y WIDTH HEIGHT" of the window on the screen.
window_geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

# expect_geometry ID "X Y W H": waits up to 2 s for the window to reach that geometry.
expect_geometry() {
    local tries=0 geometry
    while :; do
        geometry=$(window_geometry "$1")
        [ "$geometry" = "$2" ] && return 0
        tries=$((tries + 1))
        [ $tries -le 40 ] || fail "window geometry is '$geometry', expected '$2'"
        sleep 0.05
    done
}

# screenshot ID FILE: the window's picture as PNG. A window still being placed cannot be read
# for a moment, so that is tried again.
screenshot() {
    local tries=0
    until import -window "$1" "png:$2" 2>"$WORK/import.log"; do
        tries=$((tries + 1))
        [ $tries -le 20 ] || fail "no screenshot: $(cat "$WORK/import.log")"
        sleep 0.1
    done
}
