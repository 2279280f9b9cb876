/*
 * Takes the start step, options, level word and fixed rates from a stack record and passes them to
 * the general posting functions, whose result goes back to the caller.
 */
#include "core/engine/engine_playback_builders.h"

#include "core/engine/engine_builders.h"

namespace engine {

namespace {

constexpr uint32_t masters_not_affect_level = 0x8000000;   // option word A
constexpr uint16_t last_stack_slot = 202;

}  // namespace

int engine_post_load_playback_stack(uint16_t slot, const CueStack* stack, uint16_t engine_order) {
    if (!stack) return 0;
    // A stored step past the end falls back to the first one: step 5 of 5 starts at 0.
    const uint16_t start = stack->current_step < stack->step_count ? stack->current_step : 0;
    return engine_post_load_stack(slot, stack, engine_stack_options(*stack), engine_order, start);
}

int engine_post_stack_playback_levels(uint16_t slot, const CueStack* stack, uint16_t output_level, uint16_t swop,
                                      uint16_t level) {
    const uint32_t word = stack && slot < last_stack_slot ? stack->level_word : 0xffffffffu;
    return engine_post_playback_levels(slot, output_level, swop, level, word);
}

int engine_post_stack_playback_rates(uint16_t slot, const CueStack* stack, uint16_t speed, uint16_t mode,
                                     uint16_t size) {
    // The option overrides all three arguments: speed and size become 256, which is unity, and
    // mode becomes 0.
    if (stack && slot <= last_stack_slot && (stack->option_word_1 & masters_not_affect_level))
        return engine_post_playback_rates(slot, 256, 0, 256);
    return engine_post_playback_rates(slot, speed, mode, size);
}

}  // namespace engine
