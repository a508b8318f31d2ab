# Benchmark of the scroller's walk over its message, built from its source with the glyphs and
# the GL calls stubbed: no context is needed.
add_executable(scroller-bench ${CMAKE_CURRENT_LIST_DIR}/scroller_bench.cpp
               ${PROJECT_SOURCE_DIR}/scene/scroller.cpp)
target_include_directories(scroller-bench PRIVATE ${PROJECT_SOURCE_DIR}/scene)
target_link_libraries(scroller-bench PRIVATE intro_timeline intro_engine benchmark::benchmark)
