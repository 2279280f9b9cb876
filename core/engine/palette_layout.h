#pragma once
// The palette record as the show holds it and the engine reads it in FX copies.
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
