find_package(Qt5 5.15 REQUIRED COMPONENTS Gui)
corvane_benchmark(bench_vis_render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vis_render_bench.cpp
                  ${PROJECT_SOURCE_DIR}/apps/corvane-console/tests/virtual_display.cpp DEPS corvane_vis X11 Qt5::Gui)
