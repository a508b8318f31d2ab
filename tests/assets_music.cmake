# The built-in module: regenerated from its score, checked against its stated layout,
# and played through the engine.
intro_add_test(asset_music_tests
    ${CMAKE_CURRENT_LIST_DIR}/asset_music_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asset_music_song.cpp)
target_link_libraries(asset_music_tests PRIVATE make_module_lib intro_assets)
target_compile_definitions(asset_music_tests PRIVATE INTRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
