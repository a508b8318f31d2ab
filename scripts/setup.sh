# Shared by the scripts: the Debian packages they need, the number of jobs, and the browser
# tests' npm packages.

# ensure_packages LIST...: makes sure the Debian packages listed in the given files are
# installed, installing them when run as root.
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
            ensure_packages "$@" scripts/packages/aarch64.txt
            exit 1
        fi
        echo "Adding the arm64 architecture" >&2
        dpkg --add-architecture arm64
    fi
    ensure_packages "$@" scripts/packages/aarch64.txt
}

# job_count: how many jobs a build or test run takes: CMAKE_BUILD_PARALLEL_LEVEL where the
# caller sets it (as CMake's own builds take it), otherwise one a processor.
job_count() { echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"; }

# install_web_test_packages: the browser tests' npm packages, from their lock file. Debian's
# npm is a package of its own; other builds of node bring it along. puppeteer-core drives the
# browsers Debian installed; it never downloads one. npm's cache and logs go to a short folder
# of their own, removed after, not into the home of whoever runs this.
install_web_test_packages() {
    command -v npm >/dev/null || ensure_packages <(echo npm)
    local cache
    cache=$(mktemp -d /tmp/intro-npm.XXXXXX)
    (cd tests/web && npm_config_cache=$cache npm_config_update_notifier=false \
        PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) || {
        rm -rf "$cache"
        return 1
    }
    rm -rf "$cache"
}

# The build trees, their options and their tests are CMake's presets (CMakePresets.json;
# `cmake --list-presets` names them): `cmake --preset NAME` configures build/NAME,
# `cmake --build --preset NAME` builds what its tests need, `ctest --preset NAME` runs them.
