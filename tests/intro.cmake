# Tests of the intro program: unit tests of the picture with a real GL context under a private
# X server, and the headless end-to-end tests of the whole program.
if(NOT TARGET intro)
    return()
endif()

set(headless ${CMAKE_CURRENT_SOURCE_DIR}/headless)

# The intro as built, but with module data that the loader refuses.
add_executable(intro-refused-module ${PROJECT_SOURCE_DIR}/app/main.cpp ${headless}/refused_module.cpp)
target_link_libraries(intro-refused-module PRIVATE intro_shell intro_release)

# Checks of screenshots and recordings.
add_executable(intro-headless-check ${headless}/check.cpp ${headless}/stb_image.cpp)
target_link_libraries(intro-headless-check PRIVATE intro_release)
set_source_files_properties(${headless}/stb_image.cpp PROPERTIES COMPILE_OPTIONS "-w")

add_test(NAME intro_exit_status
         COMMAND bash ${headless}/exit_status.sh $<TARGET_FILE:intro> $<TARGET_FILE:intro-refused-module>)

# The picture's unit tests drive it themselves: they set the frame clock, and no music plays.
intro_add_test(intro_layout_test intro_layout_test.cpp scene_test_driver.cpp)
target_link_libraries(intro_layout_test PRIVATE intro_scene intro_shell intro_release)

# Drawing tests open a window on an X server of their own.
intro_add_test(intro_drawing_test intro_drawing_test.cpp intro_gl_context.cpp scene_test_driver.cpp)
target_link_libraries(intro_drawing_test PRIVATE intro_scene glfw intro_release)

set(font ${PROJECT_SOURCE_DIR}/assets/font.bmp)
set(logo ${PROJECT_SOURCE_DIR}/assets/logo.bmp)
set(check $<TARGET_FILE:intro-headless-check>)
add_test(NAME intro_window_1920x1080 COMMAND bash ${headless}/window.sh $<TARGET_FILE:intro> 1920x1080 "448 156")
add_test(NAME intro_window_800x600 COMMAND bash ${headless}/window.sh $<TARGET_FILE:intro> 800x600 "-112 -84")
add_test(NAME intro_pictures COMMAND bash ${headless}/pictures.sh $<TARGET_FILE:intro> ${check} ${font} ${logo})
add_test(NAME intro_no_sound COMMAND bash ${headless}/no_sound.sh $<TARGET_FILE:intro> ${check} ${font})
add_test(NAME intro_server_killed COMMAND bash ${headless}/server_killed.sh $<TARGET_FILE:intro> ${check} ${font})
if(TARGET intro-render)
    add_test(NAME intro_sound COMMAND bash ${headless}/sound.sh $<TARGET_FILE:intro> $<TARGET_FILE:intro-render> ${check})
    # Every sample must arrive in time: a machine saturated by the other tests can starve the
    # sound server or the audio thread for a moment, which the recording would show as a gap.
    set_tests_properties(intro_sound PROPERTIES RUN_SERIAL TRUE)
endif()

# The sound stream against a sound server the test starts, and without any.
intro_add_test(intro_sound_stream_test LABEL threads intro_sound_stream_test.cpp)
target_link_libraries(intro_sound_stream_test PRIVATE intro_audio intro_assets)
intro_add_test(intro_no_sound_server_test LABEL threads intro_no_sound_server_test.cpp)
target_link_libraries(intro_no_sound_server_test PRIVATE intro_audio)
