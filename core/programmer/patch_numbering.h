#pragma once
// The patch window's renumbering of head numbers, its sort mode and the tracking patch export.
#include <cstdint>

// Sets patch_sort_mode for modes 0 to 7 (1 when set); the caller rebuilds the indexes.
int set_patch_sort_mode(uint16_t mode);
// Each returns the words the patch window puts after "Renumbered head numbers ".
const char* renumber_heads_by_address();
const char* renumber_heads_by_name();
// from_one: every head type numbered from 1; else "best fit" in blocks ending in 1 or 01.
const char* renumber_heads_by_type(bool from_one);
// <show folder>/cvtrack.csv: the channels of every head tracked by a tracking head; 0 when the
// file cannot be created.
int export_tracking_patch();
