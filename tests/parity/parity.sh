#!/usr/bin/env bash
# Renders the built-in module and the parity fixtures with two builds of intro-render, the
# reference and the other (a cross build, run through its emulator: qemu for AArch64, node for
# WebAssembly), and requires the two to agree byte for byte on the loaded song (--dump), the
# per-tick trace and the audio.
# Usage: parity.sh WORK_DIR WRITER REFERENCE_RENDER OTHER_RENDER_COMMAND...
set -euo pipefail
work=$1
writer=$2
reference=$3
shift 3
other=("$@")

# The built-in song jumps back to its second position after 71 s; the fixtures play all their
# patterns within 26 s and then loop too.
BUILTIN_SECONDS=80
FIXTURE_SECONDS=30

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work/fixtures" "$work/reference" "$work/other"
"$writer" "$work/fixtures" >"$work/fixtures.txt" || fail "the fixture writer failed"

# render SIDE NAME SECONDS RENDER_COMMAND... [-- FILE]: the dump, the trace and the audio of one
# module; without FILE the built-in module.
render() {
    local side=$1 name=$2 seconds=$3
    shift 3
    local command=() file=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        command+=("$1")
        shift
    done
    [ $# -gt 0 ] && file=("$2")
    local out=$work/$side/$name
    "${command[@]}" --dump "${file[@]}" >"$out.dump" 2>"$out.err" ||
        fail "$side: --dump of $name failed: $(cat "$out.err")"
    "${command[@]}" "${file[@]}" --seconds "$seconds" --out "$out.f32" --trace "$out.tsv" \
        2>"$out.err" || fail "$side: rendering $name failed: $(cat "$out.err")"
}

# first_difference A B: the 1-based byte at which two files first differ, or the shorter length.
first_difference() {
    { cmp "$1" "$2" 2>&1 || true; } |
        awk '/differ/ { sub(",", "", $5); print $5; exit } /EOF/ { print "end" }'
}

# compare NAME: says what differs and returns 1, or says ok.
compare() {
    local name=$1 a=$work/reference/$1 b=$work/other/$1
    if ! cmp -s "$a.dump" "$b.dump"; then
        diff "$a.dump" "$b.dump" | head -n 6 >&2
        echo "FAIL: $name: the loaded song differs" >&2
        return 1
    fi
    if ! cmp -s "$a.tsv" "$b.tsv"; then
        diff "$a.tsv" "$b.tsv" | head -n 4 | cut -c 1-300 >&2
        echo "FAIL: $name: the per-tick trace differs" >&2
        return 1
    fi
    if ! cmp -s "$a.f32" "$b.f32"; then
        local at
        at=$(first_difference "$a.f32" "$b.f32")
        if [ "$at" = end ]; then
            echo "FAIL: $name: one rendering is shorter than the other" >&2
        else
            echo "FAIL: $name: the audio differs from frame $(((at - 1) / 8)) on" >&2
        fi
        return 1
    fi
    # A song that renders silence would agree for no reason.
    if [ -z "$(tr -d '\0' <"$a.f32" | head -c 1)" ]; then
        echo "FAIL: $name: the rendering is silent" >&2
        return 1
    fi
    printf 'ok: %-24s %s frames, %s ticks\n' "$name" "$(($(stat -c %s "$a.f32") / 8))" \
        "$(wc -l <"$a.tsv")"
}

render reference builtin "$BUILTIN_SECONDS" "$reference"
render other builtin "$BUILTIN_SECONDS" "${other[@]}"
differing=0
compare builtin || differing=$((differing + 1))
while read -r fixture; do
    render reference "$fixture" "$FIXTURE_SECONDS" "$reference" -- "$work/fixtures/$fixture"
    render other "$fixture" "$FIXTURE_SECONDS" "${other[@]}" -- "$work/fixtures/$fixture"
    compare "$fixture" || differing=$((differing + 1))
done <"$work/fixtures.txt"
[ $differing = 0 ] || fail "$differing modules render differently on the two builds"
echo "The two builds render every module identically."
