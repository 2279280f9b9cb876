#pragma once
// Readers that look into show, settings and head files without loading a show.
#include <cstdint>

struct RecordReader;

// Applies the Y, K and Z records of a settings file through their registered loaders; every
// other record is skipped. 0 after "Can't open settings file".
int load_settings_file(const char* path);
// A new show starts from the show folder's "defaults.set" when there is one (saved on purpose from
// SETUP); 1 when it was loaded, 0 without one.
int load_show_default_settings();
// Hands every record of the show file whose letters are the one letter to each (the reader after
// the letters); the others are skipped. The last result of each, 0 without such a record, -1
// when the file cannot be opened.
int read_show_file_records(const char* path, char letter, int (*each)(RecordReader& r));
// True when one of the first 100 records is a V record with a version above 0.
bool check_show_file(const char* path);
// The highest-universe field of the V record, 0 without one.
uint16_t show_file_highest_universe(const char* path);
// The names in the first P record (manufacturer and mode 50 bytes, short name 16); empty before
// version 8. 1 when the file could be opened.
int read_head_file_names(const char* path, char* manufacturer, char* short_name, char* mode);
