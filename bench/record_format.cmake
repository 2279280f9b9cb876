corvane_benchmark(bench_record_format SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/record_format_bench.cpp DEPS corvane_files)
