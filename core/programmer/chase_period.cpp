/*
 * Looks the period up through the playback's current step. The stack, its step array and the step
 * index are tested before the step is read, and the cue number is held within the table before it
 * is used.
 */
#include "core/programmer/chase_period.h"

#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"

uint32_t playback_chase_period(uint16_t playback) {
    if (playback >= playback_count) return 0;
    const CueStack* stack = playback_state.stack[playback];
    const uint16_t step = playback_state.current_step[playback];
    if (!stack || !stack->steps || step >= stack->step_count) return 0;
    const CueStep& current = stack->steps[step];
    if (step_is_chase(&current)) return stack->chase_step_ms;
    const Cue* cue = current.cue_number <= max_cue_number ? cue_table[current.cue_number] : nullptr;
    return cue && cue->fx_list ? cue->fx_list->period_ms : 0;
}
