#pragma once
// Palettes: four tables (intensity, position, colour, beam) of 1024 slots, indexed by number - 1.
#include <cstdint>

#include "core/engine/palette_layout.h"

extern Palette* palette_tables[palette_type_count][palette_slots];

// A zeroed palette in one block with room for n entries, entry count and capacity n.
Palette* new_palette(uint32_t n);
void free_palette(Palette* palette);

// The table slot a palette id (or reference word) names: table of its type, entry number - 1;
// null for types other than 1-4 and numbers outside 1-1024.
Palette** palette_slot(uint16_t id);
// The palette's entry for the channel; null when the palette, the channel or the type is absent.
const PaletteEntry* palette_entry_for_channel(uint32_t channel, uint16_t reference);
// The palette's level for the channel; 0 when the palette, the channel or the type is absent.
uint8_t palette_value_for_channel(uint32_t channel, uint16_t reference);
// Orders the entries by channel; a channel held twice keeps only its later entry
// (rebuild_palette_channel_index).
void sort_palette_entries(Palette* palette);
// Drops every earlier entry of a channel held again further on; 1 when no channel was held twice.
int rebuild_palette_channel_index(Palette* palette);
// Recomputes the has-values flag and the attribute mask from the entries.
void update_palette_attribute_mask(Palette* palette);

void clear_palette_tables();
