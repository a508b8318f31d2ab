# The output-file library the tools write through: names, commits, the sweep of hidden files
# whose writers are gone, and outputs that are inputs.
intro_add_test(intro_output_file_test ${CMAKE_CURRENT_LIST_DIR}/output_file_test.cpp)
target_link_libraries(intro_output_file_test PRIVATE intro_output_file)
