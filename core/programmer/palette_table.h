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
// Orders two entries by channel (below 0, 0, above 0).
int compare_palette_entries(const PaletteEntry& a, const PaletteEntry& b);
// The palette's entry for the channel (a bisection of the sorted entries); null when the palette,
// the channel or the type is absent.
const PaletteEntry* palette_entry_for_channel(uint32_t channel, uint16_t reference);
// The palette's level for the channel: the bisection, then a walk of every entry (a palette whose
// entries are not in order yet); 0 when the palette, the channel or the type is absent.
uint8_t palette_value_for_channel(uint32_t channel, uint16_t reference);
// Orders the entries by channel; a channel held twice keeps only its later entry.
void sort_palette_entries(Palette* palette);
// The palette of the id drops every earlier entry of a channel held again further on; 1 when no
// channel was held twice (or there is no palette). Run on each palette a show load brings in.
int rebuild_palette_channel_index(uint16_t id);
// Recomputes the attribute mask from the entries, and flags bit 0: some entry refers to another
// palette.
void update_palette_attribute_mask(Palette* palette);

void clear_palette_tables();
