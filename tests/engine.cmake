# Tests of the playback engine, grouped by mechanism.
intro_add_test(player_tests LABEL engine
    ${CMAKE_CURRENT_LIST_DIR}/player_timing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_notes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_operations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_effects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_envelopes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_render.cpp)
