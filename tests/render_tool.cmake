# intro-render end to end: the test runs the built tool on modules it writes itself.
intro_add_test(render_tool_test
    ${CMAKE_CURRENT_LIST_DIR}/render_tool_test.cpp
    ${PROJECT_SOURCE_DIR}/tools/intro_render/crc32.cpp)
target_include_directories(render_tool_test PRIVATE ${PROJECT_SOURCE_DIR}/tools/intro_render)
target_link_libraries(render_tool_test PRIVATE intro_assets intro_version)
target_compile_definitions(render_tool_test PRIVATE INTRO_RENDER_PATH="$<TARGET_FILE:intro-render>")
add_dependencies(render_tool_test intro-render)
