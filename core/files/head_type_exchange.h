#pragma once
// Saving an edited head type as a new head file, and the CSV files with which its ranges, presets
// and macros are written out beside the head file and read back in.
#include <cstdint>

struct Personality;

// The edited head type's head file (160 bytes); export names derive from it.
extern char current_head_file_path[160];
// Set by every change of the edited head type; cleared by a load or a successful save.
extern bool head_type_edited;
// A name, the channel count or a filter changed: the next save rewrites the head index entry.
extern bool head_index_stale;

// Registers a head type of n channels under name and saves it as heads/<name>.hed; the edited head
// type (when no head uses it) is released first. A name already loaded creates nothing, empties the
// path and gives the loaded head type. "New file saved." or the save failure on the command line.
// The result becomes the edited head type; both change flags are set and the edited flag cleared.
Personality* save_new_personality_file(const char* name, uint16_t channels);

// <head file without extension>_pal.csv, _rge.csv and _mac.csv. 0 only without a head type.
int export_presets_csv(const Personality* p);
int export_ranges_csv(const Personality* p);
int export_macros_csv(const Personality* p);

// Read chosen (when not empty) or the head file's path with the extension .csv, inserting from
// the editor's row position on. 1 also when the file cannot be opened; 0 only without a head type.
int import_ranges_csv(Personality* p, uint16_t position, const char* chosen);
int import_presets_csv(Personality* p, uint16_t position, const char* chosen);
int import_macros_csv(Personality* p, uint16_t position, const char* chosen);
