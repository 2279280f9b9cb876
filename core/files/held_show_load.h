#pragma once
// A show load that gives nothing away: the show held before stays when the new one does not read
// whole.
#include <string>

// The records of the show held now, as a save would write them; empty when they cannot be written.
std::string held_show_records();

// Loads the show at path in place of the show held now. fresh_show, when given, runs after every
// emptying of the tables (the built-in curves a new show starts from). 1 when the new show read
// whole; else 0, and the show held before is back, with its marks.
int load_show_keeping_held(const char* path, int load_settings, void (*fresh_show)() = nullptr);
