# Benchmark of the playback engine: render_frame and render_frames on looping songs, and
# render_frames on playing and on silent channels.
add_executable(render-bench ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp)
target_link_libraries(render-bench PRIVATE intro_engine benchmark::benchmark)
