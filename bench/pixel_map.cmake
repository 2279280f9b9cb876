corvane_benchmark(bench_pixel_map SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pixel_map_bench.cpp DEPS corvane_engine)
