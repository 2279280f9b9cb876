corvane_benchmark(bench_dmx_output
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dmx_output_bench.cpp ${PROJECT_SOURCE_DIR}/core/output/tests/private_network.cpp
  DEPS corvane_output)
