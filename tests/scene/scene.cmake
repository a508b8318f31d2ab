# The picture's unit tests drive it themselves through the test driver: they set the frame
# clock, and no music plays. The drawing tests open a window on an X server of their own.
if(NOT TARGET intro_scene)
    return()
endif()
set(scene_driver ${CMAKE_CURRENT_SOURCE_DIR}/support/scene_driver.cpp)

intro_add_test(scene_layout_test LABEL release ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
               ${scene_driver})
target_link_libraries(scene_layout_test PRIVATE intro_scene intro_release intro_assets)

intro_add_test(scene_schedule_test ${CMAKE_CURRENT_LIST_DIR}/schedule_test.cpp ${scene_driver})
target_link_libraries(scene_schedule_test PRIVATE intro_scene intro_release intro_timeline)

if(TARGET intro)
    intro_add_test(scene_drawing_test ${CMAKE_CURRENT_LIST_DIR}/drawing_test.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/support/gl_context.cpp ${scene_driver})
    target_link_libraries(scene_drawing_test PRIVATE intro_scene intro_release glfw)
endif()

# Each driver defines the whole seam, so a program with two of them does not link.
if(NOT TARGET intro-capture)
    return()
endif()
add_executable(two-drivers EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/two_drivers.cpp
               ${scene_driver} ${PROJECT_SOURCE_DIR}/tools/intro_capture/offline.cpp)
target_include_directories(two-drivers PRIVATE ${PROJECT_SOURCE_DIR}/tools/intro_capture)
target_link_libraries(two-drivers PRIVATE intro_scene intro_release)
add_test(NAME scene_two_drivers_do_not_link
    COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target two-drivers)
set_tests_properties(scene_two_drivers_do_not_link PROPERTIES
    PASS_REGULAR_EXPRESSION "multiple definition of `driver_time\\(\\)'")
