# What an install holds: the manual pages against the programs' --help, the menu entry, and
# the files `cmake --install` puts under a prefix and DESTDIR. The packages built from them are
# checked by tests/package/packages.sh. A cross build leaves these to the x86-64 one.
if(CMAKE_CROSSCOMPILING OR NOT TARGET intro)
    return()
endif()

set(package ${CMAKE_CURRENT_LIST_DIR})
set(man ${PROJECT_SOURCE_DIR}/man)
set(contents ${package}/contents.txt)

add_test(NAME install_man_intro_render
    COMMAND bash ${package}/man_options.sh $<TARGET_FILE:intro-render> ${man}/intro-render.1)
if(TARGET intro-capture)
    add_test(NAME install_man_intro_capture
        COMMAND bash ${package}/man_options.sh $<TARGET_FILE:intro-capture> ${man}/intro-capture.1)
    list(APPEND contents ${package}/contents-capture.txt)
endif()
add_test(NAME install_man_pages_render
    COMMAND bash ${package}/man_pages.sh ${man}/intro.6x ${man}/intro-render.1 ${man}/intro-capture.1)
add_test(NAME install_desktop_entry
    COMMAND desktop-file-validate ${PROJECT_SOURCE_DIR}/packaging/intro.desktop)
add_test(NAME install_layout COMMAND bash ${package}/install_layout.sh ${PROJECT_BINARY_DIR} ${contents})
