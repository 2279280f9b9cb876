#pragma once
// Builders of the playback commands that read the console's stack record: the level word it
// carries, its fixed rates and its load options. Each returns 1 when queued, 0 otherwise.
#include <cstdint>

#include "core/engine/engine_stack_copy.h"

namespace engine {

// Command 10: a copy of the stack with its stored current step as the start step.
int engine_post_load_playback_stack(uint16_t slot, const CueStack* stack, uint16_t engine_order);
// Command 11: a playback with a stack carries the stack's level word; without one the slot keeps its own.
int engine_post_stack_playback_levels(uint16_t slot, const CueStack* stack, uint16_t output_level, uint16_t swop,
                                      uint16_t level);
// Command 42: a stack whose "Masters affect level" is "No" runs at unity whatever is asked.
int engine_post_stack_playback_rates(uint16_t slot, const CueStack* stack, uint16_t speed, uint16_t mode,
                                     uint16_t size);

}  // namespace engine
