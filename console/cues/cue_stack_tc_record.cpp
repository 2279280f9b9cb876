/*
 * Gives steps of a cue stack the time at which they ran as their trigger time. Toggling the mode
 * on keeps the chosen run of rows in the cue stack window's state and posts it to the engine;
 * after that a reported timecode step inside the run is stamped, and the run's lower edge moves up
 * to it. Toggling again, or the end call, clears the state and then pushes the stack. That one
 * window state is shared throughout, so one stack records at a time.
 */
#include "console/cues/cue_stack_tc_record.h"

#include <algorithm>

#include "console/cues/cue_stack_buttons.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_timecode.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/playback_clock.h"
#include "core/programmer/playback_tables.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

CueStackWindowState& recorder() { return cue_stack_window_state(cue_stack_window_id); }

bool recording(const CueStack* s) {
    const CueStackWindowState& st = recorder();
    return s && st.tc_record && st.shown == s;
}

void tell_engine(uint16_t playback, bool on, uint16_t first, uint16_t last) {
    engine::engine_post_step_range_lock(playback, on ? 1 : 0, first, last);
}

void stop(CueStackWindowState& st) {
    st.tc_record = false;
    st.record_first = st.record_last = st.record_next = 0;
    tell_engine(st.playback, false, 0, 0);
    post_command_line_message("Finished recording timecode", false);
    invalidate_window(cue_stack_window_id);
}

// The timecode the stack runs against now: the console's for a stack on external timecode, else
// the playback's own clock.
uint32_t timecode_now(uint16_t playback, const CueStack* s) {
    if (stack_on_external_timecode(s)) {
        const int32_t t = engine::current_timecode_published.load(std::memory_order_relaxed);
        // Trigger times are unsigned, so a timecode below 0 counts as 0; a plain cast of -1 would
        // give 4294967295.
        return t < 0 ? 0 : uint32_t(t);
    }
    return uint32_t(playback_elapsed_time(playback));
}

}  // namespace

int cue_stack_toggle_tc_record(int id) {
    if (id != cue_stack_window_id) return 0;
    CueStackWindowState& st = cue_stack_window_state(id);
    if (st.tc_record) {
        stop(st);
        // The times taken are the stack's change: the other consoles get them now.
        cue_stack_window_push_stack(id);
        return 1;
    }
    CueStack* s = st.shown;
    // The bound on playback is tested before it indexes the table, and a stack with no steps is
    // refused, so step_count - 1 below cannot wrap.
    if (!s || s->step_count == 0 || st.playback >= playback_count || playback_state.stack[st.playback] != s) {
        post_command_line_message("No Cue Stack steps", true);
        return 0;
    }
    uint32_t first = 0, last = s->step_count - 1;
    const ConsoleWindow* w = console_window(id);
    if (w && (w->state & window_selection) && w->columns) {
        const uint32_t a = w->range_anchor / w->columns, b = w->range_end / w->columns;
        // With 8 columns, an anchor at item 42 and an end at item 17 give rows 5 and 2, so the run
        // is 2 to 5; with only 4 steps it is 2 to 3.
        first = std::min(std::min(a, b), last);
        last = std::min(std::max(a, b), last);
    }
    st.tc_record = true;
    st.record_first = st.record_next = uint16_t(first);
    st.record_last = uint16_t(last);
    invalidate_window(id);
    // Posted before the lower edge drops by one: for rows 5 to 8 the engine gets 5 to 8, while
    // steps 4 to 8 can take a time here.
    tell_engine(st.playback, true, st.record_first, st.record_last);
    // The step before the run is taken too: GO on it starts the run.
    if (st.record_first > 0) --st.record_first;
    post_command_line_message("Timecode record mode", false);
    return 1;
}

bool cue_stack_tc_recording(const CueStack* s) { return recording(s); }

int cue_stack_tc_record_step(uint16_t playback, const CueStack* s, uint32_t step) {
    if (!recording(s)) return 0;
    CueStackWindowState& st = recorder();
    if (step >= s->step_count || !(s->steps[step].step_flags & step_timecode)) return 0;
    if (step < st.record_first || step > st.record_last) return 0;
    s->steps[step].trigger_time = timecode_now(playback, s);
    // Earlier steps are refused from now on, while the same step run again takes a newer time.
    st.record_first = uint16_t(step);
    st.record_next = uint16_t(step + 1);
    invalidate_window(cue_stack_window_id);
    return 1;
}

int cue_stack_end_tc_record(uint16_t, const CueStack* s) {
    if (!recording(s)) return 0;
    CueStackWindowState& st = recorder();
    stop(st);
    cue_stack_window_push_stack(cue_stack_window_id);
    return 1;
}

bool cue_stack_row_awaits_record(int id, uint32_t row) {
    if (id != cue_stack_window_id) return false;
    const CueStackWindowState& st = recorder();
    return st.tc_record && row >= st.record_next && row <= st.record_last;
}
