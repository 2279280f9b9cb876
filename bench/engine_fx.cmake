corvane_benchmark(bench_engine_fx SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_fx_bench.cpp DEPS corvane_engine)
