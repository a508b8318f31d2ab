# Tests of the playback engine, grouped by mechanism.
intro_add_test(player_test LABEL engine
    ${CMAKE_CURRENT_LIST_DIR}/timing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/operations_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/envelopes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mixer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp)
# The built-in module is one of the songs the block renderer is checked on.
target_link_libraries(player_test PRIVATE intro_assets)
