/*
 * Declares the calls that create and release a head type and its arrays, presets and macros, where
 * free_personality releases the whole record and clear_personality_contents empties it but leaves
 * it usable.
 */
#pragma once
// Allocators and frees of head types and their parts, from the show heap.
#include <cstdint>

#include "core/heads/personality.h"

Personality* new_personality(uint16_t n);
PersonalityChannel* new_personality_channels(uint16_t n);
AttributeRange* new_attribute_ranges(uint16_t n);
PersonalityPreset* new_personality_preset(uint16_t n);
// Here n is the size of the data in bytes, not a number of steps.
PersonalityMacro* new_personality_macro(uint16_t n);
MultiPatchSlot* new_multi_patch_slots(uint16_t n);
PersonalityElement* new_personality_elements(uint16_t n);

void free_personality_preset(PersonalityPreset* preset);
void free_personality_macro(PersonalityMacro* macro);
void free_personality_channels(PersonalityChannel* channels);
void free_attribute_ranges(AttributeRange* ranges);
void free_multi_patch_slots(MultiPatchSlot* slots);
void free_personality_elements(PersonalityElement* elements);
void free_personality(Personality* p);
int clear_personality_contents(Personality* p);
