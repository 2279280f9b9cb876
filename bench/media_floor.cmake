# The helper of bench/media_output.py (a program, not a Google Benchmark): the floor the media
# server's output is measured against, N fresh YUV pictures drawn a frame on the same OpenGL.
find_package(Qt5 REQUIRED COMPONENTS Gui)
add_executable(media_floor_tool ${CMAKE_CURRENT_SOURCE_DIR}/media_floor_tool.cpp)
target_link_libraries(media_floor_tool PRIVATE Qt5::Gui corvane_options)
