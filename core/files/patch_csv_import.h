#pragma once
// Patch lists from paperwork and CAD programs as CSV: hookup lists, channel reports, symbol lists
// and plain lists of heads with addresses, head types, gels and 3D positions.
#include <cstdint>

// Patches every row it can and places rows with positions in the 3D layout. A row whose universe
// or address lies outside the console's patch is refused with "Unable to allocate head type %s at
// dmx %i" and nothing of it is used. False when the file cannot be opened or a hookup list has no
// DMX column; auto_palettes are the patch window's options (1 and 2 also build head-type groups).
bool import_patch_csv(const char* path, uint32_t auto_palettes);
