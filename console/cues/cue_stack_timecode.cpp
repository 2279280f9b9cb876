/*
 * Switches a cue stack between the console's timecode and its playback's own clock, sets, stops
 * and restarts that clock, and edits the key macros that serve as the stack's ten timecode tracks.
 * Buttons enter through one switch; those that need an answer leave a pending code, and the answer
 * comes back through cue_stack_timecode_answer. A track is an index into option_list, whose entry
 * is a macro number, or 0 when empty. Times are hundredths on the own clock and frames on external
 * timecode, so the source and the stored times have to change together.
 */
#include "console/cues/cue_stack_timecode.h"

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/cues/cue_stack_buttons.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_timings.h"
#include "console/cues/macro_window_steps.h"
#include "console/cues/step_edits.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_timecode.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_macros.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_clock.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/show/keypad_parse.h"
#include "core/input/cue_timecode.h"
#include "core/input/shell_state.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/show/object_store.h"
#include "core/show/show_link_seam.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/keyboard_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

// These codes travel through the window's pending answer, so each must differ from the codes other
// parts of the window use; cue_stack_timecode_answer passes on a code that is not listed here.
enum Pending : uint16_t {
    pending_timecode_source = 8, pending_timecode_switch = 9, pending_remove_track = 11, pending_timings_file = 15,
    pending_assign_track = 16,
};

uint16_t view_of(int id) {
    const ConsoleWindow* w = console_window(id);
    return w ? (w->view & 0xff) : 0;
}

// Null for no stack, a track past 9, an empty entry, a number beyond the table or a table slot
// without a macro. A non-null result therefore also proves that s is set and track is a valid
// index, which callers rely on when they read option_list next.
KeyMacro* track_macro(const CueStack* s, uint16_t track) {
    if (!s || track >= 10) return nullptr;
    const uint16_t n = s->option_list[track];
    return n && n <= max_key_macros ? key_macro_table[n] : nullptr;
}

// Times of whole seconds x 100 + the sub-second part, between hundredths and frames.
uint32_t converted(uint32_t t, bool to_frames) { return to_frames ? frames_from_hundredths(t) : hundredths_from_frames(t); }

void convert_track(KeyMacro* m, bool to_external) {
    const uint32_t from = to_external ? macro_timing_clock : macro_timing_timecode;
    // Only a macro still in the old unit is converted. As timing flips at the end, a macro that
    // two tracks share is converted once, and a second call with the same target changes nothing.
    if (!m || m->timing != from) return;
    for (uint32_t i = 0; m->steps && i < m->step_count; ++i) m->steps[i].time = converted(m->steps[i].time, to_external);
    m->timing = to_external ? macro_timing_timecode : macro_timing_clock;
}

void remove_track(CueStack* s, uint16_t track) {
    if (KeyMacro* m = track_macro(s, track)) {
        const uint16_t n = s->option_list[track];
        send_remove_key_macro(n);
        free_key_macro(m);
        // The slot is emptied along with the free, so track_macro finds nothing under this number,
        // even through another track that holds it too.
        key_macro_table[n] = nullptr;
    }
    // Cleared even when no macro was found, so a number whose macro is already gone leaves the
    // track as well.
    s->option_list[track] = 0;
}

void assign_track(CueStack* s, uint16_t track, const char* answer) {
    // Any nonzero entry counts as assigned, whether or not its macro still exists; remove_track
    // has to zero it first.
    if (!s || track >= 10 || s->option_list[track]) {
        post_command_line_message("No Stack or already assigned", true);
        return;
    }
    char* end = nullptr;
    const long n = std::strtol(answer, &end, 10);
    // The whole answer must be a number: an empty answer leaves end at the start, and "12a" leaves
    // it on the "a". The range is tested before n indexes the table.
    if (end == answer || *end || n < first_track_macro || n > last_track_macro || !key_macro_table[n]) {
        post_command_line_message("Invalid Key Macro", true);
        return;
    }
    s->option_list[track] = uint16_t(n);
    cue_stack_changed(s->number);
    post_command_line_message("Assigned Key Macro to this TC Track", false);
}

constexpr uint16_t simulation_on = 0x4, simulation_running = 0x8;
// While this bit is set in stack_flags, stored_timecode is the time from which button 407 starts
// the clock again.
constexpr uint32_t stack_clock_stopped = 0x1000;

void mark_clock_windows(bool setup_too) {
    if (setup_too) mark_window_dirty(4);
    mark_windows_14_26_dirty();
}

// The time typed for button 407: "*" is the one typed last.
uint32_t typed_timecode(CueStackWindowState& st) {
    // "*" skips the parse, so last_timecode keeps the earlier value. The text has to be read
    // before the next line empties it.
    if (std::strcmp(command_line_text, "*") != 0) st.last_timecode = parse_time_hundredths(command_line_text, false);
    set_command_line_text("");
    return st.last_timecode;
}

// 406: simulation on or off on the console's timecode; on the own clock, back to 0.
int clock_restart_button(CueStackWindowState& st, const CueStack* s) {
    if (stack_on_external_timecode(s)) {
        // The xor flips this one bit atomically and leaves the other timecode state bits as they
        // are.
        engine::timecode_state.fetch_xor(simulation_on);
        mark_clock_windows(true);
        return 1;
    }
    if (st.playback >= playback_count || !playback_state.active[st.playback]) return 0;
    set_playback_internal_timecode(st.playback, 0);
    post_command_line_message("Restarted internal timecode", false);
    return 1;
}

// 407: with a typed time the clock goes there; without, it starts or stops.
int clock_set_button(int id, CueStackWindowState& st, CueStack* s) {
    const bool typed = command_line_text[0] != 0;
    if (stack_on_external_timecode(s)) {
        if (typed) {
            engine::request_timecode_jump(int32_t(typed_timecode(st)));
            post_command_line_message("Changed timecode", false);
        } else {
            engine::timecode_state.fetch_xor(simulation_running);
        }
        mark_clock_windows(true);
        return 1;
    }
    if (st.playback >= playback_count || !playback_state.active[st.playback]) return 0;
    if (typed) {
        const uint32_t time = typed_timecode(st);
        // Kept in the stack too, because starting a stopped clock reads stored_timecode and should
        // go on from the typed time.
        s->stored_timecode = int32_t(time);
        set_playback_internal_timecode(st.playback, time);
        post_command_line_message("Changed timecode", false);
    } else if (s->stack_flags & stack_clock_stopped) {
        s->stack_flags &= ~stack_clock_stopped;
        // Takes up the time saved by the stop: a clock stopped at 4200 stores 4200 and sets the
        // bit, and the next press clears the bit and sets the clock to 4200.
        set_playback_internal_timecode(st.playback, uint32_t(s->stored_timecode));
        cue_stack_window_push_stack(id);
    } else {
        s->stored_timecode = int32_t(playback_elapsed_time(st.playback));
        s->stack_flags |= stack_clock_stopped;
        cue_stack_window_push_stack(id);
    }
    mark_clock_windows(false);
    return 1;
}

// 204 in the timecode view: a recording under way ends (and a track on external timecode then
// plays against the clock); otherwise the track's macro takes insertions at the cursor, or a new
// macro is recorded into an empty track with the playback's clock started from 0.
int record_track_button(int id, CueStackWindowState& st) {
    CueStack* s = st.shown;
    // -1 stands for no playback; the branches below test for it before they use row as a table
    // index.
    const int row = st.playback < playback_count ? int(st.playback) : -1;
    // Tested before the null check on s, so a recording can be ended even when the window shows no
    // stack.
    if (key_macro_recording) {
        finish_key_macro_recording(false);
        // Reading option_list is allowed here although s may be null, since both conditions are
        // false for a null stack.
        if (stack_on_external_timecode(s) && track_macro(s, st.track)) trigger_key_macro(s->option_list[st.track], false, row);
    } else if (!s) {
        return 0;
    } else if (track_macro(s, st.track)) {
        const uint16_t n = s->option_list[st.track];
        stop_key_macro(n);
        const ConsoleWindow* w = console_window(id);
        // The cursor counts items, not rows: with 4 columns, item 9 is row 2, and the insertion
        // starts there.
        const uint32_t cursor_row = w && w->columns ? w->cursor / w->columns : 0;
        start_key_macro_insert(n, uint16_t(cursor_row), 0);
        post_command_line_message(stack_on_external_timecode(s) ? "Inserting into track - ext timecode"
                                                                 : "Inserting into track - restarted PB",
                                  false);
    } else {
        const uint32_t n = first_free_key_macro(first_track_macro);
        // Track macros have their own number range, the same one assign_track accepts, so a free
        // number outside it is refused.
        if (n < first_track_macro || n > last_track_macro) {
            post_command_line_message("No free key macro", true);
            return 0;
        }
        char name[32];
        // Stack 5 with track index 0 gives "CS5 TRK1". The name stands on the command line while
        // the recording starts and is cleared on either outcome, so it is not left behind as typed
        // input.
        std::snprintf(name, sizeof name, "CS%i TRK%i", int(s->number), st.track + 1);
        set_command_line_text(name);
        const bool external = stack_on_external_timecode(s);
        // The timing chosen here fixes the unit of the recorded times, and convert_track later
        // goes by it.
        if (!start_key_macro_recording(uint16_t(n), external ? macro_timing_timecode : macro_timing_clock, row, 0)) {
            set_command_line_text("");
            return 0;
        }
        set_command_line_text("");
        // Entered only once the recording has started, so a refused start leaves the track empty.
        s->option_list[st.track] = uint16_t(n);
        if (external) {
            post_command_line_message("Recording track - ext timecode", false);
        } else {
            // A playback already running just has its clock put back to 0; an idle one is
            // activated instead, after its output level is updated.
            if (row >= 0 && playback_state.active[row]) {
                set_playback_internal_timecode(uint16_t(row), 0);
            } else if (row >= 0) {
                update_playback_output_level(uint16_t(row));
                activate_playback(uint16_t(row), false, 0);
            }
            post_command_line_message("Recording track - restarted PB", false);
        }
    }
    if (s) cue_stack_changed(s->number);
    cue_stack_relabel_buttons(id);
    return 1;
}

}  // namespace

void set_stack_internal_timecode(CueStackWindowState& st, uint32_t time) {
    if (stack_on_external_timecode(st.shown)) {
        // On external timecode the console's clock is asked to jump, and neither the stack's
        // stored time nor the playback's own clock is touched.
        engine::request_timecode_jump(int32_t(time));
        return;
    }
    // A stopped clock starts again from the time.
    if (st.shown) st.shown->stored_timecode = int32_t(time);
    if (st.playback < playback_count) set_playback_internal_timecode(st.playback, time);
}

bool stack_has_timecode(const CueStack* s) { return s && (s->stack_flags & 0x80); }

// False for a null stack, as is stack_has_timecode, so callers may ask before they check the
// stack.
bool stack_on_external_timecode(const CueStack* s) { return s && (s->option_word_1 & stack_external_timecode); }

int convert_stack_timecode(CueStack* s, bool to_external) {
    if (!s) return 0;
    // Steps are converted only when the source really changes; otherwise a repeated call would
    // convert frames a second time.
    if (stack_on_external_timecode(s) != to_external) {
        if (to_external) s->option_word_1 |= stack_external_timecode;
        else s->option_word_1 &= ~stack_external_timecode;
        for (uint32_t i = 0; s->steps && i < s->step_count; ++i) {
            CueStep& step = s->steps[i];
            // Without the timecode flag, trigger_time is not a timecode time and keeps its value.
            if (step.step_flags & step_timecode) step.trigger_time = converted(step.trigger_time, to_external);
        }
    }
    // Outside the condition on purpose: a track's macro can carry the other timing even when the
    // stack's source already matches, and convert_track skips those that fit.
    for (uint16_t t = 0; t < 10; ++t) convert_track(track_macro(s, t), to_external);
    return 1;
}

// Returns -1 when the button has no timecode meaning in the current state, 0 when it is refused
// and 1 when it is done or a question is open.
int cue_stack_timecode_button(int id, int button, bool shift) {
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    const bool view3 = view_of(id) == cue_view_timecode;
    // True only with a stack shown, so the cases that test it can use s without a null check.
    const bool timecode = stack_has_timecode(s) || (view3 && s);
    switch (button) {
    case 400:
        if (!view3) return -1;
        // record_track_button looks up st.track again when the recording ends, so the track must
        // not change in between.
        if (key_macro_recording) {
            post_command_line_message("Can not change macro whilst recording", true);
            return 0;
        }
        // With SHIFT the track goes down and stays at 0; without it the track goes up and wraps
        // from 9 to 0.
        st.track = shift ? uint16_t(st.track ? st.track - 1 : 0) : uint16_t((st.track + 1) % 10);
        cue_stack_relabel_buttons(id);
        return 1;
    case 402:
        if (!timecode) return -1;
        cue_stack_ask(id, pending_timecode_source,
                      stack_on_external_timecode(s) ? "Change timecode to internal?" : "Change timecode to external?");
        return 1;
    case 403:
        if (!timecode) return -1;
        if (shift) {
            // SHIFT skips the question by setting up what the dialog would leave, the pending code
            // and a "Y" on the command line, and then running the normal answer path.
            st.pending = pending_timecode_switch;
            set_command_line_text("Y");
            return cue_stack_dialog_answer(id);
        }
        cue_stack_ask(id, pending_timecode_switch,
                      (s->option_word_7 & stack_timecode_off) ? "Turn timecode on for this Cue Stack?"
                                                              : "Turn timecode off for this Cue Stack?");
        return 1;
    case 204:
        if (!view3) return -1;
        return record_track_button(id, st);
    case 406:
        if (!timecode) return -1;
        return clock_restart_button(st, s);
    case 407:
        if (!timecode) return -1;
        return clock_set_button(id, st, s);
    case 205:
        if (!view3) return -1;
        if (track_macro(s, st.track)) return 0;
        // Set by hand because the keyboard dialog is opened directly; cue_stack_ask is given the
        // code as an argument.
        st.pending = pending_assign_track;
        open_keyboard_dialog(id, "Enter macro ID to assign to this TC track", "");
        return 1;
    case 208:
        if (!view3) return -1;
        return cue_stack_import_timings(id);
    case 209:
        if (!view3) return -1;
        return cue_stack_make_cues(id);
    case 211:
        if (!view3) return -1;
        cue_stack_ask(id, pending_remove_track, "Remove track from Cue Stack?");
        return 1;
    default: return -1;
    }
}

// True means the pending code belonged here, even when the answer was refused or no stack is
// shown; false leaves it to the caller.
bool cue_stack_timecode_answer(int id, uint16_t pending, const char* answer, bool yes) {
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    if (pending == pending_timings_file) {
        cue_stack_take_timings_file(answer);
        return true;
    }
    // This answer and the file answer above are texts, not a yes or no, so they are handled before
    // the confirmation test. assign_track refuses a null stack itself.
    if (pending == pending_assign_track) {
        assign_track(s, st.track, answer);
        cue_stack_relabel_buttons(id);
        return true;
    }
    if (pending != pending_timecode_source && pending != pending_timecode_switch && pending != pending_remove_track)
        return false;
    if (!s) return true;
    if (!yes) {
        post_command_line_message("Not confirmed", true);
        return true;
    }
    if (pending == pending_timecode_source) {
        // The target is worked out from the source in force when the answer arrives, not from when
        // the question was put.
        convert_stack_timecode(s, !stack_on_external_timecode(s));
        cue_stack_window_push_stack(id);
        post_command_line_message("Changed timecode", false);
    } else if (pending == pending_timecode_switch) {
        s->option_word_7 ^= stack_timecode_off;
        cue_stack_window_push_stack(id);
        // Read after the flip, so the message names the new state.
        post_command_line_message((s->option_word_7 & stack_timecode_off) ? "Timecode turned off for this Cue Stack"
                                                                          : "Timecode turned on for this Cue Stack",
                                  false);
    } else {
        remove_track(s, st.track);
        mark_windows_14_26_dirty();
    }
    cue_stack_relabel_buttons(id);
    return true;
}

// The row tests in the view functions below lean on this count: a row below it proves that a stack
// is shown and its track has a macro, so they use st.shown unchecked.
uint32_t timecode_view_rows(int id) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    const KeyMacro* m = track_macro(st.shown, st.track);
    return m ? m->step_count : 0;
}

int timecode_view_current_row(int id) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    const CueStack* s = st.shown;
    const KeyMacro* m = track_macro(s, st.track);
    if (!m || !m->steps || st.playback >= playback_count || !playback_state.active[st.playback]) return -1;
    const int64_t now = stack_on_external_timecode(s) ? int64_t(engine::timecode_value.load())
                                                      : int64_t(playback_elapsed_time(st.playback));
    int reached = -1;
    // There is no early exit, so the highest row whose time has passed wins, even if the times are
    // out of order. Times 0, 500 and 900 with the clock at 620 give row 1; before the first time
    // the result stays -1.
    for (uint32_t i = 0; i < m->step_count; ++i)
        if (int64_t(m->steps[i].time) <= now) reached = int(i);
    return reached;
}

void timecode_view_cell(int id, uint32_t item, WindowCell* cell) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    if (item / timecode_view_columns >= timecode_view_rows(id)) return;
    key_macro_step_cell(cell, item, st.shown->option_list[st.track], timecode_view_columns);
    // The event the clock has reached reads as running.
    if (int(item / timecode_view_columns) == timecode_view_current_row(id)) cell->colour = 1;
}

int timecode_view_set(int id, uint32_t item, bool first) {
    CueStackWindowState& st = cue_stack_window_state(id);
    if (item / timecode_view_columns >= timecode_view_rows(id)) return 0;
    // The encoder passes true where this passes false, with the turned amount on the command line.
    if (!set_key_macro_step_value(item, st.shown->option_list[st.track], timecode_view_columns, false, first)) return 0;
    cue_stack_changed(st.shown->number);
    mark_windows_14_26_dirty();
    return 1;
}

int timecode_view_remove(int id, uint32_t item) {
    CueStackWindowState& st = cue_stack_window_state(id);
    const uint32_t row = item / timecode_view_columns;
    if (row >= timecode_view_rows(id)) return 0;
    if (!delete_key_macro_step(st.shown->option_list[st.track], row)) return 0;
    cue_stack_changed(st.shown->number);
    mark_windows_14_26_dirty();
    return 1;
}

// Works in two passes: it gathers the chosen items that hold a timecode time together with the
// earliest of those times, then moves them by one common amount. Returns -1 when the turn is not
// for timecode, 0 when nothing moves and 1 when times were changed.
int cue_stack_timecode_encoder(int id, int32_t steps) {
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    ConsoleWindow* w = console_window(id);
    const bool view3 = view_of(id) == cue_view_timecode;
    if (!s || !w || !w->columns || (!view3 && !stack_has_timecode(s))) return -1;
    // The remainder keeps the index inside the ten entries, as this read comes before track_macro
    // checks the track.
    const uint16_t macro = view3 ? s->option_list[st.track % 10] : 0;
    const KeyMacro* m = view3 ? track_macro(s, st.track) : nullptr;
    if (view3 && !m) return 0;
    // The chosen items this turn acts on, and the earliest of their times.
    std::vector<uint32_t> items;
    int64_t earliest = INT64_MAX;
    uint32_t item = 0;
    for (uint32_t n = 0; window_item_range(id, &item, n); ++n) {
        const uint32_t row = item / w->columns;
        if (view3) {
            // In the track view only items in column 1 take a turn; others in the chosen range are
            // passed over.
            if (row >= m->step_count || item % w->columns != 1) continue;
            earliest = std::min<int64_t>(earliest, m->steps[row].time);
        } else {
            if (row >= s->step_count || cue_stack_column_kind(st.column_mode, item % w->columns) != cue_column_wait ||
                !(s->steps[row].step_flags & step_timecode))
                continue;
            earliest = std::min<int64_t>(earliest, s->steps[row].trigger_time);
        }
        items.push_back(item);
    }
    // The timecode view keeps the turn to itself even with nothing to move, while in other views
    // -1 tells the caller that no timecode item was chosen.
    if (items.empty()) return view3 ? 0 : -1;
    if (steps < 0 && earliest <= 0) {
        clear_command_line_message();
        return 0;
    }
    // Limits the turn by the earliest time so that the spacing survives: times 300 and 800 turned
    // by -500 move by -300 to 0 and 500. Limiting each item alone would put both at 0.
    if (steps < 0 && earliest + steps < 0) steps = int32_t(-earliest);
    char text[16];
    std::snprintf(text, sizeof text, "%i", int(steps));
    // set_key_macro_step_value has no argument for the amount, so it is placed on the command
    // line; set_step_wait gets the same text directly.
    set_command_line_text(text);
    for (size_t k = 0; k < items.size(); ++k) {
        if (view3) {
            set_key_macro_step_value(items[k], macro, timecode_view_columns, true, k == 0);
        } else {
            CueStep& step = s->steps[items[k] / w->columns];
            // Turns move timecode times only.
            if (!(step.step_flags & step_timecode)) {
                if (k == 0) st.run_was_timecode = false;
                continue;
            }
            set_step_wait(*s, step, text, true, k == 0, &st.run_was_timecode);
        }
    }
    set_command_line_text("");
    clear_command_line_message();
    // Once after the whole run, so the step times are worked out from the final waits before the
    // stack is pushed.
    recalc_stack_step_times(s);
    cue_stack_window_push_stack(id);
    return 1;
}

int timecode_view_prompt(int id, uint32_t item, int* kind, char* prompt, const SelectChoice** list, int* count,
                         int* choice) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    // On a row past the track's end the output arguments are left untouched, so the caller may
    // read them only after a nonzero result.
    if (item / timecode_view_columns >= timecode_view_rows(id)) return 0;
    return key_macro_step_prompt(kind, prompt, list, count, choice, item, st.shown->option_list[st.track],
                                 timecode_view_columns);
}
