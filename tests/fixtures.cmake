# The writer of the modules that the parity check and the fuzzer start from.
add_executable(write-fixtures ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/write_fixtures.cpp)
target_link_libraries(write-fixtures PRIVATE intro_test_support)
