corvane_benchmark(bench_media_decoder SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_decoder_bench.cpp DEPS corvane_media)
find_program(CORVANE_BENCH_FFMPEG ffmpeg REQUIRED)
target_compile_definitions(bench_media_decoder PRIVATE CORVANE_FFMPEG="${CORVANE_BENCH_FFMPEG}")
