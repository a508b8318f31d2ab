# intro_release(TARGET RELEASE_FILE): checks RELEASE_FILE with make-release and compiles the
# constants made from it (the window title, the texts, the music and the logo of
# assets/release.h), with the loader of its music, into the object library TARGET, which each
# program that shows the intro links. A refused release stops the build with the file's
# mistakes.
#
# A cross build runs the make-release built for the machine it builds on (cmake/host_tools.cmake).
if(CMAKE_CROSSCOMPILING)
    set(INTRO_MAKE_RELEASE ${INTRO_HOST_TOOLS_DIR}/make-release)
    set(make_release_depends ${INTRO_MAKE_RELEASE} intro_host_tools)
else()
    set(INTRO_MAKE_RELEASE make-release)
    set(make_release_depends make-release)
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
