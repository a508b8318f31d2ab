#!/usr/bin/env bash
# The Debian packages that scripts/package.sh built: their control fields, that they hold exactly
# the listed files, lintian without errors, and that they run. The amd64 package unpacked into
# a scratch root gives intro-render's module information and draws the intro's first scene
# under a private X server; the arm64 package's intro-render, run under qemu, gives the same
# bytes as the amd64 one.
# Usage: packages.sh PACKAGES_DIR HEADLESS_CHECK   (run from the top of the source tree)
set -euo pipefail
packages=$1
check=$2
work=$(mktemp -d "/tmp/intro-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The programs print the project's version; the packages carry it with the release's number,
# as the build that made them says.
program_version=$(sed -n 's/^project(intro VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$program_version" ] || fail "no version in CMakeLists.txt"
version=$(sed -n 's/^INTRO_PACKAGE_VERSION:INTERNAL=//p' "$packages/build-amd64/CMakeCache.txt")
[[ "$version" == "$program_version" || "$version" == "$program_version+"* ]] ||
    fail "the packages' version '$version' is not the project's $program_version with a release"

# The files every install holds, and those of the programs the source tree has beyond them.
lists=(tests/package/contents.txt)
[ -f tools/intro_capture/CMakeLists.txt ] && lists+=(tests/package/contents-capture.txt)
expected=$(cat "${lists[@]}" | sed -e '/^#/d' -e '/^$/d' -e 's|^|./usr/|' | sort)

for arch in amd64 arm64; do
    deb=$packages/intro_${version}_$arch.deb
    [ -f "$deb" ] || fail "$deb was not built"
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = intro ] && [ "$(field Version)" = "$version" ] &&
        [ "$(field Architecture)" = "$arch" ] || fail "$deb: wrong name, version or architecture"
    [ "$(field Section)" = games ] && [ "$(field Priority)" = optional ] ||
        fail "$deb: section $(field Section), priority $(field Priority)"
    [ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] ||
        fail "$deb: no maintainer or description"
    depends=$(field Depends)
    for library in libglfw3 libpulse0 libopengl0 libglu1-mesa; do
        [[ ", $depends" == *", $library"* || "$depends" == *"| $library"* ]] ||
            fail "$deb: Depends names no $library: $depends"
    done

    listing=$(dpkg-deb -c "$deb")
    files=$(echo "$listing" | awk '$1 !~ /^d/ {print $6}' | sort)
    [ "$files" = "$expected" ] ||
        fail "$deb holds other files than listed:"$'\n'"$(diff <(echo "$expected") <(echo "$files"))"
    others=$(echo "$listing" | awk '$2 != "root/root"')
    [ -z "$others" ] || fail "$deb: files not owned by root:"$'\n'"$others"

    findings=$(lintian "$deb" 2>/dev/null) || fail "$deb: lintian errors:"$'\n'"$findings"
    echo "ok: $deb: $(echo "$files" | wc -l) files, Depends: $depends"
    [ -z "$findings" ] || echo "$findings" | sed 's/^/    lintian: /'

    dpkg -x "$deb" "$work/$arch"
    changelog_version=$(zcat "$work/$arch/usr/share/doc/intro/changelog.gz" |
        sed -n '1s/^intro (\([^)]*\)).*/\1/p')
    [ "$changelog_version" = "$version" ] ||
        fail "$deb: the changelog's last entry is $changelog_version, the package is $version"
done

# The programs run from the unpacked packages; arm64 through qemu, with no -L prefix: the
# multiarch libc6:arm64 provides the loader, and the cross toolchain's would hang programs
# that link GLFW or libpulse.
run() {
    local arch=$1 program=$2
    shift 2
    if [ "$arch" = arm64 ]; then
        qemu-aarch64 "$work/arm64/usr/bin/$program" "$@"
    else
        "$work/amd64/usr/bin/$program" "$@"
    fi
}
for arch in amd64 arm64; do
    [ "$(run $arch intro-render --version)" = "intro-render $program_version" ] ||
        fail "$arch: intro-render --version is not $program_version"
    run $arch intro-render --info assets/module.xm >"$work/info.$arch"
    run $arch intro-render --frames 48000 --out "$work/render.$arch.f32"
done
grep -qx 'format XM' "$work/info.amd64" || fail "intro-render --info: $(cat "$work/info.amd64")"
cmp "$work/info.amd64" "$work/info.arm64" || fail "--info differs between amd64 and arm64"
[ "$(stat -c %s "$work/render.amd64.f32")" = $((48000 * 8)) ] || fail "the render is not 48000 frames"
cmp "$work/render.amd64.f32" "$work/render.arm64.f32" ||
    fail "the renders differ between amd64 and arm64"
echo "ok: intro-render from both packages gives the same --info and the same 48000 frames"

# intro-capture, where the packages carry it: the same still picture from both, with no display.
if [ -x "$work/amd64/usr/bin/intro-capture" ]; then
    for arch in amd64 arm64; do
        (unset DISPLAY && run $arch intro-capture --still 3 "$work/still.$arch.png")
    done
    cmp "$work/still.amd64.png" "$work/still.arm64.png" ||
        fail "intro-capture --still differs between amd64 and arm64"
    echo "ok: intro-capture --still from both packages gives the same picture"
fi

bash tests/parity/first_scene.sh "$work/amd64/usr/games/intro" "$check" assets/font.bmp
echo "ok: the packages"
