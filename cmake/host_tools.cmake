# A cross build (AArch64, WebAssembly) runs programs built for the machine it builds on:
# make-release makes the release's constants, and the tests compare the cross-built engine and
# programs with the host's intro-render, write-fixtures, intro-headless-check and intro-capture.
# It takes them from INTRO_HOST_BIN_DIR, or else builds them itself in a native tree of its own,
# host/ in its build tree, as part of every build. INTRO_HOST_TOOLS_DIR is where they are, and
# the target intro_host_tools makes them. For the tests, the native tree also renders the parity
# check's reference once, in parity-reference/ beside its bin folder (tests/parity/).
set(INTRO_HOST_BIN_DIR "" CACHE PATH "For a cross build: the bin folder of a native build of this \
tree that holds make-release (and, for the tests, intro-render, write-fixtures, \
intro-headless-check and intro-capture). Empty: the cross build makes them in host/ of its tree")

if(NOT CMAKE_CROSSCOMPILING)
    return()
endif()

if(INTRO_HOST_BIN_DIR)
    set(INTRO_HOST_TOOLS_DIR ${INTRO_HOST_BIN_DIR})
    add_custom_target(intro_host_tools)
    return()
endif()

set(host ${CMAKE_BINARY_DIR}/host)
set(INTRO_HOST_TOOLS_DIR ${host}/bin)
set(tools make-release)
if(INTRO_TESTS)
    list(APPEND tools intro-render write-fixtures intro-headless-check)
    if(INTRO_CAPTURE)
        list(APPEND tools intro-capture)
    endif()
endif()
set(programs ${tools})
list(TRANSFORM programs PREPEND ${INTRO_HOST_TOOLS_DIR}/)
if(INTRO_TESTS)
    list(APPEND tools intro_parity_reference)
endif()

# The host's compilers and libraries, found afresh: nothing of the cross toolchain is passed on.
# The programs alone need no window or sound library.
include(ExternalProject)
ExternalProject_Add(intro_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host}
    PREFIX ${CMAKE_BINARY_DIR}/host-steps
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DINTRO_PROGRAM=OFF -DINTRO_TESTS=${INTRO_TESTS}
               -DINTRO_BENCH=OFF -DINTRO_FUZZ=OFF -DINTRO_SANITIZE= -DINTRO_WERROR=${INTRO_WERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${tools}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${programs}
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)
