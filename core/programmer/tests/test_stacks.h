#pragma once
// Cue stacks for tests: the stack table's record with its steps linked in a ring.
#include <cstdint>
#include <vector>

#include "core/show/cue_table.h"

// Stack `number` in the stack table, step i playing cues[i] (0: none) with id i + 1, each step's
// next the one after it (the last's the first) and its second the one before.
inline CueStack* put_ring_stack(uint16_t number, const std::vector<uint16_t>& cues) {
    CueStack* s = new_cue_stack(number);
    const uint16_t n = uint16_t(cues.size());
    if (n) s->steps = new_cue_steps(n);
    s->step_count = n;
    for (uint16_t i = 0; i < n; ++i) {
        CueStep& step = s->steps[i];
        step.cue_number = cues[i];
        step.cue_id = float(i + 1);
        step.next_step = uint16_t((i + 1) % n);
        step.second_step = uint16_t((i + n - 1) % n);
        step.index = i;
    }
    cue_stack_table[number] = s;
    return s;
}
