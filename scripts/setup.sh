# Shared by the run and test scripts: the Debian packages they need and the build trees they
# configure.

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

# configure DIR [-DOPTION=VALUE...]: configures the build tree DIR with every option of the
# project set, to the test command's values unless given otherwise, so that a tree configured
# before by another script or by hand ends up with exactly what the caller needs.
configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINTRO_PROGRAM=ON -DINTRO_TESTS=ON \
        -DINTRO_BENCH=ON -DINTRO_FUZZ=OFF -DINTRO_SANITIZE= -DINTRO_WERROR=ON \
        -DINTRO_RELEASE_FILE="$PWD/assets/release.txt" "$@" >/dev/null
}

# configure_cross DIR [-DOPTION=VALUE...]: configure for AArch64 with the project's toolchain
# file. A tree's compilers are fixed when it is first configured, so a tree that the cache
# shows was configured without that toolchain is configured afresh instead of building x86-64.
AARCH64_TOOLCHAIN=cmake/aarch64-linux-gnu.cmake
configure_cross() {
    local dir=$1 fresh=()
    shift
    grep -qx "CMAKE_TOOLCHAIN_FILE:[A-Z]*=\(.*/\)\?$AARCH64_TOOLCHAIN" "$dir/CMakeCache.txt" 2>/dev/null ||
        fresh=(--fresh)
    configure "$dir" "${fresh[@]}" -DCMAKE_TOOLCHAIN_FILE="$AARCH64_TOOLCHAIN" "$@"
}

# configure_wasm DIR [-DOPTION=VALUE...]: configure for WebAssembly with Debian's Emscripten,
# afresh where the tree was configured for another target, as configure_cross does; and set
# the environment its builds need for the rest of the script: Emscripten's JavaScript optimiser
# needs Debian's node modules, which node 20 does not search itself.
EMSCRIPTEN_TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
configure_wasm() {
    local dir=$1 fresh=()
    shift
    export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
    cache_says "$dir" "CMAKE_TOOLCHAIN_FILE:FILEPATH=$EMSCRIPTEN_TOOLCHAIN" ||
        cache_says "$dir" "CMAKE_TOOLCHAIN_FILE:UNINITIALIZED=$EMSCRIPTEN_TOOLCHAIN" || fresh=(--fresh)
    configure "$dir" "${fresh[@]}" -DCMAKE_TOOLCHAIN_FILE="$EMSCRIPTEN_TOOLCHAIN" \
        -DINTRO_WASM_SIMD128=OFF "$@"
}

# cache_says DIR ENTRY: whether the build tree DIR's cache holds the line ENTRY
# (NAME:TYPE=VALUE), as the configure left it.
cache_says() {
    grep -qx "$2" "$1/CMakeCache.txt" 2>/dev/null
}

# The test command's own x86-64 build: every test, and the host side of the fuzzer's seeds and
# of the AArch64 comparison. scripts/run.sh builds into build/release instead.
TEST_BUILD=build/test
