# A cross build against the native one, with the host's programs (cmake/host_tools.cmake): the
# parity check, and for AArch64 the first-scene test and the capture's still, labelled with
# the architecture ("aarch64", "wasm") and started first because they take longest. The
# engine's own unit tests carry the label "engine".
set(parity ${CMAKE_CURRENT_LIST_DIR})

# The native tree renders the reference of every cross build's parity check once, beside its
# programs (parity-reference/ of the tree), and offers the cross builds what they take from it:
# the target intro_host_tools_for_cross_builds.
if(NOT CMAKE_CROSSCOMPILING)
    set(reference ${CMAKE_BINARY_DIR}/parity-reference)
    add_custom_command(
        OUTPUT ${reference}/fixtures.txt
        COMMAND bash ${parity}/parity.sh reference ${reference} $<TARGET_FILE:write-fixtures>
                $<TARGET_FILE:intro-render>
        DEPENDS write-fixtures intro-render ${parity}/parity.sh
        COMMENT "Rendering the parity check's reference"
        VERBATIM)
    add_custom_target(intro_parity_reference DEPENDS ${reference}/fixtures.txt)
    add_custom_target(intro_host_tools_for_cross_builds)
    add_dependencies(intro_host_tools_for_cross_builds make-release intro-render write-fixtures
                     intro-headless-check intro_parity_reference)
    if(TARGET intro-capture)
        add_dependencies(intro_host_tools_for_cross_builds intro-capture)
    endif()
    return()
endif()
if(EMSCRIPTEN)
    set(architecture wasm)
else()
    set(architecture ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(host ${INTRO_HOST_TOOLS_DIR})

# Both builds of intro-render must give the same loaded song, per-tick trace and audio.
add_test(NAME ${architecture}_parity
    COMMAND bash ${parity}/parity.sh compare ${CMAKE_CURRENT_BINARY_DIR}/parity
            ${host}/../parity-reference ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:intro-render>)
set_tests_properties(${architecture}_parity PROPERTIES LABELS ${architecture} TIMEOUT 900 COST 60)
intro_tests_need(${architecture} intro-render)

if(TARGET intro)
    add_test(NAME ${architecture}_first_scene
        COMMAND bash ${parity}/first_scene.sh $<TARGET_FILE:intro> ${host}/intro-headless-check
                ${PROJECT_SOURCE_DIR}/assets/font.bmp ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(${architecture}_first_scene PROPERTIES LABELS ${architecture} TIMEOUT 300
                         COST 90)
    intro_tests_need(${architecture} intro)
endif()

if(TARGET intro-capture)
    add_test(NAME ${architecture}_capture_still
        COMMAND bash ${parity}/capture_still.sh $<TARGET_FILE:intro-capture> ${host}/intro-capture
                ${host}/intro-headless-check ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(${architecture}_capture_still PROPERTIES LABELS ${architecture}
                         TIMEOUT 300 COST 30)
    intro_tests_need(${architecture} intro-capture)
endif()
