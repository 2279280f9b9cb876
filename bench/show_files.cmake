corvane_benchmark(bench_show_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/show_files_bench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/large_show_records.cpp DEPS corvane_files)
