# The AArch64 build against the x86-64 one: a cross build given the host's executables
# (INTRO_HOST_BIN_DIR) adds the parity check, the first-scene test and the capture's still,
# labelled "aarch64" and started first because they take longest. The engine's own unit tests carry the label "engine".
set(parity ${CMAKE_CURRENT_LIST_DIR})

if(NOT CMAKE_CROSSCOMPILING OR NOT INTRO_HOST_BIN_DIR)
    return()
endif()

# Both builds of intro-render must give the same loaded song, per-tick trace and audio.
add_test(NAME aarch64_parity
    COMMAND bash ${parity}/parity.sh ${CMAKE_CURRENT_BINARY_DIR}/parity
            ${INTRO_HOST_BIN_DIR}/write-fixtures ${INTRO_HOST_BIN_DIR}/intro-render
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:intro-render>)
set_tests_properties(aarch64_parity PROPERTIES LABELS aarch64 TIMEOUT 900 COST 60)

if(TARGET intro)
    add_test(NAME aarch64_first_scene
        COMMAND bash ${parity}/first_scene.sh $<TARGET_FILE:intro>
                ${INTRO_HOST_BIN_DIR}/intro-headless-check ${PROJECT_SOURCE_DIR}/assets/font.bmp
                ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(aarch64_first_scene PROPERTIES LABELS aarch64 TIMEOUT 300 COST 90)
endif()

if(TARGET intro-capture)
    add_test(NAME aarch64_capture_still
        COMMAND bash ${parity}/capture_still.sh $<TARGET_FILE:intro-capture>
                ${INTRO_HOST_BIN_DIR}/intro-capture ${INTRO_HOST_BIN_DIR}/intro-headless-check
                ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(aarch64_capture_still PROPERTIES LABELS aarch64 TIMEOUT 300 COST 30)
endif()
