#include "console/cues/cue_stack_timecode.h"

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "console/cues/cue_stack_buttons.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_timings.h"
#include "console/cues/macro_window_steps.h"
#include "console/cues/step_edits.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_macros.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/input/shell_state.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/show/object_store.h"
#include "core/show/show_link_seam.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/keyboard_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

enum Pending : uint16_t {
    pending_timecode_source = 8, pending_timecode_switch = 9, pending_remove_track = 11, pending_timings_file = 15,
    pending_assign_track = 16,
};

uint16_t view_of(int id) {
    const ConsoleWindow* w = console_window(id);
    return w ? (w->view & 0xff) : 0;
}

KeyMacro* track_macro(const CueStack* s, uint16_t track) {
    if (!s || track >= 10) return nullptr;
    const uint16_t n = s->option_list[track];
    return n && n <= max_key_macros ? key_macro_table[n] : nullptr;
}

// Times of whole seconds x 100 + the sub-second part, between hundredths and frames.
uint32_t converted(uint32_t t, bool to_frames) { return to_frames ? frames_from_hundredths(t) : hundredths_from_frames(t); }

void convert_track(KeyMacro* m, bool to_external) {
    const uint32_t from = to_external ? macro_timing_clock : macro_timing_timecode;
    if (!m || m->timing != from) return;
    for (uint32_t i = 0; m->steps && i < m->step_count; ++i) m->steps[i].time = converted(m->steps[i].time, to_external);
    m->timing = to_external ? macro_timing_timecode : macro_timing_clock;
}

void remove_track(CueStack* s, uint16_t track) {
    if (KeyMacro* m = track_macro(s, track)) {
        const uint16_t n = s->option_list[track];
        send_remove_key_macro(n);
        free_key_macro(m);
        key_macro_table[n] = nullptr;
    }
    s->option_list[track] = 0;
}

void assign_track(CueStack* s, uint16_t track, const char* answer) {
    if (!s || track >= 10 || s->option_list[track]) {
        post_command_line_message("No Stack or already assigned", true);
        return;
    }
    char* end = nullptr;
    const long n = std::strtol(answer, &end, 10);
    if (end == answer || *end || n < first_track_macro || n > last_track_macro || !key_macro_table[n]) {
        post_command_line_message("Invalid Key Macro", true);
        return;
    }
    s->option_list[track] = uint16_t(n);
    cue_stack_changed(s->number);
    post_command_line_message("Assigned Key Macro to this TC Track", false);
}

}  // namespace

bool stack_has_timecode(const CueStack* s) { return s && (s->stack_flags & 0x80); }

bool stack_on_external_timecode(const CueStack* s) { return s && (s->option_word_1 & stack_external_timecode); }

int convert_stack_timecode(CueStack* s, bool to_external) {
    if (!s) return 0;
    if (stack_on_external_timecode(s) != to_external) {
        if (to_external) s->option_word_1 |= stack_external_timecode;
        else s->option_word_1 &= ~stack_external_timecode;
        for (uint32_t i = 0; s->steps && i < s->step_count; ++i) {
            CueStep& step = s->steps[i];
            if (step.step_flags & step_timecode) step.trigger_time = converted(step.trigger_time, to_external);
        }
    }
    for (uint16_t t = 0; t < 10; ++t) convert_track(track_macro(s, t), to_external);
    return 1;
}

int cue_stack_timecode_button(int id, int button, bool shift) {
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    const bool view3 = view_of(id) == cue_view_timecode;
    const bool timecode = stack_has_timecode(s) || (view3 && s);
    switch (button) {
    case 400:
        if (!view3) return -1;
        if (key_macro_recorder.recording) {
            post_command_line_message("Can not change macro whilst recording", true);
            return 0;
        }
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
            st.pending = pending_timecode_switch;
            set_command_line_text("Y");
            return cue_stack_dialog_answer(id);
        }
        cue_stack_ask(id, pending_timecode_switch,
                      (s->option_word_7 & stack_timecode_off) ? "Turn timecode on for this Cue Stack?"
                                                              : "Turn timecode off for this Cue Stack?");
        return 1;
    case 205:
        if (!view3) return -1;
        if (track_macro(s, st.track)) return 0;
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

bool cue_stack_timecode_answer(int id, uint16_t pending, const char* answer, bool yes) {
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    if (pending == pending_timings_file) {
        cue_stack_take_timings_file(answer);
        return true;
    }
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
        convert_stack_timecode(s, !stack_on_external_timecode(s));
        push_cue_stack(s);
        post_command_line_message("Changed timecode", false);
    } else if (pending == pending_timecode_switch) {
        s->option_word_7 ^= stack_timecode_off;
        push_cue_stack(s);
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

void label_timecode_encoders(int id) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    const CueStack* s = st.shown;
    const bool view3 = view_of(id) == cue_view_timecode;
    char text[16] = "";
    if (view3) {
        std::snprintf(text, sizeof text, "Track %i", st.track + 1);
        char macro[16] = "";
        if (s && s->option_list[st.track % 10]) std::snprintf(macro, sizeof macro, "M%i", s->option_list[st.track % 10]);
        set_encoder_legend(400, "TC", text, macro, id, 400, 2, 0);
    }
    if (!(stack_has_timecode(s) || (view3 && s))) return;
    set_soft_button(402, "int/ext", "", "", id, 402, 0);
    set_soft_button(403, "on/off", "", "", id, 403, 0);
    set_encoder_legend(402, "TC", stack_on_external_timecode(s) ? "External" : "Internal", "", id, 402, 2, 0);
    set_encoder_legend(403, "TC", (s->option_word_7 & stack_timecode_off) ? "Off" : "On", "", id, 403, 2, 0);
}

uint32_t timecode_view_rows(int id) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    const KeyMacro* m = track_macro(st.shown, st.track);
    return m ? m->step_count : 0;
}

void timecode_view_cell(int id, uint32_t item, WindowCell* cell) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    if (item / timecode_view_columns >= timecode_view_rows(id)) return;
    key_macro_step_cell(cell, item, st.shown->option_list[st.track], timecode_view_columns);
}

int timecode_view_set(int id, uint32_t item, bool first) {
    CueStackWindowState& st = cue_stack_window_state(id);
    if (item / timecode_view_columns >= timecode_view_rows(id)) return 0;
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

int cue_stack_timecode_encoder(int id, int32_t steps) {
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    ConsoleWindow* w = console_window(id);
    const bool view3 = view_of(id) == cue_view_timecode;
    if (!s || !w || !w->columns || (!view3 && !stack_has_timecode(s))) return -1;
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
    if (items.empty()) return view3 ? 0 : -1;
    if (steps < 0 && earliest <= 0) {
        clear_command_line_message();
        return 0;
    }
    if (steps < 0 && earliest + steps < 0) steps = int32_t(-earliest);
    char text[16];
    std::snprintf(text, sizeof text, "%i", int(steps));
    set_command_line_text(text);
    for (size_t k = 0; k < items.size(); ++k) {
        if (view3) {
            set_key_macro_step_value(items[k], macro, timecode_view_columns, true, k == 0);
        } else {
            CueStep& step = s->steps[items[k] / w->columns];
            set_step_wait(*s, step, text, true, k == 0, &st.run_was_timecode);
        }
    }
    set_command_line_text("");
    clear_command_line_message();
    recalc_stack_step_times(s);
    push_cue_stack(s);
    return 1;
}

int timecode_view_prompt(int id, uint32_t item, int* kind, char* prompt, const SelectChoice** list, int* count,
                         int* choice) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    if (item / timecode_view_columns >= timecode_view_rows(id)) return 0;
    return key_macro_step_prompt(kind, prompt, list, count, choice, item, st.shown->option_list[st.track],
                                 timecode_view_columns);
}
