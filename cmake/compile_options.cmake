# Warnings everywhere (errors only when asked for: a compiler's new warning must never break a
# user's or packager's build), and float code that gives the same bits on every target: no
# fused multiply-add and no fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(INTRO_WERROR)
    add_compile_options(-Werror)
endif()

# Line tables alone (-g1) still name the file and line in a sanitizer's report and in a
# backtrace, and compile in about two thirds of the time that full debug information takes:
# the test command's trees are built so. To see a test's variables in a debugger, configure
# its tree again with -DINTRO_LINE_TABLES_ONLY=OFF.
option(INTRO_LINE_TABLES_ONLY "Give the debug information of line tables alone" OFF)
if(INTRO_LINE_TABLES_ONLY)
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endif()

if(INTRO_SANITIZE)
    add_compile_options(-fsanitize=${INTRO_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${INTRO_SANITIZE})
endif()

# Coverage for the fuzzer everywhere; only the fuzz target links libFuzzer's main.
if(INTRO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A build whose files must be the same bytes wherever it is made (the packages') names neither
# the source tree's folder nor its own in what it compiles. Given here rather than in the
# compiler flags, whose words a path holding a space would split.
option(INTRO_MAP_BUILD_PATHS "Map the source and build trees' paths away in what is compiled" OFF)
if(INTRO_MAP_BUILD_PATHS)
    add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
endif()

# WebAssembly's 128-bit vectors, for the build that tests the engine as the audio worklet runs it.
if(EMSCRIPTEN AND INTRO_WASM_SIMD128)
    add_compile_options(-msimd128)
endif()

# intro_node_program(TARGET): in a WebAssembly build, makes the command-line program TARGET one
# that node runs like a native one: with the host's files, its exit status and as much memory
# as it asks for. The tests run it so, as CMAKE_CROSSCOMPILING_EMULATOR.
function(intro_node_program target)
    if(EMSCRIPTEN)
        target_link_options(${target} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
                            -sWASM_ASYNC_COMPILATION=0)
    endif()
endfunction()
