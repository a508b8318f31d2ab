# Faults from outside: intro-render on bad files, and the intro when its surroundings fail.

# The generated set of bad module files, the tool run on each of them, and a writer of the
# set for trying the tool by hand.
set(bad_files ${CMAKE_CURRENT_SOURCE_DIR}/bad_files)
add_library(intro_bad_files STATIC ${bad_files}/bad_files.cpp)
target_link_libraries(intro_bad_files PUBLIC intro_test_support)
add_executable(write-bad-files ${bad_files}/write_bad_files.cpp)
target_link_libraries(write-bad-files PRIVATE intro_bad_files)
intro_add_test(render_tool_bad_files_test ${bad_files}/render_tool_bad_files_test.cpp)
target_link_libraries(render_tool_bad_files_test PRIVATE intro_bad_files)
target_compile_definitions(render_tool_bad_files_test PRIVATE INTRO_RENDER_PATH="$<TARGET_FILE:intro-render>")
add_dependencies(render_tool_bad_files_test intro-render)

# The intro when the sound server is missing, refusing, killed or stopped, and when the X
# server goes away. Those with an audio thread at work are labelled "threads", so that the
# ThreadSanitizer build runs them too.
if(NOT TARGET intro)
    return()
endif()

set(headless ${CMAKE_CURRENT_SOURCE_DIR}/headless)

# The intro as built, but its uncork never reaches the sound server.
add_executable(intro-cork-held ${PROJECT_SOURCE_DIR}/app/main.cpp
               ${PROJECT_SOURCE_DIR}/app/module_data.cpp ${headless}/fault_cork_held.cpp)
target_link_libraries(intro-cork-held PRIVATE intro_shell intro_release)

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
