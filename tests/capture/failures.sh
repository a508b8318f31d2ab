#!/usr/bin/env bash
# What intro-capture says when it cannot do its work, in one line each: bad arguments
# (status 2), a missing ffmpeg, a place it cannot write, a file-size limit, an encoder that
# fails, a font texture that cannot be made (status 1); and a capture ended by any signal
# whose default ends a program ends by that signal. None of them leaves a file behind, and a
# file already under the output's name stays as it was.
# Usage: failures.sh INTRO_CAPTURE NO_FONT_CAPTURE (a build whose font data is no picture)
source "$(dirname "$0")/lib.sh"
CAPTURE=$1
no_font_capture=$2
out=$WORK/out-dir
mkdir -p "$out"
cd "$out"

# expect_refusal STATUS PATTERN ARGS...: the capture ends with STATUS and one line of error
# that matches PATTERN, and leaves nothing behind.
expect_refusal() {
    local status=$1 pattern=$2
    shift 2
    capture "$@"
    [ "$STATUS" = "$status" ] || fail "$*: status $STATUS, not $status: $(cat "$WORK/err")"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "$*: not one line: $(cat "$WORK/err")"
    grep -q "^intro-capture: .*$pattern" "$WORK/err" || fail "$*: said $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "$*: wrote to standard output"
    expect_nothing_left "$out"
}

capture --help
[ "$STATUS" = 0 ] && [ ! -s "$WORK/err" ] && grep -q '^usage: intro-capture' "$WORK/out" ||
    fail "--help: status $STATUS: $(cat "$WORK/err")"

while read -r pattern args; do
    # shellcheck disable=SC2086
    expect_refusal 2 "$pattern" $args
done <<'CASES'
no.output.file
unknown.kind.of.file intro.avi
unknown.kind.of.file intro
unknown.kind.of.file .mkv
--fps intro.mkv --fps 0
--fps intro.mkv --fps 241
--fps intro.mkv --fps 1.5
--fps intro.mkv --fps -3
--fps intro.mkv --fps 60x
--scale intro.mkv --scale 0
--scale intro.mkv --scale 5
--seconds intro.mkv --seconds 0
--seconds intro.mkv --seconds -1
--seconds intro.mkv --seconds nan
--seconds intro.mkv --seconds inf
--seconds intro.mkv --seconds 0x10
--seconds intro.mkv --seconds 3601
--seconds intro.mkv --seconds two
--still --still -0.5 intro.png
--still --still 1e9 intro.png
--still --still 3600.5 intro.png
too.low.for.a.proof.sheet --proof-sheet --fps 1 sheet.png
needs.a.value intro.mkv --fps
needs.a.value --still
once intro.mkv --fps 30 --fps 30
still intro.png
still --still 1 intro.mkv
still --still 1 --seconds 2 intro.png
unknown.option intro.mkv --frames 10
one.output intro.mkv other.mkv
CASES
expect_refusal 2 "for --seconds" intro.mkv --seconds ""

# No ffmpeg on PATH: the package is named; a still needs no ffmpeg.
CAPTURE_PATH=/nonexistent expect_refusal 1 "not found on PATH.*Debian package ffmpeg" intro.mkv --seconds 1
CAPTURE_PATH=/nonexistent capture --still 0 "$WORK/still.png"
expect_quiet_success "a still without ffmpeg"

# Places that cannot be written: the reason and the path.
expect_refusal 1 "cannot write $WORK/missing/intro.mkv: No such file or directory" \
    "$WORK/missing/intro.mkv" --seconds 1
expect_refusal 1 "cannot write /proc/intro.png" --still 0 /proc/intro.png
mkdir "$WORK/taken.mkv"
expect_refusal 1 "cannot write $WORK/taken.mkv: is a directory" "$WORK/taken.mkv" --seconds 1

# A file-size limit: the still's own write fails, and so does ffmpeg, which the limit ends.
(ulimit -f 1 && expect_refusal 1 "cannot write intro.png: File too large" --still 0 intro.png) ||
    exit 1
(ulimit -f 64 && expect_refusal 1 "ffmpeg ended by signal .*File size limit" intro.mkv --seconds 5) ||
    exit 1

# A full disk, where the test may mount a small file system of its own (as root): the still's
# own write fails and so does ffmpeg's, and the file that was there stays as it was.
small=$WORK/small-disk
mkdir "$small"
if mount -t tmpfs -o size=32k tmpfs "$small" 2>/dev/null; then
    (
        trap 'umount "$small"' EXIT
        echo "the old capture" >"$small/intro.png"
        echo "the old capture" >"$small/intro.mkv"
        for args in "--still 1 $small/intro.png" "$small/intro.mkv --seconds 5"; do
            # shellcheck disable=SC2086
            capture $args
            [ "$STATUS" = 1 ] && [ "$(wc -l <"$WORK/err")" = 1 ] ||
                fail "full disk, $args: status $STATUS: $(cat "$WORK/err")"
            grep -q "No space left on device" "$WORK/err" || fail "full disk, $args: said $(cat "$WORK/err")"
            [ "$(find "$small" -mindepth 1 -printf '%f ')" = "intro.mkv intro.png " ] ||
                [ "$(find "$small" -mindepth 1 -printf '%f ')" = "intro.png intro.mkv " ] ||
                fail "full disk, $args: left $(find "$small" -mindepth 1 -printf '%f ')"
            for file in "$small"/*; do
                [ "$(cat "$file")" = "the old capture" ] || fail "full disk, $args: $file was changed"
            done
        done
    ) || exit 1
else
    echo "no full disk tried: mounting a small file system needs root"
fi

# Encoders that fail at once or half way: their last words, or their status. The file that
# was there before is left as it was.
fake=$WORK/fake-bin
mkdir -p "$fake"
printf '#!/bin/sh\necho "Unknown encoder, and more" >&2\nexit 1\n' >"$fake/ffmpeg"
chmod +x "$fake/ffmpeg"
echo "the old capture" >"$WORK/old.mkv"
cp "$WORK/old.mkv" intro.mkv
CAPTURE_PATH=$fake:$PATH capture intro.mkv --seconds 1
[ "$STATUS" = 1 ] && [ "$(cat "$WORK/err")" = "intro-capture: ffmpeg failed: Unknown encoder, and more" ] ||
    fail "failing encoder: status $STATUS: $(cat "$WORK/err")"
cmp -s intro.mkv "$WORK/old.mkv" || fail "the old file was changed"
rm intro.mkv
printf '#!/bin/sh\nhead -c 5000000 <&3 >/dev/null\nexit 3\n' >"$fake/ffmpeg"
CAPTURE_PATH=$fake:$PATH expect_refusal 1 "ffmpeg failed with status 3" intro.mkv --seconds 5

# No font texture: the first page's first letter ends a still and a video alike, and the
# encoder, which was already at work, does not outlive the capture.
CAPTURE=$no_font_capture expect_refusal 1 "the font texture cannot be made\$" --still 2 intro.png
printf '#!/bin/sh\necho $$ >"%s"\nexec "%s" "$@"\n' "$WORK/encoder.pid" "$(command -v ffmpeg)" >"$fake/ffmpeg"
CAPTURE=$no_font_capture CAPTURE_PATH=$fake:$PATH \
    expect_refusal 1 "the font texture cannot be made\$" intro.mkv --seconds 2
[ ! -s "$WORK/encoder.pid" ] || ! kill -0 "$(cat "$WORK/encoder.pid")" 2>/dev/null ||
    fail "no font: ffmpeg $(cat "$WORK/encoder.pid") still runs"

# Interrupted half way: the encoder is stopped, nothing is left, and the capture ends by the
# signal, as a shell expects.
for signal in INT TERM HUP; do
    "$CAPTURE" intro.mkv --seconds 60 >"$WORK/out" 2>"$WORK/err" &
    pid=$!
    tries=0
    until encoder=$(pgrep -P $pid -x ffmpeg) && NONEMPTY=1 output_open "$out" "$encoder"; do
        tries=$((tries + 1))
        [ $tries -le 300 ] || fail "no encoder at work after 30 s"
        sleep 0.1
    done
    kill -$signal $pid
    status=0
    wait $pid || status=$?
    [ $status = $((128 + $(kill -l $signal))) ] || fail "SIG$signal: status $status: $(cat "$WORK/err")"
    [ "$(cat "$WORK/err")" = "intro-capture: interrupted; intro.mkv not written" ] ||
        fail "SIG$signal: said $(cat "$WORK/err")"
    ! kill -0 "$encoder" 2>/dev/null || fail "SIG$signal: ffmpeg $encoder still runs"
    expect_nothing_left "$out"
done

# Every other signal that ends a program unless it is caught, while a still is made: one
# asking it to stop is said as an interruption, a fault ends it at once, and neither leaves
# its temporary file. No core files: they would be left behind too.
while read -r signal said; do
    (ulimit -c 0 && exec "$CAPTURE" --still 3000 intro.png) >"$WORK/out" 2>"$WORK/err" &
    pid=$!
    tries=0
    until output_open "$out" $pid; do
        tries=$((tries + 1))
        [ $tries -le 300 ] || fail "SIG$signal: no output open after 30 s"
        sleep 0.1
    done
    kill -"$signal" $pid
    status=0
    wait $pid || status=$?
    [ $status = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: status $status: $(cat "$WORK/err")"
    case $said in
    interrupted) expected="intro-capture: interrupted; intro.png not written" ;;
    nothing) expected="" ;;
    esac
    [ "$(cat "$WORK/err")" = "$expected" ] || fail "SIG$signal: said $(cat "$WORK/err")"
    expect_nothing_left "$out"
done <<'CASES'
USR1 interrupted
USR2 interrupted
ALRM interrupted
VTALRM interrupted
PROF interrupted
QUIT interrupted
XCPU interrupted
IO interrupted
PWR interrupted
STKFLT interrupted
RTMIN+1 interrupted
SEGV nothing
ABRT nothing
BUS nothing
CASES
echo "ok: every failure said in one line, nothing left behind"
