#!/usr/bin/env bash
# The release's packages and video are the same bytes wherever, whenever and by whomever they
# are made. The amd64 package that scripts/package.sh built in this tree is made again from a
# copy of the tree at another path, with fresh file times and another umask, in another time
# zone and locale, on fewer processors and fewer build jobs, into an absolute --out; and a short
# video is captured twice, on one processor and on all of them. Both pairs must be equal.
# Usage: same_bytes.sh PACKAGES_DIR CAPTURE   (run from the top of the source tree)
set -euo pipefail
packages=$(realpath "$1")
capture=$(realpath "$2")
work=$(mktemp -d /tmp/XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
cpus=$(nproc)
few=$((cpus > 3 ? 3 : cpus))

# The tree as a clone has it (committed and new files, nothing ignored), copied anew.
mkdir "$work/tree"
git ls-files -z --cached --others --exclude-standard |
    tar --null -T - -cf - | (cd "$work/tree" && umask 077 && tar -xf - --no-same-permissions --touch)
(cd "$work/tree" && umask 002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
    CMAKE_BUILD_PARALLEL_LEVEL=$few taskset -c "0-$((few - 1))" \
    bash scripts/package.sh --amd64-only --out "$work/packages" >"$work/package.log" 2>&1) || {
    cat "$work/package.log" >&2
    fail "scripts/package.sh --out $work/packages failed in a copy of the tree"
}
for deb in "$packages"/intro_*_amd64.deb; do
    again=$work/packages/$(basename "$deb")
    [ -f "$again" ] || fail "the copy made no $(basename "$deb")"
    cmp "$deb" "$again" || {
        diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again") >&2 || true
        fail "$(basename "$deb") differs when made again elsewhere"
    }
    echo "$(basename "$deb"): the same bytes from a copy of the tree"
done

TZ=Asia/Kathmandu taskset -c 0 "$capture" --seconds 2 "$work/one.mp4"
(umask 077 && LC_ALL=C.UTF-8 "$capture" --seconds 2 "$work/all.mp4")
cmp "$work/one.mp4" "$work/all.mp4" || fail "the video differs on 1 and on $cpus processors"
echo "intro.mp4: the same bytes on 1 and on $cpus processors"
