# The fuzzer's findings stay tests; its seed corpus comes from the module writer.
intro_add_test(fuzz_regression_test LABEL engine fuzz/regression_test.cpp fuzz/exercise.cpp)
target_compile_definitions(fuzz_regression_test PRIVATE
    INTRO_FUZZ_REGRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions")

add_executable(write-fuzz-corpus fuzz/write_corpus.cpp)
target_link_libraries(write-fuzz-corpus PRIVATE intro_test_support)
