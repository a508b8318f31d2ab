#!/usr/bin/env bash
# The lossless video with no display and no sound server: its music is intro-render's
# rendering of the same length sample for sample, and a frame decoded from it is the still
# of that time pixel for pixel, enlarged as asked or not (the frames of one pass, the first
# few and the last). Without --seconds it holds one pass of
# the song: up to the frame where the order position first goes back, as intro-render's
# trace shows it.
# Usage: lossless.sh INTRO_CAPTURE INTRO_RENDER CHECK
source "$(dirname "$0")/lib.sh"
CAPTURE=$1
render=$2
check=$3
out=$WORK/out-dir
mkdir -p "$out"

# Two seconds at 20 frames a second, every pixel doubled.
capture "$out/intro.mkv" --seconds 2 --fps 20 --scale 2
expect_quiet_success "the lossless capture"
info=$(stream_info "$out/intro.mkv")
[ "$info" = "$(printf 'ffv1,video,2048,1536,bgr0\npcm_f32le,audio,48000,2')" ] ||
    fail "streams: $info"
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
    -of csv=p=0 "$out/intro.mkv")
[ "$frames" = 40 ] || fail "$frames frames, not 40"

ffmpeg -v error -nostdin -i "$out/intro.mkv" -map 0:a -c:a pcm_f32le -f f32le "$WORK/music.f32"
"$render" --frames 96000 --out "$WORK/rendered.f32" || fail "intro-render failed"
cmp "$WORK/music.f32" "$WORK/rendered.f32" || fail "the music differs from intro-render's"

capture --still 1.5 --fps 20 --scale 2 "$WORK/still2.png"
expect_quiet_success "the still at scale 2"
raw_pixels "$out/intro.mkv" -vf 'select=eq(n\,30)' -frames:v 1 "$WORK/frame30.rgb"
raw_pixels "$WORK/still2.png" "$WORK/still2.rgb"
cmp "$WORK/frame30.rgb" "$WORK/still2.rgb" || fail "frame 30 differs from the still at 1.5 s"
capture --still 1.5 --fps 20 "$WORK/still1.png"
expect_quiet_success "the still at scale 1"
"$check" enlarged "$WORK/still2.png" "$WORK/still1.png" 2 || fail "scale 2 is no enlargement"

# One pass at one frame a second: the song goes back at audio frame P, so the video holds
# floor(P / 48000) frames and as many seconds of music.
"$render" --seconds 200 --trace "$WORK/trace.tsv" || fail "intro-render --trace failed"
pass=$(awk -F'\t' 'NR > 1 && $2 < previous { print $1; exit } { previous = $2 }' "$WORK/trace.tsv")
[ -n "$pass" ] || fail "the song does not go back within 200 s"
rm -f "$out/intro.mkv"
capture "$out/intro.mkv" --fps 1
expect_quiet_success "the capture of one pass"
ffmpeg -v error -nostdin -i "$out/intro.mkv" -map 0:a -c:a pcm_f32le -f f32le "$WORK/pass.f32"
seconds=$((pass / 48000))
[ "$(stat -c %s "$WORK/pass.f32")" = $((seconds * 48000 * 8)) ] ||
    fail "$(stat -c %s "$WORK/pass.f32") bytes of music, not $seconds s (the pass ends at frame $pass)"
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
    -of csv=p=0 "$out/intro.mkv")
[ "$frames" = "$seconds" ] || fail "$frames frames in one pass at 1 fps, not $seconds"
for frame in 0 1 2 3 $((seconds - 1)); do
    capture --still "$frame" --fps 1 "$WORK/still.png"
    expect_quiet_success "the still at $frame s"
    raw_pixels "$out/intro.mkv" -vf "select=eq(n\\,$frame)" -frames:v 1 "$WORK/frame.rgb"
    raw_pixels "$WORK/still.png" "$WORK/still.rgb"
    cmp -s "$WORK/frame.rgb" "$WORK/still.rgb" || fail "frame $frame of one pass differs from its still"
done
echo "ok: lossless capture; one pass is $seconds s (the song goes back at frame $pass)"
