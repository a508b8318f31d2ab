# Tests of the playback engine, grouped by mechanism.
intro_add_test(player_tests LABEL engine
    ${CMAKE_CURRENT_LIST_DIR}/player_timing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_notes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_operations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_effects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_envelopes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_render.cpp)
# The built-in module is one of the songs the block renderer is checked on.
target_link_libraries(player_tests PRIVATE intro_assets)
