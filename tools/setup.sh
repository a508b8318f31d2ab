# Shared by the run and test scripts: make sure the Debian packages listed in the
# given files are installed, installing them when run as root.
ensure_packages() {
    local wanted missing=()
    wanted=$(cat "$@" | sed -e 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d')
    for package in $wanted; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Some packages are missing. Install them with:" >&2
        echo "sudo apt-get install -y --no-install-recommends ${missing[*]}"
        exit 1
    fi
    echo "Installing ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# ensure_packages with the AArch64 cross toolchain, the arm64 libraries and qemu-user on top:
# the :arm64 packages need the arm64 architecture added to dpkg first.
ensure_arm64_packages() {
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "The arm64 architecture is not set up. Add it with:" >&2
            echo "sudo dpkg --add-architecture arm64 && sudo apt-get update"
            ensure_packages "$@" tools/packages-aarch64.txt
            exit 1
        fi
        echo "Adding the arm64 architecture" >&2
        dpkg --add-architecture arm64
    fi
    ensure_packages "$@" tools/packages-aarch64.txt
}

jobs() { nproc 2>/dev/null || echo 2; }
