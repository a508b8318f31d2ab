# Decides which optional parts can be built with what this machine has. A part that cannot
# is switched off for this configure (the cache keeps the request) and named in INTRO_SKIPPED.

if(INTRO_BENCH)
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
        set(INTRO_BENCH OFF)
        list(APPEND INTRO_SKIPPED "benchmarks (Google Benchmark not found)")
    endif()
endif()

# The fuzzer needs clang's -fsanitize=fuzzer and the libFuzzer runtime that comes with it.
if(INTRO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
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
