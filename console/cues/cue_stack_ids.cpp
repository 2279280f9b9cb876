/*
 * Writes typed ids into the cue list while keeping the steps in ascending id order. An id or a run
 * of ids that fits between its neighbours is stored at once; otherwise a question is raised, and
 * nothing in the stack changes until it is answered. The SET with the answer passes through the
 * same functions, which then read the id again from the command line, move the steps and renumber.
 */
#include "console/cues/cue_stack_ids.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/cues/cue_stack_buttons.h"
#include "core/input/cue_timecode.h"
#include "core/input/status_line.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/engine_push.h"
#include "core/show/cue_table.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"

namespace {

// Checked before atof, which would turn other text into 0. ".5" and "12." pass; empty text, ".",
// "-1" and "1.2.3" do not.
bool plain_number(const char* t) {
    int dots = 0, digits = 0;
    for (const char* p = t; *p; ++p) {
        if (*p == '.') ++dots;
        else if (*p >= '0' && *p <= '9') ++digits;
        else return false;
    }
    return digits > 0 && dots <= 1;
}

bool asking(int id) { return (console_window(id)->state & window_confirm_pending) != 0; }

int set_one_id(int id, CueStack* s, uint32_t index, float value) {
    const CueStep* above = index > 0 ? &s->steps[index - 1] : nullptr;
    const CueStep* below = index + 1 < s->step_count ? &s->steps[index + 1] : nullptr;
    // Between neighbours 1 and 3 the id 2.5 fits and 3 does not. While a question is open, value
    // was parsed from the answer instead of an id, so it must not be stored.
    const bool fits = !asking(id) && (!above || value > above->cue_id) && (!below || value < below->cue_id) &&
                      !(above && cue_id_equal(above->cue_id, value)) && !(below && cue_id_equal(below->cue_id, value));
    if (fits) {
        s->steps[index].cue_id = value;
        return item_op_done;
    }
    // A pending question of this window: the SET carrying the answer takes this path at once.
    const int answer = confirm_window_action(id, "Move Cue within Cue Stack?");
    if (answer != item_op_done) return answer;
    // The confirmation put the typed id back on the command line.
    if (!plain_number(command_line_text)) return item_op_failed;
    s->steps[index].cue_id = round_cue_id(float(std::atof(command_line_text)));
    resort_stack_step(s, index);
    return item_op_done;
}

// Ids from first on, one per step, each kept below limit (0: none) where a step of 1, 0.1 or
// 0.01 allows.
std::vector<float> run_ids(float first, uint32_t count, float limit) {
    // With first 5, count 4 and limit 7 the ids are 5, 6, 6.1 and 6.2. The 0.01 step is taken even
    // when it reaches the limit, so the caller has to check the last id or raise the steps after
    // it.
    std::vector<float> ids{first};
    auto below_limit = [limit](float v) { return limit == 0 || (v < limit && !cue_id_equal(v, limit)); };
    while (ids.size() < count) {
        const float last = ids.back();
        float next = round_cue_id(last + 1.0f);
        if (!below_limit(next)) next = round_cue_id(last + 0.1f);
        if (!below_limit(next)) next = round_cue_id(last + 0.01f);
        ids.push_back(next);
    }
    return ids;
}

int set_run_ids(int id, CueStack* s, uint32_t lo, uint32_t hi, float value) {
    const uint32_t count = hi - lo + 1;
    const float above = lo > 0 ? s->steps[lo - 1].cue_id : 0;
    const float below = hi + 1 < s->step_count ? s->steps[hi + 1].cue_id : 0;
    std::vector<float> ids = run_ids(value, count, below);
    // The ids ascend, so testing the first against the step above and the last against the step
    // below covers the whole run.
    const bool fits = !asking(id) && (lo == 0 || (value > above && !cue_id_equal(value, above))) &&
                      (below == 0 || (ids.back() < below && !cue_id_equal(ids.back(), below)));
    if (fits) {
        for (uint32_t k = 0; k < count; ++k) s->steps[lo + k].cue_id = ids[k];
        return item_op_done;
    }
    const int answer = confirm_window_action(id, "Move Cues within Cue Stack?");
    if (answer != item_op_done) return answer;
    if (!plain_number(command_line_text)) return item_op_failed;
    value = round_cue_id(float(std::atof(command_line_text)));
    // The run goes before the first other step at or above the typed id, and keeps below it.
    uint32_t place = s->step_count;
    for (uint32_t i = 0; i < s->step_count; ++i)
        if ((i < lo || i > hi) && (s->steps[i].cue_id > value || cue_id_equal(s->steps[i].cue_id, value))) {
            place = i;
            break;
        }
    ids = run_ids(value, count, place < s->step_count ? s->steps[place].cue_id : 0);
    uint32_t first = lo;
    // A place right after the run means that it stays. Moving down, each step that leaves brings
    // the next one to row lo: with rows 1 and 2 and place 5, both go from row 1 and end in rows 3
    // and 4.
    if (place > hi + 1) {
        for (uint32_t k = 0; k < count; ++k) move_stack_step(s, lo, place, ids[k], true);
        first = place - count;
    } else if (place < lo) {
        // Moving up, the rows still to go keep their positions, so source and target both advance
        // by one.
        for (uint32_t k = 0; k < count; ++k) move_stack_step(s, lo + k, place + k, ids[k], true);
        first = place;
    }
    // Gives the ids to a run that stayed in place, too.
    for (uint32_t k = 0; k < count; ++k) s->steps[first + k].cue_id = ids[k];
    // Later steps the new ids reach move up in steps of 0.01.
    for (uint32_t i = first + count; i < s->step_count; ++i) {
        // After 5, 5.01 and 5.02 a following 5.02 becomes 5.03; the first step already above its
        // predecessor ends the loop.
        const float before = s->steps[i - 1].cue_id;
        if (s->steps[i].cue_id > before && !cue_id_equal(s->steps[i].cue_id, before)) break;
        s->steps[i].cue_id = round_cue_id(before + 0.01f);
    }
    return item_op_done;
}

}  // namespace

int cue_stack_set_cue_id(int id, CueStack* s, uint32_t index) {
    ConsoleWindow* w = console_window(id);
    const char* typed = command_line_text;
    int result = item_op_done;
    bool acted = typed[0] != 0;
    if (typed[0]) {
        const float value = round_cue_id(float(std::atof(typed)));
        if (w->state & window_selection) {
            const uint32_t last = s->step_count - 1;
            // The range ends are cell numbers: with 8 columns, cells 26 and 10 lie in rows 3 and
            // 1, giving lo 1 and hi 3. The End row is cut back to the last step.
            const uint32_t lo = std::min(std::min(w->range_anchor, w->range_end) / w->columns, last);
            const uint32_t hi = std::min(std::max(w->range_anchor, w->range_end) / w->columns, last);
            // The run's top row does the work; the other rows only tidy.
            acted = index == lo;
            if (acted) result = set_run_ids(id, s, lo, hi, value);
        } else {
            result = set_one_id(id, s, index, value);
        }
        if (result != item_op_done) return result;
    }
    fix_step_ids(s);
    if (acted) cue_stack_window_push_stack(id);
    return item_op_done;
}
