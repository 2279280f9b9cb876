#pragma once
// Working with the palette tables: lookups, single entries, applying a palette to the selected
// heads, and carrying a palette's values into every cue, stack list and palette that refers to it.
// An id carries the type in bits 12-14 and the number (1-1023) in bits 0-11; a reference word is
// the id with bit 15. GUI thread only.
#include <cstdint>

#include "core/programmer/palette_table.h"
#include "core/programmer/programmer.h"

constexpr uint16_t palette_reference_bit = 0x8000;
constexpr uint16_t palette_last_number = 1023;   // the show file keeps numbers 1-1023
inline int palette_type_of(uint16_t id) { return (id >> 12) & 7; }
inline bool palette_type_valid(int type) { return type >= 1 && type <= palette_type_count; }
inline uint16_t palette_id(int type, uint16_t number) { return uint16_t(type << 12 | number); }
inline uint16_t palette_reference(uint16_t id) { return uint16_t(id | palette_reference_bit); }

// The 64-bit attribute set of a type 1-4 (intensity, position, colour, beam); 0 otherwise.
uint64_t palette_type_attributes(int type);
inline bool attribute_in(uint64_t mask, uint32_t attribute) { return (mask >> (attribute & 63)) & 1; }

// The first palette of the type whose name matches without regard to case (and whose icon is
// `icon` when that is not 0); null when none.
Palette** find_palette_by_name(const char* name, uint32_t icon, int type);
// A free slot of id's type; id gets the number. With "Use first free" the lowest empty number,
// else the one after the highest used (or the highest empty below it when the last is used).
Palette** find_free_palette_slot(uint16_t& id);
const char* palette_name(uint16_t id);
// "I", "P", "C", "B" for each type whose attributes the palette's mask meets and "L" when flags
// bit 0 says it refers to other palettes, into out (room for 6 characters); empty for none.
void format_palette_attribute_letters(char* out, const Palette* palette);

// The channel's own entry (entries are sorted by channel); null when none.
const PaletteEntry* find_palette_entry(const Palette* palette, uint32_t channel);
// The entry that gives a channel its value: its own, or for an element of a multi-element head
// the head's first-element channel of the same attribute. entry_count when none.
uint32_t palette_entry_index_for_channel(uint32_t channel, const Palette* palette);
// The channel of the same head with the same attribute on element 1 that is neither a fine nor a
// third byte; 0 when none.
uint32_t find_same_attribute_element_channel(uint32_t channel);
// Each channel the palette holds gets its entry index in its scratch index (the caller sets the
// others to no_palette_entry first). 1.
constexpr uint32_t no_palette_entry = 0xFFFFFFFF;
int index_palette_channels(uint16_t id);
// The channel's programmer value and reference from the palette; 1 when the palette holds it.
int set_channel_from_palette(uint16_t id, uint32_t channel);

int new_single_entry_palette(uint32_t channel, uint8_t value, const char* name, uint16_t id, Palette** slot,
                             uint32_t icon);
// Sets or inserts the channel's entry (entries stay sorted); 0 for an empty slot, channel 0 or
// when the grown palette cannot be allocated (the old one then stays).
int set_palette_entry(uint32_t channel, uint8_t value, uint16_t reference, Palette** slot);
int remove_channel_from_palette(uint32_t channel, Palette** slot);
int select_heads_in_palette(uint16_t id);
// Deletes the entries whose channel's attribute is in mask; an emptied palette is freed.
int remove_attributes_from_palette(uint16_t id, uint64_t mask);

// Selected channels of an attribute in mask take the palette's values and refer to it (or to the
// entry's own reference with nested set, or hold hard values when `object` is given). The times
// typed on the command line (fanned over the heads in the fan's order) become the channels' own
// times, and the command line is cleared; while such a fade runs an untimed apply right after it
// changes nothing. 0 for an invalid id or an empty slot.
int apply_palette_to_selected_heads(uint16_t id, uint64_t mask, bool nested, const Palette* object);
// Every cue, stack list and palette that refers to id takes the palette's current values (or
// hard values when the palette is gone), then the playbacks are refreshed.
void update_palette_references(const Palette* palette, uint16_t id);
void clear_references_in_palette(uint16_t id);
// The multi-console change note of a palette.
int palette_changed(uint16_t id);
// Engine command 56: (id, flags) of every palette used by FX (flag 0x2), intensity, position,
// colour and beam tables in turn, by number; none while "Remote tracker protocol" is off.
int post_palette_list_to_engine();
