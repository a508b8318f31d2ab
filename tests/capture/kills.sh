#!/usr/bin/env bash
# A capture killed with SIGKILL, which no program can catch, at a random moment: before its
# output is opened, while ffmpeg encodes, or as the file is put in place. Each kill leaves no
# file under any name in the folder (nothing the user would see, nothing to pile up), unless
# the capture had already finished, and the encoder does not outlive it. A file system that
# cannot make unnamed files leaves at most one hidden file, which the next capture removes.
# Usage: kills.sh INTRO_CAPTURE KILLS KIND... (KILLS of each kind: mkv, mp4, webm)
source "$(dirname "$0")/lib.sh"
CAPTURE=$1
kills=$2
shift 2
out=$WORK/out-dir
mkdir -p "$out"
cd "$out"

# packets FILE: the packets of each stream, as the whole file has them.
packets() {
    ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1" |
        tr '\n' ' '
}

# How long a capture of these seconds takes, measured once per kind, bounds the moments tried.
seconds=3
for kind in "$@"; do
    start=$(date +%s%N)
    capture "intro.$kind" --seconds $seconds
    expect_quiet_success "a whole $kind"
    took_ms=$((($(date +%s%N) - start) / 1000000))
    whole=$(packets "intro.$kind")
    rm "intro.$kind"

    finished=0 hidden=0
    for ((i = 1; i <= kills; i++)); do
        "$CAPTURE" "intro.$kind" --seconds $seconds >"$WORK/out" 2>"$WORK/err" &
        pid=$!
        moment_ms=$((RANDOM % (took_ms + 100)))
        sleep "$((moment_ms / 1000)).$(printf %03d $((moment_ms % 1000)))"
        encoder=$(pgrep -P $pid -x ffmpeg || true)
        kill -KILL $pid 2>/dev/null || true
        status=0
        wait $pid || status=$?
        # The encoder is ended with its parent; it may take a moment to go.
        tries=0
        while [ -n "$encoder" ] && kill -0 "$encoder" 2>/dev/null; do
            tries=$((tries + 1))
            [ $tries -le 50 ] || fail "$kind kill $i at $moment_ms ms: ffmpeg $encoder outlives the capture"
            sleep 0.1
        done
        left=$(find . -mindepth 1 -maxdepth 1 -printf '%f\n')
        # Finished before the kill, or killed in its last moments, once the file was in place:
        # the whole file and nothing else.
        if [ "$status" = 0 ] || [ "$left" = "intro.$kind" ]; then
            [ "$left" = "intro.$kind" ] || fail "$kind kill $i: finished, but left: $left"
            [ "$(packets "intro.$kind")" = "$whole" ] ||
                fail "$kind kill $i at $moment_ms ms: intro.$kind is not the whole file"
            finished=$((finished + 1))
            rm "intro.$kind"
            continue
        fi
        [ "$status" = $((128 + 9)) ] || fail "$kind kill $i: status $status: $(cat "$WORK/err")"
        case $left in
        "") ;;
        ".intro.$kind.unfinished-"??????) hidden=$((hidden + 1)) ;;
        *) fail "$kind kill $i at $moment_ms ms: left ${left//$'\n'/ }" ;;
        esac
    done
    # The next capture in the folder removes what a killed one may have hidden there.
    capture "intro.$kind" --seconds 1
    expect_quiet_success "a $kind after the kills"
    left=$(find . -mindepth 1 -maxdepth 1 -printf '%f ')
    [ "$left" = "intro.$kind " ] || fail "$kind: after the next capture, left: $left"
    rm "intro.$kind"
    echo "$kind: $kills kills in ${took_ms} ms captures, $finished finished first," \
        "$hidden left a hidden file until the next capture, none left anything else"
done
echo "ok: no capture killed with SIGKILL left a file behind"
