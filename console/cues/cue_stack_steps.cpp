#include "console/cues/cue_stack_steps.h"

#include <cstdio>
#include <string>

#include "console/cues/cue_stack_buttons.h"
#include "console/cues/cue_stack_state.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/programmer/cue_table.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/show/cue_stack_edit.h"
#include "core/show/free_numbers.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t step_mark_cue = 0x8000;
constexpr uint32_t option_copy_mode = 62, copy_unlinked_no_state = 2;

// The stores, the cue stack windows and the playback window show the stack's steps.
void mark_step_windows_dirty() {
    for (int other : {16, 13, 17}) mark_window_dirty(other);
    mark_windows_14_26_dirty();
}

// "Recorded Cue id 2.00 on Cue Stack 5 " for the first item of a run; later items of the same
// run say "Cues".
void report_recording(const CueStack& s, float cue_id, bool later_item) {
    const char* verb = record_mode == 1 ? "Merged programmer with" : record_mode == 2 ? "Removed programmer from" : "Recorded";
    char text[160];
    if (later_item)
        std::snprintf(text, sizeof text, "%s Cues on Cue Stack %i ", verb, int(s.number));
    else
        std::snprintf(text, sizeof text, "%s Cue id %2.2f on Cue Stack %i ", verb, double(cue_id), int(s.number));
    set_window_operation_message(text);
}

int record_step(CueStack* s, uint32_t row, float cue_id, bool later_item) {
    if (!s) return 0;
    int done = 0;
    float id = cue_id;
    if (record_mode == 1 || record_mode == 2) {
        if (row >= s->step_count) return 0;
        const CueStep& step = s->steps[row];
        if (step.step_flags & step_mark_cue) {
            post_command_line_message("Can not record into Mark Cue", true);
            return 0;
        }
        id = step.cue_id;
        done = step.cue_number ? record_into_cue(step.cue_number, 0) : 0;
    } else {
        const uint32_t n = find_free_cue_number(1);
        if (!n) return 0;
        done = record_into_cue(n, 0) && insert_cue_step(s, n, row, cue_id, false);
        if (done && row < s->step_count) id = s->steps[row].cue_id;
    }
    if (done) report_recording(*s, id, later_item);
    push_cue_stack(s);
    mark_step_windows_dirty();
    return done;
}

}  // namespace

int record_into_stack_step(CueStack* s, uint32_t row, float cue_id) { return record_step(s, row, cue_id, false); }

int cue_stack_record_item(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    CueStack* s = cue_stack_window_state(id).shown;
    if (!w || w->columns == 0 || !s || (w->view & 0xff) != cue_view_list) return item_op_failed;
    const uint32_t row = item / w->columns;
    // One recording per chosen row: only the column the range began in acts.
    if ((w->state & window_selection) && item % w->columns != w->range_anchor % w->columns) return item_op_done;
    // Done only when recorded: the framework shows the recording's message for a done run.
    return record_step(s, row > s->step_count ? s->step_count : row, 0, !(w->state & window_first_item))
               ? item_op_done
               : item_op_failed;
}

int cue_stack_copy_item(int id, uint32_t destination, uint32_t source) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return item_op_failed;
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    if (!s || (w->view & 0xff) != cue_view_list || destination % w->columns != 0) return item_op_failed;
    if (w->state & window_first_item) {
        st.source_offset = st.destination_offset = 0;
        w->state &= ~window_first_item;
    }
    const int64_t from = int64_t(source / w->columns) + st.source_offset;
    const int64_t to = int64_t(destination / w->columns) + st.destination_offset;
    if (from < 0 || from >= s->step_count || to < 0 || to > s->step_count) return item_op_failed;
    if (programmer_options.programmer_tracking)
        record_options.copy_state = !setup_option_equals(option_copy_mode, copy_unlinked_no_state);
    const int copied = copy_step_within_stack(s, uint32_t(from), uint32_t(to));
    // The new step pushed the sources at and after it down by one.
    if (copied && to <= from) ++st.source_offset;
    fix_step_ids(s);
    push_cue_stack(s);
    mark_step_windows_dirty();
    return copied ? item_op_done : item_op_failed;
}
