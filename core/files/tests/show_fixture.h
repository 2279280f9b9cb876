#pragma once
// A small show of cues, stacks, pages, palettes, waves and FX, and a text dump of every field
// the show tables hold, for comparing tables after a save and a load.
#include <string>

// Empties the tables, patches 4 heads of 8 channels (type 1) and 2 of 6 (type 2) from channel 1.
void reset_fixture_patch();
void build_fixture_show();
std::string dump_show_tables();
std::string read_whole_file(const std::string& path);
