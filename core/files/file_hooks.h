#pragma once
// The hooks of the settings, status, head-type, library and show-structure records that a program
// fills (the show load and save keep theirs in show_file_hooks.h). Each still-empty member does
// nothing and answers neutrally; the program's wiring check reads this list.
#include <string>
#include <vector>

// Appends "Struct.member" for every such hook still empty.
void list_unconnected_file_hooks(std::vector<std::string>& out);
