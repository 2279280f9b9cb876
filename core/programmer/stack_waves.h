#pragma once
// FX waves made from a cue stack: each step becomes a wave step, each head a wave head and each
// attribute a wave attribute. GUI thread.
#include <cstdint>

#include "core/heads/attributes.h"
#include "core/programmer/text_helpers.h"

struct FxWave;

// The attributes list_stack_attributes found, in order of first appearance: id = attribute,
// name = the channel's name in its head type.
extern ValueNameEntry stack_attribute_choices[attribute_count];

// The wave of stack s named after the first 15 characters of name, not put into wave_list (the
// caller frees it). Channels without a head type or excluded from FX are skipped, and while the
// programmer filter is on so are attributes outside it. Null for a missing stack, an empty name or
// a stack without steps, and after the errors "Too many heads/steps" and "No attributes".
FxWave* build_wave_from_stack(uint16_t stack_number, const char* name, int single_attribute);
// The number of distinct attributes (at most 64) the stack's patched FX channels use; fills
// stack_attribute_choices and sets their bits in mask. 0 for a missing stack or mask.
int list_stack_attributes(uint16_t stack_number, AttributeMask* mask);
