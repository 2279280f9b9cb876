#pragma once
// Editing a loaded head type in place: its channel list, ranges, presets, macros, multi-patch slots
// and element entries. Ranges, preset entries and macros name channels by index, so every change
// of the channel list renumbers them, and the derived channel data is recomputed afterwards.
// Every operation returns 1 when done and 0 when refused; an allocation failure leaves the head
// type as it was.
#include <cstdint>

#include "core/heads/personality.h"

// Channels: refused for a head type in use (set count, insert, delete, move).
int recount_channel_ranges(Personality* p);
int set_personality_channel_count(Personality* p, uint16_t n);
int delete_personality_channel(Personality* p, uint16_t index);
int insert_personality_channel(Personality* p, uint16_t index);
int copy_personality_channel(Personality* p, uint16_t from, uint16_t to);
int move_personality_channel(Personality* p, uint16_t from, uint16_t to);

// Ranges.
int sort_personality_ranges(Personality* p);
int delete_attribute_range(Personality* p, uint16_t index);
int insert_attribute_range(Personality* p, uint16_t index);
int copy_attribute_range(Personality* p, uint16_t from, uint16_t to);

// Presets (a list addressed by 0-based position); the calls that give a preset give null when refused.
PersonalityPreset* personality_preset_at(const Personality* p, uint16_t n);
PersonalityPreset* insert_personality_preset(Personality* p, PersonalityPreset* after, uint16_t entries);
PersonalityPreset* add_personality_preset(Personality* p, uint16_t n);
PersonalityPreset* resize_personality_preset(Personality* p, PersonalityPreset* preset, uint16_t entries);
PersonalityPreset* resize_preset_entries(PersonalityPreset* preset, uint16_t entries);
int replace_personality_preset(Personality* p, const PersonalityPreset* source, PersonalityPreset* target);
int delete_personality_preset(Personality* p, PersonalityPreset* preset);

// Macros: data is the channel index list, then step rows of one time byte and one value per channel.
PersonalityMacro* personality_macro_at(const Personality* p, uint16_t n);
PersonalityMacro* insert_personality_macro(Personality* p, PersonalityMacro* after, uint16_t steps,
                                           uint16_t channels);
int delete_personality_macro(Personality* p, PersonalityMacro* macro);
int replace_personality_macro(Personality* p, const PersonalityMacro* source, PersonalityMacro* target);
int set_macro_channel_count(Personality* p, PersonalityMacro* macro, uint16_t n);
int set_macro_step_count(Personality* p, PersonalityMacro* macro, uint16_t n);

// Multi-patch slots and element entries.
int delete_multi_patch_slot(Personality* p, uint16_t index);
int insert_multi_patch_slot(Personality* p, uint16_t index);
int copy_multi_patch_slot(Personality* p, uint16_t from, uint16_t to);
int resize_personality_elements(Personality* p, uint16_t n);
int copy_personality_element(Personality* p, uint16_t from, uint16_t to);
