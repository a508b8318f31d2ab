# Decides which optional parts can be built with what this machine has. A part that cannot
# is switched off for this configure (the cache keeps the request) and named in INTRO_SKIPPED.

# The picture (scene/) and intro-capture need OpenGL with GLU, and the capture EGL; the intro
# program needs them too, and asks for them itself.
find_package(OpenGL QUIET COMPONENTS OpenGL EGL)
set(INTRO_PICTURE OFF)
set(INTRO_CAPTURE OFF)
if(EMSCRIPTEN)
    set(INTRO_PICTURE ON) # drawn through the page's own GL layer
elseif(NOT OpenGL_OpenGL_FOUND OR NOT OPENGL_GLU_FOUND)
    if(INTRO_PROGRAM)
        message(FATAL_ERROR "The intro needs OpenGL and GLU (libgl-dev, libglu1-mesa-dev)")
    endif()
    list(APPEND INTRO_SKIPPED "the picture and intro-capture (OpenGL or GLU not found)")
elseif(NOT OpenGL_EGL_FOUND)
    set(INTRO_PICTURE ON)
    list(APPEND INTRO_SKIPPED "intro-capture (EGL not found)")
else()
    set(INTRO_PICTURE ON)
    set(INTRO_CAPTURE ON)
endif()

if(INTRO_BENCH)
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
        set(INTRO_BENCH OFF)
        list(APPEND INTRO_SKIPPED "benchmarks (Google Benchmark not found)")
    endif()
endif()

# The fuzzer needs clang's -fsanitize=fuzzer and the libFuzzer runtime that comes with it; it
# is built with the tests, beside its findings.
if(INTRO_FUZZ)
    if(NOT INTRO_TESTS OR EMSCRIPTEN)
        set(INTRO_FUZZ OFF)
        list(APPEND INTRO_SKIPPED "the fuzzer (it is built with the native build's tests)")
    elseif(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set(INTRO_FUZZ OFF)
        list(APPEND INTRO_SKIPPED "the fuzzer (it needs clang, the compiler is ${CMAKE_CXX_COMPILER_ID})")
    else()
        include(CheckCXXSourceCompiles)
        set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
        set(CMAKE_REQUIRED_QUIET ON)
        check_cxx_source_compiles([[
            #include <cstddef>
            #include <cstdint>
            extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
        ]] INTRO_HAVE_LIBFUZZER)
        unset(CMAKE_REQUIRED_FLAGS)
        unset(CMAKE_REQUIRED_QUIET)
        if(NOT INTRO_HAVE_LIBFUZZER)
            unset(INTRO_HAVE_LIBFUZZER CACHE) # looked for again once the runtime is installed
            set(INTRO_FUZZ OFF)
            list(APPEND INTRO_SKIPPED "the fuzzer (clang's libFuzzer runtime not found)")
        endif()
    endif()
endif()
# What was built, for the scripts that read the cache: the cache's INTRO_FUZZ keeps the request.
set(INTRO_FUZZ_BUILT ${INTRO_FUZZ} CACHE INTERNAL "Whether the fuzzer target is configured")
