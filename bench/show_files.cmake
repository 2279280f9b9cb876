corvane_benchmark(bench_show_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/show_files_bench.cpp DEPS corvane_files)
