# The helper of bench/console_load.sh (a script, not a Google Benchmark): writes the load show's
# data folder and counts the started console's ArtDmx.
add_executable(console_load_tool ${CMAKE_CURRENT_SOURCE_DIR}/console_load_tool.cpp
                                 ${PROJECT_SOURCE_DIR}/core/output/tests/peer_tools.cpp)
target_link_libraries(console_load_tool PRIVATE corvane_show_folder_writer corvane_platform_net corvane_options)
