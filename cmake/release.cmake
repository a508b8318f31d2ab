# intro_release(TARGET RELEASE_FILE): checks RELEASE_FILE with make-release and compiles the
# constants made from it (the window title, the texts, the music and the logo of
# assets/release.h), with the loader of its music, into the object library TARGET, which each
# program that shows the intro links. A refused release stops the build with the file's
# mistakes.
#
# INTRO_RELEASE_FILE names the release the intro is built with; the release tests run on any
# release it names (label "release"). INTRO_PACKAGE_VERSION is the packages' version: the
# project's version and the release's number, as its "version" line gives it (1.0.0+2), so
# that a later release's packages upgrade an earlier one's.
#
# A cross build runs the make-release built for the machine it builds on (cmake/host_tools.cmake).
if(CMAKE_CROSSCOMPILING)
    set(INTRO_MAKE_RELEASE ${INTRO_HOST_TOOLS_DIR}/make-release)
    set(make_release_depends ${INTRO_MAKE_RELEASE} intro_host_tools)
else()
    set(INTRO_MAKE_RELEASE make-release)
    set(make_release_depends make-release)
endif()

set(INTRO_RELEASE_FILE ${PROJECT_SOURCE_DIR}/assets/release.txt CACHE FILEPATH
    "The release file the intro is built from")
get_filename_component(INTRO_RELEASE_FILE "${INTRO_RELEASE_FILE}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${INTRO_RELEASE_FILE})

# A second release that the same tree builds beside the first, for the tests: its release
# object library is intro_release_second, and the tests labelled "release" run on it too
# (tests/CMakeLists.txt). Empty: the tree builds one release.
set(INTRO_SECOND_RELEASE_FILE "" CACHE FILEPATH
    "A second release file the tree also builds, whose programs the release tests run on too")
if(INTRO_SECOND_RELEASE_FILE)
    get_filename_component(INTRO_SECOND_RELEASE_FILE "${INTRO_SECOND_RELEASE_FILE}" ABSOLUTE
                           BASE_DIR ${PROJECT_SOURCE_DIR})
endif()
# make-release checks the line when it builds the release; here only its number is taken.
file(STRINGS ${INTRO_RELEASE_FILE} version_line REGEX "^version[ \t]")
if(version_line MATCHES "^version[ \t]+([1-9][0-9]*)[ \t]*$")
    set(INTRO_RELEASE_VERSION ${CMAKE_MATCH_1})
    set(package_version ${PROJECT_VERSION}+${INTRO_RELEASE_VERSION})
else()
    set(INTRO_RELEASE_VERSION "")
    set(package_version ${PROJECT_VERSION})
endif()
set(INTRO_PACKAGE_VERSION ${package_version} CACHE INTERNAL "The Debian packages' version")
# The text source of the release's logo, from which the menu entry's icons are drawn: the one
# its "logo" line names, or the committed one where it names a BMP (which has no source).
set(INTRO_RELEASE_LOGO_SOURCE ${PROJECT_SOURCE_DIR}/assets/logo.txt)
file(STRINGS ${INTRO_RELEASE_FILE} logo_line REGEX "^logo[ \t]")
if(logo_line MATCHES "^logo[ \t]+(.*\.txt)[ \t]*$")
    get_filename_component(release_dir ${INTRO_RELEASE_FILE} DIRECTORY)
    get_filename_component(INTRO_RELEASE_LOGO_SOURCE "${CMAKE_MATCH_1}" ABSOLUTE BASE_DIR ${release_dir})
endif()

function(intro_release target file)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
    add_custom_command(
        OUTPUT ${source}
        COMMAND ${INTRO_MAKE_RELEASE} ${file} --source ${source} --depfile ${source}.d
        DEPENDS ${make_release_depends} ${file}
        DEPFILE ${source}.d
        COMMENT "Checking the release ${file}"
        VERBATIM)
    add_library(${target} OBJECT ${source} ${PROJECT_SOURCE_DIR}/assets/release_module.cpp)
    target_link_libraries(${target} PUBLIC intro_engine)
endfunction()
