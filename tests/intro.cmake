# Tests of the intro program: unit tests of the picture with a real GL context under a private
# X server, and the headless end-to-end tests of the whole program.
if(NOT TARGET intro)
    return()
endif()

set(headless ${CMAKE_CURRENT_SOURCE_DIR}/headless)

# The intro as built, but with module data that the loader refuses.
add_executable(intro-refused-module ${PROJECT_SOURCE_DIR}/app/main.cpp ${headless}/refused_module.cpp)
target_link_libraries(intro-refused-module PRIVATE intro_shell)

add_test(NAME intro_exit_status
         COMMAND bash ${headless}/exit_status.sh $<TARGET_FILE:intro> $<TARGET_FILE:intro-refused-module>)

intro_add_test(intro_layout_test intro_layout_test.cpp)
target_link_libraries(intro_layout_test PRIVATE intro_shell)

# Drawing tests open a window on an X server of their own.
intro_add_test(intro_drawing_test intro_drawing_test.cpp intro_gl_context.cpp)
target_link_libraries(intro_drawing_test PRIVATE intro_shell)
