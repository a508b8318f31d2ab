# The built-in module, logo and font: the committed files as the intro sees them, and the
# generators that rebuild them byte for byte from their text sources.
intro_add_test(assets_art_test
    ${CMAKE_CURRENT_LIST_DIR}/art_font_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/art_logo_test.cpp)
target_link_libraries(assets_art_test PRIVATE intro_assets)
target_compile_definitions(assets_art_test PRIVATE MAKE_LOGO_PATH="$<TARGET_FILE:make-logo>"
                           LOGO_TXT_PATH="${PROJECT_SOURCE_DIR}/assets/logo.txt")
add_dependencies(assets_art_test make-logo)

# Each generator writes into the build tree (previews included, never into assets/), and the
# result must equal the committed file.
set(art_out ${CMAKE_CURRENT_BINARY_DIR}/art)
file(MAKE_DIRECTORY ${art_out})
foreach(asset font logo)
    add_test(NAME asset_art.${asset}_regenerates
        COMMAND make-${asset} ${PROJECT_SOURCE_DIR}/assets/${asset}.txt ${art_out}/${asset}.bmp
                --preview ${art_out}/${asset}.png)
    set_tests_properties(asset_art.${asset}_regenerates PROPERTIES FIXTURES_SETUP art_${asset})
    add_test(NAME asset_art.${asset}_matches_committed
        COMMAND ${CMAKE_COMMAND} -E compare_files ${art_out}/${asset}.bmp
                ${PROJECT_SOURCE_DIR}/assets/${asset}.bmp)
    set_tests_properties(asset_art.${asset}_matches_committed PROPERTIES FIXTURES_REQUIRED art_${asset})
endforeach()

# Broken sources, each one edit away from the real one, and the error the generator must give.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/assets/font.txt ${PROJECT_SOURCE_DIR}/assets/logo.txt)
function(art_broken_source name asset from to message)
    file(READ ${PROJECT_SOURCE_DIR}/assets/${asset}.txt text)
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE ${art_out}/${name}.txt "${text}")
    add_test(NAME asset_art.${name}
        COMMAND make-${asset} ${art_out}/${name}.txt ${art_out}/${name}.bmp)
    set_tests_properties(asset_art.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${message}")
endfunction()
art_broken_source(font_cell_left_out font "empty 0x00-0x20" "empty 0x00-0x1F"
    "make-font: .*cell 0x20 is neither drawn nor listed empty")
art_broken_source(font_short_cell font "char 0x21 !\n........\n" "char 0x21 !\n"
    "make-font: .*line [0-9]+: cell 0x21 needs 16 rows")
art_broken_source(font_accent_too_tall font "compose 0xB5 0x41 acute" "compose 0xB5 0x41 ring"
    "make-font: .*accent ring does not fit above the base")
art_broken_source(logo_too_wide logo "word CALVORNA" "word CALVORNACALVORNA"
    "make-logo: .*the wordmark is [0-9]+ x [0-9]+ pixels. it must fit in 302 x 64")
art_broken_source(logo_unknown_letter logo "word CALVORNA" "word CALVORNAS"
    "make-logo: .*the word uses letter S, which is not drawn")
art_broken_source(logo_recipe_line_missing logo "\nslant 8" "\n"
    "make-logo: .*the recipe has no \"slant\" line")

# Icon sizes the generator refuses.
foreach(size 15 1025 64px)
    add_test(NAME asset_art.logo_icon_size_${size}
        COMMAND make-logo ${PROJECT_SOURCE_DIR}/assets/logo.txt --icon ${size} ${art_out}/icon.png)
    set_tests_properties(asset_art.logo_icon_size_${size} PROPERTIES
        PASS_REGULAR_EXPRESSION "make-logo: bad icon size \"${size}\"")
endforeach()
add_test(NAME asset_art.logo_icon_too_small
    COMMAND make-logo ${PROJECT_SOURCE_DIR}/assets/logo.txt --icon 16 ${art_out}/icon.png)
set_tests_properties(asset_art.logo_icon_too_small PROPERTIES
    PASS_REGULAR_EXPRESSION "make-logo: .*the letter does not fit in an icon of 16 pixels")

# The built-in module: regenerated from its score, checked against its stated layout,
# and played through the engine.
intro_add_test(assets_music_test
    ${CMAKE_CURRENT_LIST_DIR}/music_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/music_song_test.cpp)
target_link_libraries(assets_music_test PRIVATE intro_make_module intro_assets)
target_compile_definitions(assets_music_test PRIVATE INTRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Outputs that are the generators' sources or each other, and writes that fail.
add_test(NAME asset_generator_outputs
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/outputs.sh $<TARGET_FILE:make-font>
            $<TARGET_FILE:make-logo> $<TARGET_FILE:make-module> ${PROJECT_SOURCE_DIR}/assets)
