/*
 * Selects the heads of the cue on a playback's current step, taking that step from the stack and
 * not from the playback table.
 */
#include "core/programmer/playback_selection.h"

#include "core/input/command_line_messages.h"
#include "core/programmer/playback_tables.h"
#include "core/show/cue_table.h"
#include "core/show/selection.h"

int select_heads_from_playback(int32_t playback) {
    if (playback < 0 || playback >= 202) return 0;
    const CueStack* stack = playback_state.stack[playback];
    if (!stack || !stack->steps || stack->current_step >= stack->step_count) return 0;
    const uint16_t cue_number = stack->steps[stack->current_step].cue_number;
    // A number beyond the table or an empty entry gives null, and then nothing is selected.
    const Cue* cue = cue_number <= max_cue_number ? cue_table[cue_number] : nullptr;
    if (cue) {
        select_cue_heads(cue, 0);
        post_command_line_message("Selected heads from Playback", false);
    }
    return 0;
}
