corvane_benchmark(bench_engine SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_bench.cpp DEPS corvane_engine)
