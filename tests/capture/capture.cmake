# Tests of intro-capture: the videos and stills it makes with no display and no sound server,
# checked with ffmpeg's own tools and the screenshot checks of the headless tests.
if(NOT TARGET intro-capture)
    return()
endif()

set(capture_tests ${CMAKE_CURRENT_LIST_DIR})
set(capture $<TARGET_FILE:intro-capture>)
set(check $<TARGET_FILE:intro-headless-check>)

# intro-capture as built, but with font data that the image loader refuses.
add_executable(intro-capture-no-font ${PROJECT_SOURCE_DIR}/tools/intro_capture/main.cpp
               ${capture_tests}/no_font.cpp)
target_link_libraries(intro-capture-no-font PRIVATE intro_capture_parts intro_release)

# A still stepped to its frame against one drawn frame by frame, in the capture's own context.
intro_add_test(capture_advance_test LABEL capture ${capture_tests}/advance_test.cpp)
target_include_directories(capture_advance_test PRIVATE ${PROJECT_SOURCE_DIR}/tools/intro_capture)
target_link_libraries(capture_advance_test PRIVATE intro_capture_parts intro_release)

intro_release_test(NAME capture_lossless
         COMMAND bash ${capture_tests}/lossless.sh ${capture} $<TARGET_FILE:intro-render> ${check})
# ffmpeg encodes with threads of its own.
set_tests_properties(capture_lossless PROPERTIES LABELS capture PROCESSORS 3)

foreach(scene opening presents release credits greetings)
    intro_release_test(NAME capture_still_${scene}
             COMMAND bash ${capture_tests}/stills.sh ${capture} ${check}
                     ${PROJECT_SOURCE_DIR}/assets/font.bmp ${scene})
    set_tests_properties(capture_still_${scene} PROPERTIES LABELS capture)
endforeach()

add_test(NAME capture_formats COMMAND bash ${capture_tests}/formats.sh ${capture})
set_tests_properties(capture_formats PROPERTIES LABELS capture PROCESSORS 3)

add_test(NAME capture_failures
         COMMAND bash ${capture_tests}/failures.sh ${capture} $<TARGET_FILE:intro-capture-no-font>)
set_tests_properties(capture_failures PROPERTIES LABELS capture)

add_test(NAME capture_readme_picture
         COMMAND bash ${capture_tests}/readme_picture.sh ${capture} ${check}
                 ${PROJECT_SOURCE_DIR}/docs/intro.png)
set_tests_properties(capture_readme_picture PROPERTIES LABELS capture)

# SIGKILL at random moments, a few of each video kind; scripts/capture-kills.sh tries twenty.
add_test(NAME capture_kills COMMAND bash ${capture_tests}/kills.sh ${capture} 3 mkv mp4)
set_tests_properties(capture_kills PROPERTIES LABELS capture PROCESSORS 3)
