#!/usr/bin/env bash
# Renders the built-in module and the parity fixtures with two builds of intro-render, the
# reference and the other (a cross build, run through its emulator: qemu for AArch64, node for
# WebAssembly), and requires the two to agree byte for byte on the loaded song (--dump), the
# per-tick trace and the audio. The reference is rendered once, by the host's build, and read
# by the comparison of every other architecture.
# Usage: parity.sh reference REFERENCE_DIR WRITER REFERENCE_RENDER
#        parity.sh compare WORK_DIR REFERENCE_DIR OTHER_RENDER_COMMAND...
set -euo pipefail
mode=$1
shift

# The built-in song jumps back to its second position after 71 s; the fixtures play all their
# patterns within 26 s and then loop too.
BUILTIN_SECONDS=80
FIXTURE_SECONDS=30

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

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
    local out=$root/$side/$name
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
    local name=$1 a=$reference_dir/reference/$1 b=$work/other/$1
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

if [ "$mode" = reference ]; then
    reference_dir=$1 writer=$2 reference=$3
    # Written whole under another name first, so that a failed rendering leaves no reference.
    root=$reference_dir.part
    rm -rf "$root" "$reference_dir"
    mkdir -p "$root/fixtures" "$root/reference"
    "$writer" "$root/fixtures" >"$root/fixtures.txt" || fail "the fixture writer failed"
    render reference builtin "$BUILTIN_SECONDS" "$reference"
    while read -r fixture; do
        render reference "$fixture" "$FIXTURE_SECONDS" "$reference" -- "$root/fixtures/$fixture"
    done <"$root/fixtures.txt"
    mv "$root" "$reference_dir"
    exit 0
fi
[ "$mode" = compare ] || fail "usage: parity.sh reference|compare ..."
work=$1 reference_dir=$2 root=$1
shift 2
other=("$@")
[ -f "$reference_dir/fixtures.txt" ] ||
    fail "no reference in $reference_dir: the host's tree makes it (target intro_parity_reference)"
rm -rf "$work"
mkdir -p "$work/other"
render other builtin "$BUILTIN_SECONDS" "${other[@]}"
differing=0
compare builtin || differing=$((differing + 1))
while read -r fixture; do
    render other "$fixture" "$FIXTURE_SECONDS" "${other[@]}" -- "$reference_dir/fixtures/$fixture"
    compare "$fixture" || differing=$((differing + 1))
done <"$reference_dir/fixtures.txt"
[ $differing = 0 ] || fail "$differing modules render differently on the two builds"
echo "The two builds render every module identically."
