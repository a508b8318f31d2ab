# The browser build's tests, in Debian's Chromium driven by puppeteer-core: the page itself,
# its stills against intro-capture's and its sound against intro-render's. The page is built
# by scripts/web.sh (the test command builds it first); without it, or without the tests'
# npm packages, the tests are skipped and say what is missing.
# They check the page, not the native programs: the sanitizer builds leave them out.
if(NOT TARGET intro-capture OR NOT TARGET intro-render OR INTRO_SANITIZE)
    return()
endif()

set(INTRO_WEB_PAGE ${PROJECT_SOURCE_DIR}/build/web/intro.html
    CACHE FILEPATH "The browser build's page that the browser tests load")

foreach(name page stills sound)
    add_test(NAME web_${name}
             COMMAND ${CMAKE_COMMAND} -E env INTRO_WEB_PAGE=${INTRO_WEB_PAGE}
                     INTRO_CAPTURE=$<TARGET_FILE:intro-capture>
                     INTRO_RENDER=$<TARGET_FILE:intro-render>
                     bash ${CMAKE_CURRENT_LIST_DIR}/run.sh ${name}.test.mjs)
    # Chromium runs a renderer, a GPU process with a software rasteriser and an audio thread.
    set_tests_properties(web_${name} PROPERTIES LABELS web SKIP_RETURN_CODE 77 PROCESSORS 2
                                                TIMEOUT 400)
endforeach()
# The sound must not starve for a moment of a saturated machine.
set_tests_properties(web_sound PROPERTIES RUN_SERIAL TRUE)
