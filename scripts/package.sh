#!/usr/bin/env bash
# Builds the Debian packages build/packages/intro_VERSION_amd64.deb and intro_VERSION_arm64.deb.
# Each comes from a build of its own with Debian's flags and without warnings as errors (the
# arm64 one cross-built), installed under the prefix /usr and stripped, with Depends computed
# from the programs' shared libraries. Then lintian checks both; an error fails the script.
# VERSION is the project's and the release's number (1.0.0+2), as cmake/release.cmake makes it.
# The packages are the same bytes from the same commit wherever and whenever they are built:
# every file time is SOURCE_DATE_EPOCH, by default the date of packaging/changelog's first
# entry, the last release handed out (scripts/release.sh puts a new release's entry there).
#   package.sh [--release RELEASE.txt] [--out DIR] [--trees DIR] [--amd64-only]
# --release builds another release than assets/release.txt, --out writes elsewhere than
# build/packages, --trees builds in DIR/build-ARCH rather than in the output folder (another
# package's trees, where only what the release changes is built again), and --amd64-only
# leaves the arm64 package out.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

usage() {
    echo "usage: bash scripts/package.sh [--release RELEASE.txt] [--out DIR] [--trees DIR] [--amd64-only]" >&2
    exit 2
}
release=$PWD/assets/release.txt
out=build/packages
trees=
arm64=yes
while [ $# -gt 0 ]; do
    case $1 in
    --release | --out | --trees)
        [ $# -gt 1 ] || usage
        case $1 in
        --release) release=$(realpath "$2") ;;
        --out) out=$2 ;;
        --trees) trees=$2 ;;
        esac
        shift
        ;;
    --amd64-only) arm64=no ;;
    *) usage ;;
    esac
    shift
done
# Made absolute here: the builds below run from other folders.
out=$(realpath -m "$out")
trees=$(realpath -m "${trees:-$out}")
if [ $arm64 = yes ]; then
    ensure_arm64_packages scripts/packages/run.txt scripts/packages/package.txt
else
    ensure_packages scripts/packages/run.txt scripts/packages/package.txt
fi
umask 022
export LC_ALL=C
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -STimestamp)
    # A release the record does not hold yet (one packaged without the release command, as the
    # tests' second release is) gets an entry of its own on top, which must be dated after the
    # last one's: a day after it.
    number=$(sed -n 's/^version[ \t]\+\([0-9]\+\).*/\1/p' "$release" | head -n 1)
    last=$(dpkg-parsechangelog -l packaging/changelog -SVersion)
    [ "${last##*+}" = "$number" ] || SOURCE_DATE_EPOCH=$((SOURCE_DATE_EPOCH + 86400))
    export SOURCE_DATE_EPOCH
fi

mkdir -p "$out"
debs=()

# build_package ARCH [-DOPTION=VALUE...]: writes $out/intro_VERSION_ARCH.deb from a tree that
# the preset package-ARCH sets up with the options given.
build_package() {
    local arch=$1
    shift
    local tree=$trees/build-$arch work=$out/$arch
    local root=$work/debian/intro
    # The compiler and linker flags Debian builds its packages with, every hardening one included.
    local cppflags cflags cxxflags ldflags
    local -x DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cppflags=$(dpkg-buildflags --get CPPFLAGS)
    cflags=$(dpkg-buildflags --get CFLAGS)
    cxxflags=$(dpkg-buildflags --get CXXFLAGS)
    # The source and build trees' paths are mapped away by the preset (INTRO_MAP_BUILD_PATHS).
    ldflags=$(dpkg-buildflags --get LDFLAGS)
    cmake --preset package-$arch -B "$tree" -DINTRO_RELEASE_FILE="$release" \
        -DCMAKE_C_FLAGS="$cppflags $cflags" -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "$@" >/dev/null
    cmake --build "$tree" -j "$(job_count)"

    rm -rf "$work"
    mkdir -p "$root/DEBIAN"
    DESTDIR=$root cmake --install "$tree" >/dev/null

    # Stripped as Debian strips programs: no symbols, no compiler notes.
    local programs strip
    programs=$(cd "$work" && find debian/intro/usr/games debian/intro/usr/bin -type f | sort)
    strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$tree/CMakeCache.txt")
    # shellcheck disable=SC2086
    (cd "$work" && "$strip" --remove-section=.comment --remove-section=.note $programs)

    # dpkg-shlibdeps reads the package's files from debian/PACKAGE beside a debian/control, and
    # for arm64 the arm64 libraries' symbols from their multiarch directories.
    : >"$work/debian/control"
    local depends
    # shellcheck disable=SC2086
    depends=$(cd "$work" && dpkg-shlibdeps -O $programs | sed -n 's/^shlibs:Depends=//p')
    [ -n "$depends" ] || { echo "package.sh: no Depends found for $arch" >&2; exit 1; }

    local version size
    version=$(sed -n 's/^INTRO_PACKAGE_VERSION:INTERNAL=//p' "$tree/CMakeCache.txt")
    # As dpkg-gencontrol counts it, whatever the file system: a KiB or part of one a file, one
    # a folder or link.
    size=$(cd "$root" && find usr -printf '%y %s\n' |
        awk '{ kib += $1 == "f" || $1 == "l" ? int(($2 + 1023) / 1024) : 1 } END { print kib }')
    sed -e '/^#/d' -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$size/" \
        -e "s/@DEPENDS@/$depends/" packaging/control.in >"$root/DEBIAN/control"
    (cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
    chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

    local deb=$out/intro_${version}_$arch.deb
    rm -f "$out"/intro_*_"$arch".deb # an earlier release's
    find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$root" "$deb" >/dev/null
    debs+=("$deb")
    echo "Built $deb"
}

build_package amd64
# The arm64 build checks its release with the amd64 build's make-release.
if [ $arm64 = yes ]; then
    build_package arm64 -DINTRO_HOST_BIN_DIR="$trees/build-amd64/bin"
fi

# Every finding, informational ones too; lintian's own complaint about running as root is noise.
status=0
for deb in "${debs[@]}"; do
    lintian -I "$deb" 2> >(grep -v 'running with root privileges' >&2) || status=1
done
[ $status = 0 ] || { echo "package.sh: lintian found errors" >&2; exit 1; }
