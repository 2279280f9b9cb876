corvane_benchmark(bench_timeline SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timeline_bench.cpp DEPS corvane_console_cues)
