#!/usr/bin/env bash
# Installs the built packages on this machine for real, with apt-get beside the standard
# manpages package, as a user would: the programs run from a user's PATH, `man 6x intro` shows
# the intro's page, the menu entry and icons are where the desktop looks for them. Then purges
# the package and checks that nothing of it is left and that every package owning a file or
# folder beside it is as it was. The amd64 package is installed; the arm64 one too where dpkg
# has the arm64 architecture, else apt-get only simulates its install against this database.
# Usage: install_system.sh PACKAGES_DIR   (as root, from the top of the source tree)
set -euo pipefail
packages=$1

source "$(dirname "${BASH_SOURCE[0]}")/install_common.sh"
# The programs print the project's version; the packages' version adds the release's number.
program_version=$(sed -n 's/^project(intro VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
version=$(sed -n 's/^INTRO_PACKAGE_VERSION:INTERNAL=//p' "$packages/build-amd64/CMakeCache.txt")
[ -n "$version" ] || fail "no package version in $packages/build-amd64"
# A user's PATH as Debian sets it at login: /usr/games is on it, unlike root's.
user_path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs)
[ -n "$user_path" ] || user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
# The packages that own a folder the intro's files go into, and manpages with the system's
# intro(6) beside ours.
neighbours() {
    local dirs
    mapfile -t dirs < <(printf '%s\n' "$@" | xargs -n1 dirname | sort -u)
    { dpkg-query -S "${dirs[@]}" 2>/dev/null | sed 's/: .*//; s/, /\n/g'; echo manpages; } |
        grep -vx 'intro' | sort -u
}
# What dpkg --verify says of the packages: nothing, unless this machine changed them before.
verify() {
    dpkg --verify "$@" 2>&1 || true
}

# install_and_check ARCH RUN...: installs the ARCH package, checks it with RUN as the prefix
# of every program run, purges it and checks what is left.
install_and_check() {
    local arch=$1
    shift
    local deb=$PWD/$packages/intro_${version}_$arch.deb
    [ -f "$deb" ] || fail "$deb was not built"
    local files others before
    files=$(files_of "$deb")
    mapfile -t others < <(neighbours $files)
    before=$(verify "${others[@]}")
    [ -z "$(verify manpages)" ] || fail "manpages does not verify clean before the install"
    # --no-remove: installing the intro must never take another package away. A failed check
    # leaves nothing installed either.
    trap 'apt-get purge -y -qq intro >/dev/null 2>&1' EXIT
    apt_get install --no-remove "$deb"
    [ "$(dpkg-query -L intro | while read -r path; do [ -d "$path" ] || echo "$path"; done | sort)" = \
        "$files" ] || fail "$arch: dpkg lists other files than the package holds"

    # The programs, found on a user's PATH.
    local intro render capture
    intro=$(PATH=$user_path command -v intro) || fail "$arch: intro is not on a user's PATH"
    render=$(PATH=$user_path command -v intro-render) || fail "$arch: no intro-render on PATH"
    capture=$(PATH=$user_path command -v intro-capture) || fail "$arch: no intro-capture on PATH"
    [ "$intro" = /usr/games/intro ] || fail "$arch: intro is $intro"
    [ "$("$@" "$render" --version)" = "intro-render $program_version" ] ||
        fail "$arch: intro-render --version"
    [ "$("$@" "$capture" --version)" = "intro-capture $program_version" ] ||
        fail "$arch: intro-capture --version"
    "$@" "$render" --info assets/module.xm | grep -qx 'format XM' || fail "$arch: intro-render --info"
    # Without a display the intro's window layer cannot start: status 1, and nothing printed.
    local status=0 said
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$intro" 2>&1) || status=$?
    [ $status -eq 1 ] && [ -z "$said" ] || fail "$arch: intro without a display: $status, '$said'"

    # The documented manual page command finds our page, not the system's intro(6).
    [ "$(man -w 6x intro)" = /usr/share/man/man6/intro.6x.gz ] ||
        fail "$arch: man 6x intro finds $(man -w 6x intro 2>&1)"
    local page
    page=$(MANPAGER=cat MANWIDTH=80 man 6x intro 2>/dev/null | tr -s ' ')
    grep -q '^INTRO(6x)' <<<"$page" && grep -q 'a release intro with tracker music' <<<"$page" ||
        fail "$arch: man 6x intro shows another page:"$'\n'"$(head -5 <<<"$page")"
    [ "$(man -w 6 intro)" = /usr/share/man/man6/intro.6.gz ] ||
        fail "$arch: the system's intro(6) is no longer found first in section 6"

    # The menu entry and its icons, where the desktop's menus and icon theme look.
    desktop-file-validate /usr/share/applications/intro.desktop ||
        fail "$arch: the installed menu entry does not validate"
    local size
    for size in 32 64 128 256; do
        [ -f /usr/share/icons/hicolor/${size}x$size/apps/intro.png ] || fail "$arch: no ${size}px icon"
    done
    echo "ok: $arch: installed with apt-get: $(wc -l <<<"$files") files, the programs on PATH," \
        "man 6x intro, the menu entry and icons"

    [ "$(verify "${others[@]}")" = "$before" ] || fail "$arch: the install changed other packages"
    apt_get purge intro
    trap - EXIT
    ! dpkg-query -W -f='${Status}' intro 2>/dev/null | grep -q 'installed' ||
        fail "$arch: intro is still installed after the purge"
    local left
    left=$(while read -r path; do [ ! -e "$path" ] || echo "$path"; done <<<"$files")
    [ -z "$left" ] || fail "$arch: the purge left files behind:"$'\n'"$left"
    local after
    after=$(verify "${others[@]}")
    [ "$after" = "$before" ] ||
        fail "$arch: after the purge, dpkg --verify of the packages beside it says:"$'\n'"$after"
    echo "ok: $arch: purged; nothing of it is left, and the ${#others[@]} packages that share" \
        "its folders verify as before (manpages clean)"
}

dpkg-query -W -f='${Status}' manpages | grep -q 'install ok installed' ||
    fail "the manpages package is not installed"
install_and_check amd64
if dpkg --print-foreign-architectures | grep -qx arm64; then
    # No -L prefix: the multiarch libc6:arm64 provides the loader.
    install_and_check arm64 qemu-aarch64
else
    # Without the architecture nothing arm64 can be installed; what can clash is a file that
    # another package already holds.
    deb=$packages/intro_${version}_arm64.deb
    clashes=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' |
        while read -r path; do dpkg-query -S "$path" 2>/dev/null || true; done)
    [ -z "$clashes" ] || fail "$deb holds files of other packages:"$'\n'"$clashes"
    echo "ok: arm64: no arm64 architecture here; no file of its package belongs to another one"
fi
