corvane_benchmark(bench_vis SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vis_bench.cpp DEPS corvane_vis corvane_show corvane_heads)
