#pragma once
// The Wyg and Capture visualisers' fixture catalogues mapped onto the head library: a fixture of
// either catalogue is looked up by the names the head index keeps for it, then by the matcher of
// head_name_mapping.h. The head editor builds wygheads.csv from the Wyg fixture type list and
// checks both catalogues into report files in the heads folder. GUI thread.
#include <cstdint>

// 1 with the head file name (no folder, no extension, 160 bytes) for a Wyg fixture, else 0.
int map_wyg_head(char* result, const char* manufacturer, const char* type, uint16_t channel_count);
// 1 with the head file name for a Capture fixture, else 0.
int map_capture_head(char* result, const char* manufacturer, const char* name, const char* mode, uint16_t channel_count);
// The head file for a channel report's fixture label: a Capture fixture name, a blank and its
// Capture manufacturer; a single channel without one is a generic dimmer. 1 with the file, else 0.
int find_head_by_capture_label(char* result, const char* label, uint16_t channel_count);
// The Capture manufacturer and fixture name to send for a patched head file (50 bytes each); a
// generic dimmer takes the entry whose Capture name, cut to 15 characters, is its channel name.
// 1, else 0.
int capture_names_for_head_file(const char* file, const char* name_prefix, char* out_manufacturer, char* out_name);
// heads/wygheads.csv from the Wyg fixture type list heads/FixtureTypeNamesFull.txt; 1 when made.
int create_wyg_head_list();
// The rows of heads/wygheads.csv, read again; their count (0 without the file).
int load_wyg_head_list();
// Every fixture of wygheads.csv (captureheads.csv) mapped, a report line each in wygreport.csv
// (capturereport.csv); 1, also when there is no catalogue, 0 when the report cannot be written.
int check_wyg_mapping();
int check_capture_mapping();
