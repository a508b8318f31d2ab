# The intro when its surroundings fail: the sound server missing, refusing, killed or
# stopped, and the X server going away. Those with an audio thread at work are labelled
# "threads", so that the ThreadSanitizer build runs them too.
if(NOT TARGET intro)
    return()
endif()

set(headless ${CMAKE_CURRENT_SOURCE_DIR}/headless)

# The intro as built, but its uncork never reaches the sound server.
add_executable(intro-cork-held ${PROJECT_SOURCE_DIR}/app/main.cpp
               ${PROJECT_SOURCE_DIR}/app/module_data.cpp ${headless}/fault_cork_held.cpp)
target_link_libraries(intro-cork-held PRIVATE intro_shell intro_assets)

set(intro $<TARGET_FILE:intro>)
set(check $<TARGET_FILE:intro-headless-check>)
foreach(case missing stale-socket auth-refused killed-corked stopped-at-start stopped-playing)
    add_test(NAME intro_fault_sound_${case}
             COMMAND bash ${headless}/fault_sound_server.sh ${case} ${intro}
                     $<TARGET_FILE:intro-cork-held> ${check})
endforeach()
add_test(NAME intro_fault_x_server_crash COMMAND bash ${headless}/fault_x_server_gone.sh ${intro} KILL sound)
add_test(NAME intro_fault_x_server_shutdown COMMAND bash ${headless}/fault_x_server_gone.sh ${intro} TERM)
set_tests_properties(intro_fault_sound_killed-corked intro_fault_sound_stopped-playing
                     intro_fault_x_server_crash PROPERTIES LABELS threads)
