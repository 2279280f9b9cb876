corvane_benchmark(bench_show_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/show_model_bench.cpp DEPS corvane_show corvane_heads)
