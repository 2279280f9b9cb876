#pragma once
// The head editor's copy of one mode's data into every other mode of the same head type: the
// modes' head files are loaded in turn, take the data by matching channels, and are saved.
#include <cstdint>

struct Personality;

// What copy_data_to_other_modes copies.
enum HeadModeCopy : uint32_t {
    copy_mode_physical = 1,   // pan and tilt ranges and inverts, speeds, zoom, strobe, physical data
    copy_mode_filters = 2,    // the library filter word
    copy_mode_ranges = 4,
    copy_mode_palettes = 8,
    copy_mode_macros = 16,
};

// Copies from p the data of what (ranges, palettes and macros at positions first to last) into
// every other mode of p's manufacturer and name in the head index and saves their head files; the
// number saved. The current head type is afterwards the last mode loaded (p when none was). 0
// after "Too many ranges for copy" or "Too many palettes for copy" (modes saved before stay saved).
int copy_data_to_other_modes(Personality* p, uint32_t what, uint32_t first, uint32_t last);
