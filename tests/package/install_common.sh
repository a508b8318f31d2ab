# Sourced by the scripts that install the package on this machine for real: how they fail,
# the state they start from and how they call apt-get.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Installing needs root and a machine without the intro installed, so that the purge at the
# end takes nothing away that was there before.
[ "$(id -u)" -eq 0 ] || fail "installing a package needs root"
if dpkg-query -W -f='${Status}' intro 2>/dev/null | grep -q 'installed'; then
    fail "the package intro is already installed here; purge it first (apt-get purge intro)"
fi

# apt_get ARGUMENTS...: apt-get, quiet and unattended, waiting for another's lock; what it
# said is shown only when it fails.
apt_get() {
    local said
    said=$(DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" 2>&1) ||
        fail "apt-get $*:"$'\n'"$said"
}

# files_of DEB: the paths of the files (not folders) the package holds, sorted.
files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' | sort; }
