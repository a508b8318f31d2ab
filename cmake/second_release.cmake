# The tests labelled "release" a second time, on the second release INTRO_SECOND_RELEASE_FILE
# (built as intro_release_second, cmake/release.cmake), in the same tree: each such test again
# as second.NAME, run by the second release's build of every program it names that announces
# a release, and every other program shared. Included at the end of tests/CMakeLists.txt, once
# every test and its properties are known.
#
# A program announces a release when it links intro_release or its objects. Its second build,
# TARGET-second, has the same sources, options and libraries with intro_release_second instead,
# and lands under the same file name in second/bin/ of the tree, so that it says what the
# first says of itself.

# _intro_second_announces(TARGET VAR): whether TARGET is a program that announces a release.
function(_intro_second_announces target var)
    set(${var} FALSE PARENT_SCOPE)
    if(NOT TARGET ${target})
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
        return()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(sources ${target} SOURCES)
    if("intro_release" IN_LIST links OR sources MATCHES "TARGET_OBJECTS:intro_release>")
        set(${var} TRUE PARENT_SCOPE)
    endif()
endfunction()

# _intro_second_words(VAR): the list VAR as the second release has it: its release file, its
# page, its release library and its builds of the programs named with $<TARGET_FILE:...>.
function(_intro_second_words var)
    set(words)
    foreach(word IN LISTS ${var})
        if(word STREQUAL "intro_release")
            set(word intro_release_second)
        endif()
        string(REPLACE "$<TARGET_OBJECTS:intro_release>" "$<TARGET_OBJECTS:intro_release_second>"
               word "${word}")
        string(REPLACE "${INTRO_RELEASE_FILE}" "${INTRO_SECOND_RELEASE_FILE}" word "${word}")
        if(INTRO_WEB_PAGE AND INTRO_SECOND_WEB_PAGE)
            string(REPLACE "${INTRO_WEB_PAGE}" "${INTRO_SECOND_WEB_PAGE}" word "${word}")
        endif()
        string(REGEX MATCHALL "\\$<TARGET_FILE:[^>]+>" programs "${word}")
        foreach(program IN LISTS programs)
            string(REGEX REPLACE "^\\$<TARGET_FILE:(.*)>$" "\\1" target "${program}")
            _intro_second_announces(${target} announces)
            if(announces)
                _intro_second_program(${target})
                string(REPLACE "${program}" "$<TARGET_FILE:${target}-second>" word "${word}")
            endif()
        endforeach()
        list(APPEND words "${word}")
    endforeach()
    set(${var} "${words}" PARENT_SCOPE)
endfunction()

# _intro_second_program(TARGET): TARGET-second, the second release's build of the program.
function(_intro_second_program target)
    set(copy ${target}-second)
    if(TARGET ${copy})
        return()
    endif()
    get_target_property(directory ${target} SOURCE_DIR)
    get_target_property(listed ${target} SOURCES)
    set(sources)
    foreach(source IN LISTS listed)
        if(NOT source MATCHES "^\\$<" AND NOT IS_ABSOLUTE "${source}")
            set(source ${directory}/${source})
        endif()
        list(APPEND sources "${source}")
    endforeach()
    _intro_second_words(sources)
    add_executable(${copy} ${sources})
    foreach(property LINK_LIBRARIES INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                     LINK_OPTIONS)
        get_target_property(value ${target} ${property})
        if(value)
            _intro_second_words(value)
            set_property(TARGET ${copy} PROPERTY ${property} "${value}")
        endif()
    endforeach()
    get_target_property(dependencies ${target} MANUALLY_ADDED_DEPENDENCIES)
    if(NOT dependencies)
        set(dependencies)
    endif()
    foreach(dependency IN LISTS dependencies)
        _intro_second_announces(${dependency} announces)
        if(announces)
            _intro_second_program(${dependency})
            set(dependency ${dependency}-second)
        endif()
        add_dependencies(${copy} ${dependency})
    endforeach()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set_target_properties(${copy} PROPERTIES OUTPUT_NAME ${name}
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/second/bin)
endfunction()

# The GoogleTest programs of the release tests, built again on the second release.
get_property(programs GLOBAL PROPERTY INTRO_RELEASE_TEST_PROGRAMS)
foreach(program IN LISTS programs)
    _intro_second_program(${program})
    gtest_discover_tests(${program}-second TEST_PREFIX second. DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS release)
    set_property(GLOBAL APPEND PROPERTY INTRO_DISCOVERED_TESTS ${program}-second)
endforeach()

# The other release tests, with their properties as they stand now.
get_property(tests GLOBAL PROPERTY INTRO_RELEASE_TESTS)
foreach(test IN LISTS tests)
    get_property(command GLOBAL PROPERTY INTRO_RELEASE_TEST_${test})
    _intro_second_words(command)
    add_test(NAME second.${test} COMMAND ${command})
    foreach(property LABELS PROCESSORS RUN_SERIAL TIMEOUT COST SKIP_RETURN_CODE ENVIRONMENT
                     PASS_REGULAR_EXPRESSION FAIL_REGULAR_EXPRESSION RESOURCE_LOCK WILL_FAIL
                     WORKING_DIRECTORY)
        get_test_property(${test} ${property} value)
        if(value)
            set_tests_properties(second.${test} PROPERTIES ${property} "${value}")
        endif()
    endforeach()
endforeach()
