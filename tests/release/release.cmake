# The release file: the constants built are the release's, whichever release the build names;
# make-release refuses broken ones; and another release, written in code, builds a capture
# whose timeline and proof sheet are checked.
set(release_tests ${CMAKE_CURRENT_LIST_DIR})

intro_add_test(release_constants_test LABEL release ${release_tests}/release_constants_test.cpp)
target_link_libraries(release_constants_test PRIVATE intro_release)
target_compile_definitions(release_constants_test PRIVATE RELEASE_FILE="${INTRO_RELEASE_FILE}"
    MAKE_LOGO_PATH="$<TARGET_FILE:make-logo>" SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(release_constants_test make-logo)

add_library(intro_release_fixture STATIC ${release_tests}/release_fixture.cpp)
target_link_libraries(intro_release_fixture PUBLIC intro_test_support)

intro_add_test(release_file_test ${release_tests}/release_file_test.cpp)
target_link_libraries(release_file_test PRIVATE intro_release_fixture)
target_compile_definitions(release_file_test PRIVATE MAKE_RELEASE_PATH="$<TARGET_FILE:make-release>"
    MAKE_LOGO_PATH="$<TARGET_FILE:make-logo>"
    LOGO_SOURCE_PATH="${PROJECT_SOURCE_DIR}/assets/logo.txt")
add_dependencies(release_file_test make-release make-logo)

# The second release under second/, on which scripts/test.sh runs the tests labelled
# "release" in a tree of its own: its committed song and logo are what their generators make.
set(second_release ${release_tests}/second)
add_executable(write-second-song ${release_tests}/write_second_song.cpp)
target_link_libraries(write-second-song PRIVATE intro_release_fixture)
set(second_out ${CMAKE_CURRENT_BINARY_DIR}/second)
file(MAKE_DIRECTORY ${second_out})
add_test(NAME release_second.song_regenerates
    COMMAND write-second-song ${second_out}/song.s3m)
add_test(NAME release_second.logo_regenerates
    COMMAND make-logo ${second_release}/logo.txt ${second_out}/logo.bmp)
foreach(file song.s3m logo.bmp)
    get_filename_component(kind ${file} NAME_WE)
    set_tests_properties(release_second.${kind}_regenerates PROPERTIES FIXTURES_SETUP second_${kind})
    add_test(NAME release_second.${kind}_matches_committed
        COMMAND ${CMAKE_COMMAND} -E compare_files ${second_out}/${file} ${second_release}/${file})
    set_tests_properties(release_second.${kind}_matches_committed PROPERTIES
        FIXTURES_REQUIRED second_${kind})
endforeach()

# The other release is written at build time and built into a capture of its own. A cross
# build would need the fixture writer of a host build; it runs none of these tests.
if(NOT TARGET intro-capture OR CMAKE_CROSSCOMPILING)
    return()
endif()
add_executable(write-release-fixture ${release_tests}/write_release_fixture.cpp)
target_link_libraries(write-release-fixture PRIVATE intro_release_fixture)
set(other_release ${CMAKE_CURRENT_BINARY_DIR}/other_release)
add_custom_command(
    OUTPUT ${other_release}/release.txt ${other_release}/song.xm ${other_release}/logo.bmp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${other_release}
    COMMAND write-release-fixture ${other_release}
    DEPENDS write-release-fixture
    COMMENT "Writing the other release of the release tests"
    VERBATIM)
intro_release(intro_release_other ${other_release}/release.txt)

add_executable(intro-capture-other-release ${PROJECT_SOURCE_DIR}/tools/intro_capture/main.cpp)
target_link_libraries(intro-capture-other-release PRIVATE intro_capture_parts intro_release_other)

intro_add_test(release_sheet_test ${release_tests}/release_sheet_test.cpp)
target_link_libraries(release_sheet_test PRIVATE intro_release_fixture intro_assets intro_stb_image)
target_compile_definitions(release_sheet_test PRIVATE
    MAKE_RELEASE_PATH="$<TARGET_FILE:make-release>"
    INTRO_RENDER_PATH="$<TARGET_FILE:intro-render>"
    OTHER_CAPTURE_PATH="$<TARGET_FILE:intro-capture-other-release>"
    OTHER_RELEASE_DIR="${other_release}")
add_dependencies(release_sheet_test make-release intro-render intro-capture-other-release)
