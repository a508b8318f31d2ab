# intro-render end to end: the test runs the built tool on modules it writes itself, and on the
# generated set of bad module files; a writer of that set is there for trying the tool by hand.
intro_add_test(intro_render_tool_test LABEL release
    ${CMAKE_CURRENT_LIST_DIR}/render_tool_test.cpp
    ${PROJECT_SOURCE_DIR}/tools/intro_render/crc32.cpp)
target_include_directories(intro_render_tool_test PRIVATE ${PROJECT_SOURCE_DIR}/tools/intro_render)
target_link_libraries(intro_render_tool_test PRIVATE intro_release intro_version)
target_compile_definitions(intro_render_tool_test PRIVATE INTRO_RENDER_PATH="$<TARGET_FILE:intro-render>")
add_dependencies(intro_render_tool_test intro-render)

# Its outputs: never its inputs, and whole or not at all, whatever ends the render.
intro_add_test(intro_render_outputs_test ${CMAKE_CURRENT_LIST_DIR}/render_outputs_test.cpp)
target_compile_definitions(intro_render_outputs_test PRIVATE INTRO_RENDER_PATH="$<TARGET_FILE:intro-render>")
add_dependencies(intro_render_outputs_test intro-render)

set(bad_files ${CMAKE_CURRENT_LIST_DIR}/bad_files)
add_library(intro_bad_files STATIC ${bad_files}/bad_files.cpp)
target_link_libraries(intro_bad_files PUBLIC intro_test_support)
add_executable(write-bad-files ${bad_files}/write_bad_files.cpp)
target_link_libraries(write-bad-files PRIVATE intro_bad_files intro_output_file)
intro_add_test(intro_render_bad_files_test ${bad_files}/render_tool_bad_files_test.cpp)
target_link_libraries(intro_render_bad_files_test PRIVATE intro_bad_files)
target_compile_definitions(intro_render_bad_files_test PRIVATE INTRO_RENDER_PATH="$<TARGET_FILE:intro-render>")
add_dependencies(intro_render_bad_files_test intro-render)
