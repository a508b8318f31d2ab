# The fuzzer's findings stay tests; its seed corpus is what write-fixtures writes.
intro_add_test(fuzz_regression_test LABEL engine ${CMAKE_CURRENT_LIST_DIR}/regression_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/exercise.cpp)
target_compile_definitions(fuzz_regression_test PRIVATE
    INTRO_FUZZ_REGRESSIONS="${CMAKE_CURRENT_LIST_DIR}/regressions")
