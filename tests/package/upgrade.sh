#!/usr/bin/env bash
# A later release's package upgrades an earlier one's, as an OS image built with the later
# one would: apt-get installs the earlier package, then the later one over it, which dpkg
# takes as an upgrade (its version is greater), leaving exactly the later package's files with
# the later release's intro; then the purge leaves nothing of either.
# Usage: upgrade.sh EARLIER.deb LATER.deb   (as root)
set -euo pipefail
earlier=$(realpath "$1")
later=$(realpath "$2")

source "$(dirname "${BASH_SOURCE[0]}")/install_common.sh"
installed_version() { dpkg-query -W -f='${Version}' intro; }

from=$(dpkg-deb -f "$earlier" Version)
to=$(dpkg-deb -f "$later" Version)
dpkg --compare-versions "$to" gt "$from" || fail "$to is no later version than $from"

trap 'apt-get purge -y -qq intro >/dev/null 2>&1' EXIT
apt_get install --no-remove "$earlier"
[ "$(installed_version)" = "$from" ] || fail "installing $earlier gave version $(installed_version)"

apt_get install --no-remove "$later"
[ "$(installed_version)" = "$to" ] || fail "installing $later over $from gave $(installed_version)"
[ "$(dpkg-query -L intro | while read -r path; do [ -d "$path" ] || echo "$path"; done | sort)" = \
    "$(files_of "$later")" ] || fail "after the upgrade dpkg lists other files than $later holds"
cmp -s /usr/games/intro <(dpkg-deb --fsys-tarfile "$later" | tar -xO ./usr/games/intro) ||
    fail "/usr/games/intro is not the later release's"
echo "ok: $to installed over $from as an upgrade, with the later release's intro"

apt_get purge intro
trap - EXIT
! dpkg-query -W -f='${Status}' intro 2>/dev/null | grep -q 'installed' ||
    fail "intro is still installed after the purge"
left=$(while read -r path; do [ ! -e "$path" ] || echo "$path"; done < <(
    files_of "$earlier"
    files_of "$later"
))
[ -z "$left" ] || fail "the purge left files behind:"$'\n'"$left"
echo "ok: purged; nothing of either release is left"
