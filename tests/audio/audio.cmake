# The sound stream against a sound server the test starts, without any, and against one
# that never answers.
if(NOT TARGET intro_audio)
    return()
endif()
# The stream plays the release's music, so its tests are the release's too.
intro_add_test(audio_sound_stream_test LABEL "threads;release"
               ${CMAKE_CURRENT_LIST_DIR}/sound_stream_test.cpp)
target_link_libraries(audio_sound_stream_test PRIVATE intro_audio intro_release)
intro_add_test(audio_no_sound_server_test LABEL threads
               ${CMAKE_CURRENT_LIST_DIR}/no_sound_server_test.cpp)
target_link_libraries(audio_no_sound_server_test PRIVATE intro_audio)
intro_add_test(audio_silent_server_test LABEL threads ${CMAKE_CURRENT_LIST_DIR}/silent_server_test.cpp)
target_link_libraries(audio_silent_server_test PRIVATE intro_audio)
