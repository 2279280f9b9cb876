#pragma once
// Palettes: four tables (intensity, position, colour, beam) of 1024 slots, indexed by number - 1.
#include <cstdint>

struct PaletteEntry {
    uint32_t channel;
    uint8_t level;
    uint8_t spare;
    uint16_t reference;   // 0, or another palette's id with bit 15
};

struct Palette {
    uint16_t id;   // type in bits 12-14, number (1-1024) in bits 0-11
    char name[16];
    uint16_t flags;   // bit 0 has values, bit 1 used by FX
    uint32_t entry_count;
    uint32_t capacity;
    PaletteEntry* entries;   // sorted by channel
    uint32_t icon_id;
    uint32_t change_count;
    // The attributes of the entries' patched channels; derived, never stored in the show file.
    uint64_t attribute_mask;
};

constexpr int palette_type_count = 4;
constexpr int palette_slots = 1024;
extern Palette* palette_tables[palette_type_count][palette_slots];

// A zeroed palette in one block with room for n entries, entry count and capacity n.
Palette* new_palette(uint32_t n);
void free_palette(Palette* palette);

// The table slot a palette id (or reference word) names: table of its type, entry number - 1;
// null for types other than 1-4 and numbers outside 1-1024.
Palette** palette_slot(uint16_t id);
// The palette's level for the channel; 0 when the palette, the channel or the type is absent.
uint8_t palette_level_for_channel(uint32_t channel, uint16_t reference);
void sort_palette_entries(Palette* palette);
// Recomputes the has-values flag and the attribute mask from the entries.
void update_palette_attribute_mask(Palette* palette);

void clear_palette_tables();
