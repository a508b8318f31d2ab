# Benchmark of the playback engine: render_frame on looping 4- and 32-channel songs.
add_executable(render_bench ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp)
target_link_libraries(render_bench PRIVATE intro_engine benchmark::benchmark)
