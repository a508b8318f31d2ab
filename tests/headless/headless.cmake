# The whole intro under a private X server and sound server: its pictures, its sound, its
# window and exit status, and what it does when its surroundings fail.
set(headless ${CMAKE_CURRENT_LIST_DIR})

# Checks of screenshots and recordings, for these tests and those of intro-capture.
add_executable(intro-headless-check ${headless}/check.cpp)
target_link_libraries(intro-headless-check PRIVATE intro_release intro_timeline intro_stb_image)

if(NOT TARGET intro)
    return()
endif()

# The intro as built, but playing module data that the loader refuses.
intro_live_program(intro-refused-module ${headless}/refused_module.cpp)
# The intro as built, but its uncork never reaches the sound server.
intro_live_program(intro-cork-held ${PROJECT_SOURCE_DIR}/app/main.cpp ${headless}/fault_cork_held.cpp)
# A sound server that takes every connection and never answers.
add_executable(intro-silent-server ${headless}/silent_server.cpp)
# The intro as built, but telling at exit how many frames it showed.
intro_live_program(intro-swap-count ${PROJECT_SOURCE_DIR}/app/main.cpp ${headless}/swap_count.cpp)
target_link_libraries(intro-swap-count PRIVATE ${CMAKE_DL_LIBS})

set(intro $<TARGET_FILE:intro>)
set(check $<TARGET_FILE:intro-headless-check>)
set(font ${PROJECT_SOURCE_DIR}/assets/font.bmp)

intro_release_test(NAME intro_exit_status
         COMMAND bash ${headless}/exit_status.sh ${intro} $<TARGET_FILE:intro-refused-module>)
intro_release_test(NAME intro_window_1920x1080
         COMMAND bash ${headless}/window.sh ${intro} ${check} 1920x1080 "448 156")
intro_release_test(NAME intro_window_800x600
         COMMAND bash ${headless}/window.sh ${intro} ${check} 800x600 "-112 -84")
intro_release_test(NAME intro_pictures COMMAND bash ${headless}/pictures.sh ${intro} ${check} ${font})
add_test(NAME intro_frames_paced COMMAND bash ${headless}/frames_paced.sh $<TARGET_FILE:intro-swap-count>)
intro_release_test(NAME intro_no_sound COMMAND bash ${headless}/no_sound.sh ${intro} ${check} ${font})
intro_release_test(NAME intro_server_killed COMMAND bash ${headless}/server_killed.sh ${intro} ${check} ${font})
intro_release_test(NAME intro_sound
         COMMAND bash ${headless}/sound.sh ${intro} $<TARGET_FILE:intro-render> ${check})
# Every sample must arrive in time: a machine saturated by other work can starve the sound
# server or the audio thread for a moment, which the recording would show as a gap. Tests
# labelled "realtime" run in a stage of their own, beside each other only (scripts/test.sh).
set_tests_properties(intro_sound PROPERTIES LABELS realtime PROCESSORS 2)

# The intro when the sound server is missing, refusing, killed, silent or stopped, and when
# the X server goes away. Those with an audio thread at work (every sound case: without a server it
# keeps trying to reach one) are labelled "threads", so that the ThreadSanitizer build runs
# them too.
foreach(case missing stale-socket auth-refused killed-corked never-answers stopped-at-start
             stopped-playing)
    add_test(NAME intro_fault_sound_${case}
             COMMAND bash ${headless}/fault_sound_server.sh ${case} ${intro}
                     $<TARGET_FILE:intro-cork-held> ${check} $<TARGET_FILE:intro-silent-server>)
    set_tests_properties(intro_fault_sound_${case} PROPERTIES LABELS threads)
endforeach()
add_test(NAME intro_fault_x_server_crash COMMAND bash ${headless}/fault_x_server_gone.sh ${intro} KILL sound)
add_test(NAME intro_fault_x_server_shutdown COMMAND bash ${headless}/fault_x_server_gone.sh ${intro} TERM)
set_tests_properties(intro_fault_x_server_crash PROPERTIES LABELS threads)
intro_tests_need(threads intro intro-cork-held intro-silent-server intro-headless-check intro-render)

# The music comes back after the sound server returns or first appears, and after the intro
# was stopped and continued, on both kinds of server. Each case compares a recording with
# intro-render sample for sample, so none may be starved by other tests. The client's side
# is the same on either server, so the ThreadSanitizer build runs the PulseAudio cases.
# PulseAudio alone ends a stream whose sinks are all removed; PipeWire moves it to a stand-in.
foreach(test pulseaudio_restarted pulseaudio_sinks-removed pulseaudio_late pulseaudio_stopped
             pipewire_restarted pipewire_late pipewire_stopped)
    string(REPLACE "_" ";" arguments ${test})
    add_test(NAME intro_sound_back_${test}
             COMMAND bash ${headless}/sound_back.sh ${arguments} ${intro} $<TARGET_FILE:intro-render>
                     ${check})
    set_tests_properties(intro_sound_back_${test} PROPERTIES LABELS realtime PROCESSORS 2)
    if(test MATCHES "^pulseaudio")
        set_property(TEST intro_sound_back_${test} APPEND PROPERTY LABELS threads)
    endif()
endforeach()
