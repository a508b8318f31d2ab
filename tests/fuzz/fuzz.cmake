# The fuzzer's findings stay tests; its seed corpus is what write-fixtures writes.
intro_add_test(fuzz_regression_test LABEL engine ${CMAKE_CURRENT_LIST_DIR}/regression_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/exercise.cpp)
target_compile_definitions(fuzz_regression_test PRIVATE
    INTRO_FUZZ_REGRESSIONS="${CMAKE_CURRENT_LIST_DIR}/regressions")

# The libFuzzer target, in a build of its own with clang and -DINTRO_FUZZ=ON (scripts/fuzz.sh).
if(INTRO_FUZZ)
    add_executable(fuzz-module ${CMAKE_CURRENT_LIST_DIR}/fuzz_module.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/exercise.cpp)
    target_link_libraries(fuzz-module PRIVATE intro_engine)
    target_link_options(fuzz-module PRIVATE -fsanitize=fuzzer)
endif()
