# The browser build's tests, driven by puppeteer-core: the page itself, its stills against
# intro-capture's, its sound against intro-render's, its picture in step with the sound heard
# at the sound server and fresh starts on a busy machine, in Debian's Chromium (headless, one
# test each) and in Firefox ESR (in a window on a private X server, since its headless mode
# offers no WebGL here: in two), each with a private sound server. The page is built
# by scripts/web.sh (the test command builds it first); without it, or without the tests'
# npm packages, the tests are skipped and say what is missing.
# They check the page, not the native programs: the sanitizer builds leave them out.
if(NOT TARGET intro-capture OR NOT TARGET intro-render OR INTRO_SANITIZE)
    return()
endif()

set(INTRO_WEB_PAGE ${PROJECT_SOURCE_DIR}/build/web/intro.html
    CACHE FILEPATH "The browser build's page that the browser tests load")

foreach(name page stills sound in_step starts)
    add_test(NAME web_${name}
             COMMAND ${CMAKE_COMMAND} -E env INTRO_WEB_PAGE=${INTRO_WEB_PAGE}
                     INTRO_CAPTURE=$<TARGET_FILE:intro-capture>
                     INTRO_RENDER=$<TARGET_FILE:intro-render>
                     INTRO_WEB_WORK=${CMAKE_CURRENT_BINARY_DIR}/web_${name}
                     INTRO_CHECK=$<TARGET_FILE:intro-headless-check>
                     bash ${CMAKE_CURRENT_LIST_DIR}/run.sh ${name}.test.mjs)
    # Chromium runs a renderer, a GPU process with a software rasteriser and an audio thread.
    set_tests_properties(web_${name} PROPERTIES LABELS web SKIP_RETURN_CODE 77 PROCESSORS 2
                                                TIMEOUT 400)
endforeach()
add_test(NAME web_firefox
         COMMAND ${CMAKE_COMMAND} -E env INTRO_WEB_PAGE=${INTRO_WEB_PAGE}
                 INTRO_CAPTURE=$<TARGET_FILE:intro-capture>
                 INTRO_RENDER=$<TARGET_FILE:intro-render>
                 INTRO_WEB_WORK=${CMAKE_CURRENT_BINARY_DIR}/web_firefox
                 INTRO_CHECK=$<TARGET_FILE:intro-headless-check>
                 bash ${CMAKE_CURRENT_LIST_DIR}/run.sh --firefox page.test.mjs stills.test.mjs
                 sound.test.mjs)
set_tests_properties(web_firefox PROPERTIES LABELS web SKIP_RETURN_CODE 77 PROCESSORS 2
                                            TIMEOUT 600)
# The picture in step with the sound server, and fresh starts on a busy machine, in Firefox.
add_test(NAME web_firefox_timing
         COMMAND ${CMAKE_COMMAND} -E env INTRO_WEB_PAGE=${INTRO_WEB_PAGE}
                 INTRO_CAPTURE=$<TARGET_FILE:intro-capture>
                 INTRO_RENDER=$<TARGET_FILE:intro-render>
                 INTRO_WEB_WORK=${CMAKE_CURRENT_BINARY_DIR}/web_firefox_timing
                 INTRO_CHECK=$<TARGET_FILE:intro-headless-check>
                 bash ${CMAKE_CURRENT_LIST_DIR}/run.sh --firefox in_step.test.mjs starts.test.mjs)
set_tests_properties(web_firefox_timing PROPERTIES LABELS web SKIP_RETURN_CODE 77 PROCESSORS 2
                                                   TIMEOUT 400)
# TypeScript's checker over the page's scripts, its worklet and these tests, every finding an
# error, as warnings are for the C++; without the npm packages it is skipped.
add_test(NAME web_types COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_types.sh)
set_tests_properties(web_types PROPERTIES LABELS web SKIP_RETURN_CODE 77 PROCESSORS 2)
# The page shows the release that scripts/web.sh built it with, which must be this tree's.
intro_release_tests(web_page web_stills web_sound web_in_step web_starts web_firefox
                    web_firefox_timing)
# The sound must not starve for a moment of a saturated machine, and the starts keep every
# core busy themselves.
set_tests_properties(web_sound web_in_step web_starts web_firefox web_firefox_timing
                     PROPERTIES RUN_SERIAL TRUE)
