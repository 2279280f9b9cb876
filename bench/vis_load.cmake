# The helper of bench/vis_load.sh (a script, not a Google Benchmark): writes the 3D load show's
# data folder for the started console.
add_executable(vis_load_tool ${CMAKE_CURRENT_SOURCE_DIR}/vis_load_tool.cpp)
target_link_libraries(vis_load_tool PRIVATE corvane_show_folder_writer corvane_options)
