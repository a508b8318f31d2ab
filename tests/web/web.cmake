# The browser build's tests, driven by puppeteer-core: the page itself, its stills against
# intro-capture's, its sound against intro-render's, its picture in step with the sound heard
# at the sound server and fresh starts on a busy machine, in Debian's Chromium (headless, one
# test each) and in Firefox ESR (in a window on a private X server, since its headless mode
# offers no WebGL here: the page, stills and sound in one, the picture in step and the starts in others),
# each with a private sound server. The page is built
# by a WebAssembly tree (the test command builds both releases' in build/wasm first); without
# it, or without the tests' npm packages, the tests are skipped and say what is missing.
# They check the page, not the native programs: the sanitizer builds leave them out.
if(NOT TARGET intro-capture OR NOT TARGET intro-render OR INTRO_SANITIZE)
    return()
endif()

set(INTRO_WEB_PAGE ${PROJECT_SOURCE_DIR}/build/web/intro.html
    CACHE FILEPATH "The browser build's page that the browser tests load")
set(INTRO_SECOND_WEB_PAGE "" CACHE FILEPATH
    "The second release's page, which the browser tests of the second release load")

# web_test(NAME PROCESSORS TIMEOUT [RELEASE] [--firefox] TEST_FILE...): the browser test
# web_NAME, running run.sh on the test files; RELEASE marks a test of what the page shows,
# which runs again on the second release.
function(web_test name processors timeout)
    set(add add_test)
    set(arguments ${ARGN})
    if(arguments MATCHES "^RELEASE;")
        set(add intro_release_test)
        list(REMOVE_AT arguments 0)
    endif()
    cmake_language(CALL ${add} NAME web_${name}
        COMMAND ${CMAKE_COMMAND} -E env INTRO_WEB_PAGE=${INTRO_WEB_PAGE}
                INTRO_CAPTURE=$<TARGET_FILE:intro-capture> INTRO_RENDER=$<TARGET_FILE:intro-render>
                INTRO_CHECK=$<TARGET_FILE:intro-headless-check>
                bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run.sh ${arguments})
    set_tests_properties(web_${name} PROPERTIES LABELS web SKIP_RETURN_CODE 77
                                                PROCESSORS ${processors} TIMEOUT ${timeout})
endfunction()

# Chromium runs a renderer, a GPU process with a software rasteriser and an audio thread.
foreach(name page stills sound)
    web_test(${name} 2 400 RELEASE ${name}.test.mjs)
endforeach()
web_test(firefox 3 600 RELEASE --firefox page.test.mjs stills.test.mjs sound.test.mjs)
# The picture in step with the music at the sound server, and fresh starts with every core
# busy, for the committed release: what they check is the page's clock, not what it shows.
web_test(in_step 4 400 in_step.test.mjs)
web_test(starts 4 400 starts.test.mjs)
# Firefox's picture in step, and its fresh starts.
web_test(firefox_in_step 4 400 --firefox in_step.test.mjs)
web_test(firefox_starts 4 400 --firefox starts.test.mjs)
# TypeScript's checker over the page's scripts, its worklet and these tests, every finding an
# error, as warnings are for the C++; without the npm packages it is skipped.
add_test(NAME web_types COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_types.sh)
set_tests_properties(web_types PROPERTIES LABELS web SKIP_RETURN_CODE 77 PROCESSORS 2)
# The page shows the release it was built with, which must be this tree's: they are release
# tests. The sound must not starve for a moment of a saturated machine: tests labelled
# "realtime" run in a stage of their own, beside each other only (scripts/test.sh).
set_property(TEST web_sound web_firefox web_in_step web_starts web_firefox_in_step
                      web_firefox_starts APPEND PROPERTY LABELS realtime)
# Beside its own processes, a browser playing must leave the sound server and the recording
# their cores: each takes four of the realtime stage's. They take longest, so they start first.
set_tests_properties(web_sound web_firefox PROPERTIES PROCESSORS 4)
set_tests_properties(web_firefox PROPERTIES COST 140)
# One Firefox at a time: the second release's test waits for the first's.
set_tests_properties(web_firefox web_firefox_in_step web_firefox_starts PROPERTIES
                     RESOURCE_LOCK firefox)
# The starts keep every core busy themselves: nothing may record beside them. The picture in
# step is timed to a few milliseconds at the sound server: a browser beside it, drawing and
# playing on the same cores, can hold one of its frames back past the 30 ms it allows.
set_tests_properties(web_starts web_firefox_starts web_in_step web_firefox_in_step PROPERTIES
                     RUN_SERIAL TRUE)
set_tests_properties(web_sound PROPERTIES COST 80)
