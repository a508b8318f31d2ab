#!/usr/bin/env bash
# What the engine costs per second of audio, beside two other module players: each renders
# RUNS times 60 s and 600 s of every module given into files on /dev/shm, looping the song.
# The median user CPU time of the 600 s renders minus that of the 60 s ones, over 540 s,
# leaves out start-up, loading and the cost of storing the output.
#   bash scripts/compare-players.sh [--intro-render PATH] [--runs N] MODULE...
set -euo pipefail

render=$(dirname "$0")/../build/release/bin/intro-render
runs=5
while [ $# -gt 0 ]; do
    case $1 in
    --intro-render) render=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "compare-players: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: bash scripts/compare-players.sh [--intro-render PATH] [--runs N] MODULE..." >&2
    exit 2
fi
for tool in xmp:xmp openmpt123:openmpt123; do
    if ! command -v "${tool%%:*}" >/dev/null; then
        echo "compare-players: ${tool%%:*} is missing; install it with: apt-get install ${tool#*:}" >&2
        exit 1
    fi
done
if [ ! -x "$render" ]; then
    echo "compare-players: $render is missing; build it with: cmake --build build/release --target intro-render" >&2
    exit 1
fi
[ -d /dev/shm ] || { echo "compare-players: /dev/shm is missing" >&2; exit 1; }

out=$(mktemp -d /dev/shm/compare-players.XXXXXX)
trap 'rm -rf "$out"' EXIT

# Plays MODULE for SECONDS with PLAYER into a file; prints the user CPU seconds it took.
play() {
    local player=$1 module=$2 seconds=$3
    local TIMEFORMAT=%3U
    {
        time case $player in
        ours) "$render" "$module" --seconds "$seconds" --out "$out/ours.f32" ;;
        xmp) xmp --norc -q -l -i nearest -f 48000 -t "$seconds" -o "$out/xmp.wav" "$module" ;;
        openmpt123)
            openmpt123 -q --batch --repeat -1 --end-time "$seconds" --filter 1 --ramping 0 \
                --force -o "$out/openmpt123.wav" "$module" ;;
        esac >/dev/null 2>&1
    } 2>&1
    rm -f "$out"/*.f32 "$out"/*.wav
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Milliseconds of user CPU per second of audio, from the two sets of times.
cost() {
    awk -v a="$(median <"$1")" -v b="$(median <"$2")" 'BEGIN { printf "%.3f", (b - a) * 1000 / 540 }'
}

# Every module must load before anything is measured.
channels=()
for module in "$@"; do
    if ! info=$("$render" --info "$module" 2>&1); then
        echo "compare-players: $info" >&2
        exit 1
    fi
    channels+=("$(awk '$1 == "channel_count" { print $2 }' <<<"$info")")
done

printf '| module | channels | ours, ms per audio second | xmp (-i nearest) | openmpt123 (--filter 1 --ramping 0) | ours / xmp | ours / openmpt123 |\n'
printf '|---|---|---|---|---|---|---|\n'
index=0
for module in "$@"; do
    # Round by round, so that a change in the machine's load falls on all three alike.
    for _ in $(seq "$runs"); do
        for player in ours xmp openmpt123; do
            play "$player" "$module" 60 >>"$out/$player.60"
            play "$player" "$module" 600 >>"$out/$player.600"
        done
    done
    ours=$(cost "$out/ours.60" "$out/ours.600")
    xmp=$(cost "$out/xmp.60" "$out/xmp.600")
    openmpt=$(cost "$out/openmpt123.60" "$out/openmpt123.600")
    rm -f "$out"/*.60 "$out"/*.600
    awk -v m="$(basename "$module")" -v c="${channels[index]}" -v o="$ours" -v x="$xmp" -v p="$openmpt" \
        'BEGIN { printf "| %s | %s | %.3f | %.3f | %.3f | %.2f | %.2f |\n", m, c, o, x, p, o / x, o / p }'
    index=$((index + 1))
done
