#pragma once
// Keeping the palette tables right when palettes are copied or moved between numbers, and when
// the patch changes channel numbers (unpatch, copy, move and morph of heads).
#include <cstdint>

// 0 for different types or an invalid one (no message), "Source is empty" or "Destination is not
// empty" (errors); 1 when copied.
int copy_palette(uint16_t from, uint16_t to);
// Copies, points every reference at the new number and removes the old palette; 1 also when the
// copy refused (its message shown), 0 only for an invalid type.
int move_palette(uint16_t from, uint16_t to);
void renumber_palette_references(uint16_t old_id, uint16_t new_id);
void remap_channel_values_in_palettes(uint32_t channel, const uint8_t table[256]);
int remove_channel_from_all_palettes(uint32_t channel);
int copy_channel_in_all_palettes(uint32_t from, uint32_t to);
