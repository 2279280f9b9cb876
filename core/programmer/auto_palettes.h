#pragma once
// Palettes made from what a patched head's type knows: its presets, the named ranges of its colour
// and gobo wheels, beam effects found by range kind, and standard positions. Palettes are shared
// between head types by name, so "Red" collects the red of every head type that has one.
#include <cstdint>

// Type flags: bit 0 everything, 2 intensity, 3 position, 4 colour, 5 gobo wheels, 6 gobo
// rotation, 7 shutter, 8 iris, 9 zoom.
// 0 when flags is 0 or the channel does not start a patched head.
int create_auto_palettes(uint32_t head_channel, uint32_t flags);
// The value at position p (of 256) of the first range of kind on the head's attribute channel,
// into the palette of that type and name; 1 when added or made (also when no slot was free).
int add_range_to_auto_palette(uint32_t head_channel, uint32_t attribute, uint16_t kind, uint32_t position, int type,
                              const char* name);
