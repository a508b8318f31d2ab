# Cross-builds the tree for 64-bit ARM Linux on a Debian amd64 host, with the arm64 libraries
# installed side by side (multiarch) and qemu-user running what was built.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Programs come from the host; libraries, headers and CMake packages only from the target's
# roots. "/" is a root too, because multiarch puts the arm64 files under /usr/lib/aarch64-linux-gnu
# and architecture-independent headers (stb) under /usr/include.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the target's .pc files only: the amd64 ones would link amd64 libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# ctest and test discovery run the target's executables through the user-mode emulator. No -L
# prefix: libc6:arm64 provides the dynamic loader, and the cross toolchain's one would hang
# programs that link GLFW and libpulse.
find_program(INTRO_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${INTRO_QEMU_AARCH64})
