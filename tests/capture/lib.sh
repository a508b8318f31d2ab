# Shared by the capture tests: the headless harness's private home, no X display and no
# sound server, and helpers that look into what intro-capture wrote.
source "$(dirname "${BASH_SOURCE[0]}")/../headless/lib.sh"

# capture ARGS...: runs intro-capture, with CAPTURE_PATH as its PATH when that is set; its
# status goes to STATUS, its output to out and err.
capture() {
    STATUS=0
    PATH=${CAPTURE_PATH:-$PATH} "$CAPTURE" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
}

# expect_quiet_success WHAT: the last capture succeeded and said nothing.
expect_quiet_success() {
    [ "$STATUS" = 0 ] || fail "$1: status $STATUS: $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "$1: wrote to standard output: $(head -c 300 "$WORK/out")"
    [ ! -s "$WORK/err" ] || fail "$1: wrote to standard error: $(head -c 300 "$WORK/err")"
}

# expect_nothing_left DIR: no file of the capture's, finished or temporary, in DIR.
expect_nothing_left() {
    local left
    left=$(find "$1" -mindepth 1 -maxdepth 1 -printf '%f ')
    [ -z "$left" ] || fail "left behind in $1: $left"
}

# output_open DIR PID...: true once one of the processes has a file open in DIR, named or
# not (an output being written has no name); with NONEMPTY=1 only one that holds something.
output_open() {
    local dir fd pid
    dir=$(realpath "$1")
    shift
    for pid in "$@"; do
        for fd in /proc/"$pid"/fd/*; do
            [[ $(readlink "$fd" 2>/dev/null) == "$dir"/* ]] || continue
            [ -z "${NONEMPTY:-}" ] || [ "$(stat -L -c %s "$fd" 2>/dev/null || echo 0)" -gt 0 ] || continue
            return 0
        done
    done
    return 1
}

# raw_pixels PICTURE [FFMPEG OPTIONS...] OUT: the RGB bytes of a picture or video frame.
raw_pixels() {
    local input=$1
    shift
    ffmpeg -v error -nostdin -y -i "$input" "${@:1:$#-1}" -f rawvideo -pix_fmt rgb24 "${@: -1}"
}

# stream_info FILE: "codec,video,width,height,pix_fmt" for the video and
# "codec,audio,rate,channels" for the audio, one stream a line.
stream_info() {
    ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,pix_fmt,sample_rate,channels \
        -of csv=p=0 "$1"
}
