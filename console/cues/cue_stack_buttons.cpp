/*
 * Turns presses of the cue stack window's soft buttons into actions on the shown stack, and runs
 * the questions some of them ask. A press enters at cue_stack_soft_button, which acts at once or
 * stores a pending code in the window's state and opens a dialog. The answer comes back as command
 * line text to cue_stack_dialog_answer, which uses the code to pick up where the press left off
 * and may store another code for a follow-up question. Edits of the stack made here end in
 * push_cue_stack, which brings chase times up to date before the playbacks are refreshed.
 */
#include "console/cues/cue_stack_buttons.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "console/cues/cue_import.h"
#include "console/cues/cue_stack_encoders.h"
#include "console/cues/cue_stack_state.h"
#include "core/engine/engine_clock.h"
#include "console/cues/cue_stack_tc_record.h"
#include "console/cues/cue_stack_steps.h"
#include "console/cues/cue_stack_timecode.h"
#include "core/input/command_keys.h"
#include "core/input/key_macros.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/files/fx_records.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/stack_waves.h"
#include "core/programmer/step_timing.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/cue_stack_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

// Names the question a window is waiting on. cue_stack_timecode_answer is handed the same code
// before the switch here sees it, so a new value must not be one that it takes for itself.
enum Pending : uint16_t {
    pending_individual_timing = 1,
    pending_chase_timing = 2,
    pending_renumber = 5,
    pending_fx_any_attribute = 6,
    pending_fx_name = 7,
    pending_fx_attributes = 10,
    pending_import_choice = 12,
    pending_import_file = 13,
    pending_import_heads = 14,
};

// When this option has the second value, cue_stack_ask opens no dialog.
constexpr uint32_t option_confirmation_requests = 45, never_confirm = 1;
// Fader activates and releases, flash activates and releases, release resets to the first step.
constexpr uint32_t auto_activate_bits = 0x800f;
// The halt bit makes a step wait for GO. Setting all steps to individual timing adds it except
// where the mark bit is set; setting them to chase timing takes it from every step.
constexpr uint32_t step_halt = step_wait_for_go, step_mark_cue = 0x8000;

// A null first line in the shifted table means the button has no shifted function and keeps its
// plain face; an empty string blanks the button instead.
struct Label {
    const char* line1;
    const char* line2;
    int flags;
};

// Entry k belongs to button 200 + k. These are the faces of the cue list view;
// cue_stack_relabel_buttons changes a copy for the other views.
const Label list_labels[12] = {
    {"VIEW", "CUE STACK", 3},   {"VIEW", "OPTIONS", 2},  {"VIEW", "TC", 0x102},    {"CHOOSE", "CUE STACK", 0x102},
    {"VIEW", "CUE", 0x202},     {"GOTO", "CUE", 2},      {"PRELOAD", "CUE", 0x102}, {"MARK", "CUE", 0x102},
    {"CHASE", "TIMING", 0x202}, {"CUE", "TIMING", 0x102}, {"RENUM", "REORDER", 0x302}, {"REMOVE", "CUE", 0x202},
};
const Label list_shifted[12] = {
    {nullptr, nullptr, 0},      {nullptr, nullptr, 0},       {nullptr, nullptr, 0},    {nullptr, nullptr, 0},
    {"BLOCK", "CUE", 0x102},    {"UNBLOCK", "CUE", 0x102},   {"UNLINK", "CUE", 0x102}, {"RECORD", "TC", 0x102},
    {"AUTO", "ACTIVE", 0x202},  {"GO/REL", "ACTIVE", 0x102}, {"MAKE", "FX", 0x102},    {"IMPORT", "CUE", 0x202},
};

const char* const column_mode_names[5] = {"Default", "Info", "Macro", "Track", "Media"};

// The cursor stands in a Delay or Fade column: VIEW CUE opens the cue's times.
int cursor_on_times(int id) {
    const ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return 0;
    // The cursor counts cells row by row, so the remainder is the column: with nine columns,
    // cursor 23 is row 2, column 5.
    const int kind = cue_stack_column_kind(cue_stack_window_state(id).column_mode, w->cursor % w->columns);
    return kind == cue_column_delay || kind == cue_column_fade;
}

// Row 0 also stands for a missing window or one without columns, which keeps the division from
// failing.
uint32_t cursor_row(int id) {
    const ConsoleWindow* w = console_window(id);
    return w && w->columns ? w->cursor / w->columns : 0;
}

// The view number is the low byte of the window's view word; the upper bits are masked off before
// it is compared.
uint16_t view_of(int id) {
    const ConsoleWindow* w = console_window(id);
    return w ? (w->view & 0xff) : 0;
}

// A typed number comes first, even in a locked window, so the lock can move to another stack
// without unlocking. Without one, a locked window is released and an unlocked one is locked to the
// stack it shows. With neither a lock nor a stack nothing changes, yet the press still counts as
// handled.
int lock_button(int id, CueStackWindowState& st) {
    if (command_line_text[0]) {
        // Text that isn't a number reads as 0, and a negative number is raised to 0 before the
        // unsigned conversion, where -1 would become a huge stack number.
        const long n = std::strtol(command_line_text, nullptr, 10);
        set_command_line_text("");
        if (!cue_stack_window_show_stack(id, uint32_t(n < 0 ? 0 : n))) {
            post_command_line_message("Invalid cue stack", true);
            return 0;
        }
        post_command_line_message("Locked window to chosen cue stack", false);
    } else if (st.locked) {
        st.locked = 0;
        post_command_line_message("Window unlocked", false);
    } else if (st.shown) {
        cue_stack_window_show_stack(id, st.shown->number);
        post_command_line_message("Window locked to cue stack", false);
    }
    cue_stack_relabel_buttons(id);
    mark_window_dirty(id);
    return 1;
}

// The wave of the shown stack, limited to the attributes chosen in "Select attributes" when some
// were: the programmer filter carries them for the run and is given back afterwards.
void make_fx_from_stack(CueStackWindowState& st, const CueStack& s, int any_attribute) {
    const AttributeMask kept_mask = programmer_attribute_filter.filter;
    const bool kept_on = programmer_filter_on;
    if (st.fx_attributes_chosen) {
        programmer_attribute_filter.filter = st.fx_attributes;
        programmer_filter_on = true;
    }
    const int made = record_wave_from_stack(s.number, st.fx_name, any_attribute);
    programmer_attribute_filter.filter = kept_mask;
    programmer_filter_on = kept_on;
    // The choice serves one wave. Left set, it would limit the next one to the same attributes.
    st.fx_attributes_chosen = false;
    if (made) post_command_line_message("Generated FX", false);
}

// The name is typed: one attribute asks whether the wave may play on any attribute, several are
// offered for choosing.
void fx_name_answer(int id, CueStackWindowState& st, const CueStack& s, const char* answer) {
    // The name is kept in the window's state because one or two more questions may follow before
    // the wave is made. An empty name ends the command.
    std::snprintf(st.fx_name, sizeof st.fx_name, "%s", answer);
    st.fx_attributes_chosen = false;
    if (!*st.fx_name) {
        clear_command_mode(0);
        return;
    }
    AttributeMask found{};
    const int n = list_stack_attributes(s.number, &found);
    if (n == 1) {
        cue_stack_ask(id, pending_fx_any_attribute, "Make FX apply to any attribute?");
        return;
    }
    if (n == 0) {   // the wave maker says why nothing can be made
        make_fx_from_stack(st, s, 0);
        return;
    }
    begin_select_choices();
    for (int i = 0; i < n; ++i)
        add_select_choice(stack_attribute_choices[i].name, uint32_t(stack_attribute_choices[i].id), 0);
    // The dialog shows and changes these bits, so ticks from an earlier run have to go before it
    // opens.
    st.fx_attribute_bits[0] = st.fx_attribute_bits[1] = 0;
    st.pending = pending_fx_attributes;
    open_select_dialog_current(id, "Select attributes", st.fx_attribute_bits);
}

void fx_attributes_answer(int id, CueStackWindowState& st, const CueStack* s) {
    int chosen = 0;
    clear_attribute_mask(&st.fx_attributes);
    for (int i = 0; i < select_choice_count() && i < attribute_count; ++i)
        if (attribute_bit_test(uint32_t(i), st.fx_attribute_bits)) {
            attribute_bit_set(uint32_t(select_choices()[i].value), &st.fx_attributes);
            ++chosen;
        }
    // Without a tick no wave is made, and fx_attributes_chosen stays false.
    if (chosen == 0) return;
    st.fx_attributes_chosen = true;
    if (chosen == 1) {
        cue_stack_ask(id, pending_fx_any_attribute, "Make FX apply to any attribute?");
        return;
    }
    if (*st.fx_name && s) make_fx_from_stack(st, *s, 0);
    else clear_command_mode(0);
}

// The cues of the chosen rows (the cursor row without a choice).
std::vector<uint16_t> chosen_row_cues(int id, const CueStack& s) {
    std::vector<uint16_t> cues;
    const ConsoleWindow* w = console_window(id);
    uint32_t item = 0;
    for (uint32_t n = 0; w && w->columns && window_item_range(id, &item, n); ++n) {
        const uint32_t row = item / w->columns;
        if (row < s.step_count && std::find(cues.begin(), cues.end(), s.steps[row].cue_number) == cues.end())
            cues.push_back(s.steps[row].cue_number);
    }
    return cues;
}

}  // namespace

// The chase times are brought up to date first, so that the refreshed playbacks and whoever hears
// of the change get the new values. Code that edits a stack directly calls this afterwards.
void push_cue_stack(CueStack* s) {
    // The speed, the crossfade share or a tap may have changed: the chase times follow. Times set
    // by hand since stay until one of them changes.
    if (!chase_times_current(*s)) recalc_stack_chase_timing(s);
    s->stack_flags |= stack_changed_flag;
    refresh_playback_stacks();
    cue_stack_changed(s->number);
    mark_windows_14_26_dirty();
}

void cue_stack_window_push_stack(int id) {
    if (CueStack* s = cue_stack_window_state(id).shown) push_cue_stack(s);
}

// The pending code must be stored before the answer is handled, since cue_stack_dialog_answer
// reads it from the state. With confirmations off that call happens right here, so the action is
// finished when this returns, and a caller must not set up anything for it afterwards.
void cue_stack_ask(int id, uint16_t pending, const char* question) {
    cue_stack_window_state(id).pending = pending;
    if (setup_option_equals(option_confirmation_requests, never_confirm)) {
        set_command_line_text("Y");
        cue_stack_dialog_answer(id);
        return;
    }
    open_confirm_dialog(id, question);
}

// Each button starts from its cue list face and later tests override earlier ones: first the view,
// then the lock, and last the missing right to modify, which blanks 203 to 211 whatever the view
// chose. A new face has to go before that last test.
void cue_stack_relabel_buttons(int id) {
    CueStackWindowState& st = cue_stack_window_state(id);
    const uint16_t view = view_of(id);
    const bool may_modify = user_may_modify() != 0;
    for (int k = 0; k < 12; ++k) {
        const int button = 200 + k;
        Label l = list_labels[k];
        if (view == cue_view_options || view == cue_view_defaults) {
            if (k == 0) l.flags = 2;
            if (k == 1) l.flags = 3;
            if (k == 4) l = {"VIEW", "DEFAULTS", view == cue_view_defaults ? 0x103 : 0x102};
            if (k >= 5 && k <= 7) l = {"", "", 0};
        } else if (view == cue_view_timecode) {
            if (k == 0) l.flags = 2;
            if (k == 2) l.flags = 0x103;
            if (k == 3 || (k >= 5 && k <= 7) || k == 10) l = {"", "", 0};
            // The faces of 204 and 205 depend on whether the current track holds a macro. With
            // one, 204 inserts into it and 205 stays blank; without one, 204 records a track and
            // 205 offers to assign a macro. A recording in progress overrides both faces of 204.
            const CueStack* s = st.shown;
            if (k == 4)
                l = key_macro_recording        ? Label{"END", "RECORD", 0x202}
                    : s && s->option_list[st.track % 10] ? Label{"INSERT", "IN TRACK", 0x202}
                                                         : Label{"RECORD", "TRACK", 0x202};
            if (k == 5 && s && !s->option_list[st.track % 10]) l = {"ASSIGN", "TC MACRO", 2};
            if (k == 8) l = {"IMPORT", "TC TIMINGS", 2};
            if (k == 9) l = {"MAKE", "CUES", 2};
            if (k == 11) l = {"REMOVE", "TRACK", 0x202};
        }
        if (k == 3 && st.locked && view != cue_view_timecode) l = {"UNLOCK", "WINDOW", 0x103};
        if (button >= 203 && !may_modify) l = {"", "", 0};
        set_soft_button(button, l.line1, l.line2, "", id, button, l.flags);
        const Label& shifted = list_shifted[k];
        // The options views keep the cue list's 208-211, shifted functions included.
        const bool shifted_here =
            view == cue_view_list || ((view == cue_view_options || view == cue_view_defaults) && k >= 8);
        // RECORD TC, at k 7, appears only in the window cue_stack_window_id; other windows get no
        // shifted face there.
        if (shifted_here && shifted.line1 && may_modify && !(k == 7 && id != cue_stack_window_id))
            set_soft_button_shifted(button, shifted.line1, shifted.line2, "", id, button, shifted.flags);
    }
    for (int button = 212; button < 220; ++button) set_soft_button(button, "", "", "", id, button, 0);
    cue_stack_label_encoders(id);
    soft_button_owner_window = id;
    // A window before this one may have laid the wing encoders out in an order of its own.
    reset_encoder_order();
}

// The order of the tests decides who takes a press: the right to modify, then the encoder buttons
// from 400, then the timecode side, and last the switch. A result below 0 from
// cue_stack_timecode_button means that it didn't take the button, while 0 or more is final.
int cue_stack_soft_button(int id, int button) {
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    const uint16_t view = view_of(id);
    const bool shift = shift_held();
    // The encoder buttons change the stack as much as the soft buttons do (direction, type,
    // speed, timecode): they ask the same right.
    if (button >= 204 && !user_may_modify()) {
        post_command_line_message("Modification not allowed", true);
        return 0;
    }
    if (button >= 400) return cue_stack_encoder_button(id, button, shift);
    if (const int done = cue_stack_timecode_button(id, button, shift); done >= 0) return done;
    switch (button) {
    case 200: cue_stack_set_view(id, cue_view_list, 0); return 1;
    case 201: cue_stack_set_view(id, cue_view_options, 0); return 1;
    case 202: cue_stack_set_view(id, cue_view_timecode, 0); return 1;
    case 203: return view == cue_view_timecode ? 0 : lock_button(id, st);
    case 204:
        // In the two options views this button flips between options and defaults; in the cue list
        // it opens the cue at the cursor, or blocks the chosen range with shift.
        if (view == cue_view_options || view == cue_view_defaults) {
            cue_stack_set_view(id, view == cue_view_options ? cue_view_defaults : cue_view_options, 0);
            return 1;
        }
        if (view != cue_view_list) return 0;
        return shift ? cue_stack_block_range(id) : cue_stack_open_cue(id, cursor_row(id), cursor_on_times(id));
    case 205:
        if (view != cue_view_list) return 0;
        return shift ? cue_stack_unblock_range(id) : cue_stack_goto_cue(id, cursor_row(id));
    case 206:
        if (view == cue_view_timecode) return 0;
        return shift ? cue_stack_unlink_range(id) : cue_stack_preload_cue(id, cursor_row(id));
    case 207:
        if (view == cue_view_timecode) return 0;
        if (shift) return cue_stack_toggle_tc_record(id);
        return cue_stack_mark_cue(id, cursor_row(id));
    case 208:
    case 209:
        if (!s || view == cue_view_timecode) return 0;
        // Shift makes these two a pair that sets or clears the whole group of activate bits
        // together, with no question asked and no need for steps.
        if (shift) {
            if (button == 208) s->option_word_1 |= auto_activate_bits;
            else s->option_word_1 &= ~auto_activate_bits;
            cue_stack_window_push_stack(id);
            post_command_line_message(button == 208 ? "Cue Stack set to auto activate"
                                                    : "Cue Stack set to activate using Go / Release",
                                      false);
            return 1;
        }
        if (s->step_count == 0) {
            post_command_line_message("No Cue Stack steps", true);
            return 0;
        }
        if (button == 208) cue_stack_ask(id, pending_chase_timing, "Set all Cue Stack steps to chase timing?");
        else cue_stack_ask(id, pending_individual_timing, "Set all Cue Stack steps to individual cue timing?");
        return 1;
    case 210: {
        if (!s || view == cue_view_timecode) return 0;
        if (s->step_count == 0) {
            post_command_line_message("No Cue Stack steps", true);
            return 0;
        }
        if (shift) {
            clear_command_line();
            st.pending = pending_fx_name;
            open_keyboard_dialog(id, "Make FX from Cue Stack. Enter name, e.g. mycircle", "");
            return 1;
        }
        // The two choices are static because the dialog stays open after this function has
        // returned. The answer comes back as the value in text form, "0" or "1".
        st.pending = pending_renumber;
        static const SelectChoice choices[] = {{0, "Renumber Cue IDs"}, {1, "Re order time code"}};
        open_select_dialog(id, "Renumber", choices, 2, 0, nullptr, nullptr);
        return 1;
    }
    case 211:
        if (view == cue_view_timecode) return 0;
        if (shift) {
            st.pending = pending_import_choice;
            return open_import_cue_dialog(id, &st.import_choice);
        }
        // The remove mode is switched on just for this call, as if the operator had pressed the
        // key before choosing the rows.
        command_mode |= mode_remove;
        apply_command_to_selection(id, window_key_press);
        // If the removal has to be confirmed first, the mode stays on, so that it is still in
        // force when the answer comes.
        if (!(console_window(id)->state & window_confirm_pending)) command_mode &= uint16_t(~mode_remove);
        return 1;
    default: return 0;
    }
}

// The pending code is taken and cleared before anything else, because the branches below may store
// the code of a follow-up question; clearing it later would lose that one. The open dialogs are
// closed early for the same reason, as a branch may open the next.
int cue_stack_dialog_answer(int id) {
    CueStackWindowState& st = cue_stack_window_state(id);
    const uint16_t pending = st.pending;
    st.pending = 0;
    close_confirm_dialog();
    close_select_dialog();
    close_keyboard_dialog();
    CueStack* s = st.shown;
    // Long enough for a chosen file's path.
    char answer[400];
    // The text is copied before the command line is emptied: a nested cue_stack_ask may write "Y"
    // there and come back into this function while the outer call is still using its own answer.
    std::snprintf(answer, sizeof answer, "%s", command_line_text);
    set_command_line_text("");
    const bool yes = strcasecmp(answer, "Y") == 0;
    if (cue_stack_timecode_answer(id, pending, answer, yes)) {
        mark_windows_14_26_dirty();
        return 1;
    }
    // This and the attribute answer stand before the test for a shown stack. The head import works
    // from marks already set on the cues, and fx_attributes_answer tests the stack itself.
    if (pending == pending_import_heads) {
        finish_cue_import_with_heads();
        return 1;
    }
    if (pending == pending_fx_attributes) {
        fx_attributes_answer(id, st, s);
        mark_windows_14_26_dirty();
        return 1;
    }
    if (!s) return 1;
    switch (pending) {
    case pending_fx_name: fx_name_answer(id, st, *s, answer); break;
    case pending_import_choice:
        if (import_cue_accepted(answer)) {
            st.pending = pending_import_file;
            open_import_show_chooser(id);
        } else {
            clear_command_line_message();
        }
        break;
    case pending_import_file:
        // A result of 1 means the head list is open and another answer will come. After 0 the
        // import has either run or been given up, and nothing is left pending.
        if (*answer && begin_cue_import(id, answer, st.import_choice, chosen_row_cues(id, *s)))
            st.pending = pending_import_heads;
        break;
    case pending_fx_any_attribute:
        // Both answers make the wave: N passes 0 for any_attribute and other text passes 1.
        // Without a name nothing is made.
        if (*st.fx_name) make_fx_from_stack(st, *s, strcasecmp(answer, "N") != 0);
        break;
    case pending_individual_timing:
    case pending_chase_timing:
        if (!yes) {
            post_command_line_message("Not confirmed", true);
            break;
        }
        // The new timing replaces the old on each step. Chase timing adds the follow bit and drops
        // the halt, so the steps run on by themselves; individual timing does the reverse.
        for (uint32_t i = 0; i < s->step_count; ++i) {
            CueStep& step = s->steps[i];
            if (pending == pending_chase_timing) {
                step.step_flags = (step.step_flags | step_follows_chase) & ~step_halt;
            } else {
                step.step_flags &= ~step_follows_chase;
                // A step with the mark bit is not given a halt here, though one it already has is
                // left in place.
                if (!(step.step_flags & step_mark_cue)) step.step_flags |= step_halt;
            }
        }
        cue_stack_window_push_stack(id);
        post_command_line_message(pending == pending_chase_timing ? "Cue Stack set to Chase timing"
                                                                  : "Cue Stack set to individual Cue timing",
                                  false);
        break;
    case pending_renumber:
        if (std::strcmp(answer, "0") == 0) {
            renumber_step_ids(s);
            cue_stack_window_push_stack(id);
            post_command_line_message("Renumbered Cue Stack", false);
        } else if (std::strcmp(answer, "1") == 0) {
            order_timecode_steps(s);
            cue_stack_window_push_stack(id);
            post_command_line_message("Reoredered Time Code", false);
        } else {
            post_command_line_message("Not confirmed", true);
        }
        break;
    default: break;
    }
    mark_windows_14_26_dirty();
    return 1;
}
