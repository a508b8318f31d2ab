# The fuzzer's findings stay tests; its seed corpus is what write-fixtures writes.
intro_add_test(fuzz_regression_test LABEL engine fuzz/regression_test.cpp fuzz/exercise.cpp)
target_compile_definitions(fuzz_regression_test PRIVATE
    INTRO_FUZZ_REGRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions")
