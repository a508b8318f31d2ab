# The fuzzer's findings stay tests; its seed corpus is what write-fixtures writes.
intro_add_test(fuzz_regression_test LABEL engine ${CMAKE_CURRENT_LIST_DIR}/regression_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/exercise.cpp)
target_compile_definitions(fuzz_regression_test PRIVATE
    INTRO_FUZZ_REGRESSIONS="${CMAKE_CURRENT_LIST_DIR}/regressions")

# The libFuzzer target, in a build of its own with clang and -DINTRO_FUZZ=ON (the preset
# "fuzz"), and its run of two minutes (FUZZ_SECONDS), labelled "fuzz"; findings are left at
# the top of the build tree.
if(INTRO_FUZZ)
    add_executable(fuzz-module ${CMAKE_CURRENT_LIST_DIR}/fuzz_module.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/exercise.cpp)
    target_link_libraries(fuzz-module PRIVATE intro_engine)
    target_link_options(fuzz-module PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_module
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fuzz.sh $<TARGET_FILE:fuzz-module>
                     $<TARGET_FILE:write-fixtures> ${CMAKE_BINARY_DIR})
    set_tests_properties(fuzz_module PROPERTIES LABELS fuzz TIMEOUT 900)
    intro_tests_need(fuzz fuzz-module write-fixtures)
endif()
