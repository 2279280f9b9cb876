/*
 * Paints the soft button and encoder faces of the CUE window and carries out the button presses,
 * all on the one shared CueWindowState. cue_window_button switches on the button number: cases
 * that break out end in a repaint of the faces and a redraw, so they need only change the state,
 * while those that return skip both. Lock, step and cue choice meet in lock_to, which keeps the
 * cue's number beside its pointer because cue_window_refresh_cue looks the cue up again by number.
 * The options dialog takes two passes: button 210 opens it, and a later Enter brings
 * cue_window_proc to cue_window_apply_options.
 */
#include <cstdio>

#include "console/patch/cue_window.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/engine/fx_layout.h"
#include "core/programmer/fx_cue_tidy.h"
#include "core/programmer/fx_lists.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/cue_tracking.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/encoder_order.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr int programmer_info_window = 31;
// A bit of the cue's own cue_options. The dialog's bit array is a separate word, translated to and
// from this bit by button 210 and cue_window_apply_options.
constexpr uint32_t block_fx_option = 1;
const SelectChoice cue_option_names[1] = {{0, "Block FX"}};

void button(int id, const char* line1, const char* line2, int style) {
    set_soft_button(id, line1, line2, "", cue_window_id, id, style);
}

void redraw_cue_and_programmer_windows() {
    mark_window_dirty(cue_window_id);
    mark_window_dirty(programmer_info_window);
}

// Says only that the stack has steps, not that step_index lies within them; code that reads the
// current step checks that as well.
bool stack_shown(const CueWindowState& st) { return st.stack && st.stack->steps && st.stack->step_count; }

// Reports the refusal itself, so callers just return.
bool may_change_cues() {
    if (user_may_modify()) return true;
    show_message("Modification not allowed", true);
    return false;
}

// CHECK FX: a head in two FX of the cue plays only the later one; the earlier loses it.
void check_fx(CueWindowState& st) {
    // The shown cue is tested first, so without one the press ends silently instead of with a
    // refusal message.
    if (!st.shown || !may_change_cues()) return;
    if (remove_duplicate_fx_heads(st.shown)) {
        // An FX left without heads is gone: its rows go too, until the window is laid out again.
        st.fx_rows.clear();
        playback_hooks().cue_changed(st.shown->number);
        refresh_playback_stacks();
        show_message("Cleaned up duplicates in FXs", true);
    } else {
        show_message("FX ok", false);
    }
    redraw_cue_and_programmer_windows();
}

// UPDATE ALL: the size of the cue's FX goes to every FX of the same wave on the same heads.
void update_all(const ConsoleWindow* w, CueWindowState& st) {
    if (!may_change_cues()) return;
    // The cursor column as the FX view counts it with ADV on; its first column names no value.
    const uint32_t shown_column = w->columns ? w->cursor % w->columns : 0;
    // Column 0 is tested apart because the translation to the FX view's columns skips columns 1
    // and 2 without ADV, not column 0.
    if ((!st.adv && shown_column == 0) || cue_window_fx_column(shown_column) != fx_col_size) {
        show_message("Cannot update this parameter", true);
        return;
    }
    // The cursor row's FX of several; else the cue's only FX.
    const FxInstance* fx = cue_window_cursor_fx(w->id);
    // st.shown is read without a test: button 210 leaves before this call when no cue is shown.
    if (!fx && st.shown->fx_count == 1) fx = st.shown->fx_list;
    // Reached with several FX while the cursor row belongs to none, such as the all-FX row: there
    // is no single size to copy, so nothing changes.
    if (!fx) return;
    const int n = propagate_fx_size(fx);
    if (n == 0) {
        show_message("No similar FX found", true);
        return;
    }
    refresh_playback_stacks();
    char text[64];
    std::snprintf(text, sizeof text, "Updated %i similar FX to same size", n);
    show_message(text, false);
    redraw_cue_and_programmer_windows();
}

// Leaves step_index alone: a caller that knows the step sets it, and a cue chosen by number keeps
// the old one.
void lock_to(CueWindowState& st, Cue* c) {
    st.locked = 1;
    st.cue_number = c->number;
    st.shown = c;
    st.shown_number = c->number;
}

// CHOOSE CUE with a typed number: a cue number without a shown stack or with SHIFT, else a cue id
// of the shown stack.
void choose_typed(CueWindowState& st) {
    // Text that is no number leaves the 0, which the range test for cue numbers below refuses.
    float typed = 0;
    std::sscanf(command_line_text, "%f", &typed);
    if (!stack_shown(st) || shift_held()) {
        if (!(typed >= 1 && typed <= float(max_cue_number))) {   // also "nan"
            show_message("Invalid Cue (Q)", true);
            return;
        }
        // The fraction is cut off, so "12.7" chooses Q12. The range test above keeps the index
        // inside cue_table.
        const int number = int(typed);
        if (Cue* c = cue_table[number]) {
            lock_to(st, c);
            show_message("Locked window to chosen cue", false);
        } else {
            char text[40];
            std::snprintf(text, sizeof text, "Invalid Cue (Q%i)", number);
            show_message(text, true);
        }
        return;
    }
    const CueStack& s = *st.stack;
    char text[80];
    // The first step with the typed id decides: if it has no cue the search still ends, with a
    // message, and later steps are not tried.
    for (uint16_t i = 0; i < s.step_count; ++i) {
        if (!cue_id_equal(s.steps[i].cue_id, typed)) continue;
        const uint16_t n = s.steps[i].cue_number;
        // Cue number 0 stands for a step without a cue; a number past the table is treated the
        // same, so the table is not read out of bounds.
        Cue* c = n && n <= max_cue_number ? cue_table[n] : nullptr;
        if (c) {
            lock_to(st, c);
            // Moves the step along with the lock, so PREV and NEXT go on from the chosen cue:
            // after a choice at index 4, NEXT tries index 5.
            st.step_index = i;
            show_message("Locked window to chosen Cue ID", false);
        } else {
            std::snprintf(text, sizeof text, "No data for Cue ID %2.2f in Cue Stack", double(typed));
            show_message(text, true);
        }
        return;
    }
    std::snprintf(text, sizeof text, "No Cue ID %2.2f in Cue Stack", double(typed));
    show_message(text, true);
}

// PREV / NEXT CUE: a step without a cue leaves the window where it was.
void step_by(CueWindowState& st, int delta) {
    // Signed, so PREV on step 0 gives -1 and is refused below, where an unsigned 16-bit step would
    // wrap to 65535.
    const int next = int(st.step_index) + delta;
    if (!stack_shown(st) || next < 0 || next >= int(st.stack->step_count)) return;
    const uint16_t n = st.stack->steps[next].cue_number;
    Cue* c = n && n <= max_cue_number ? cue_table[n] : nullptr;
    if (!c) return;
    st.step_index = uint16_t(next);
    // Stepping locks the window too, since an unlocked window shows the cue its playback stands
    // on.
    lock_to(st, c);
}

// Goes through the window record's callback and repaints no buttons itself; cue_window_button does
// that after its switch and has already checked that the window exists.
void set_view_and_buttons(int id, uint16_t view) {
    ConsoleWindowCallbacks& c = console_window(id)->callbacks;
    if (c.setView) c.setView(id, view, 0);
}

}  // namespace

void cue_window_soft_buttons() {
    const CueWindowState& st = cue_window_state();
    // Bit 0 of a style marks the active choice: LEVELS gets 3 while its view is shown, else 2.
    const auto lit = [](bool on) { return on ? 1 : 0; };
    button(200, "VIEW", "LEVELS", 2 | lit(st.view == cue_view_levels));
    button(201, "VIEW", "TIMES", 2 | lit(st.view == cue_view_simple_times || st.view == cue_view_advanced_times));
    button(202, "VIEW", "FX", 0x102 | lit(st.view == cue_view_fx));
    button(203, "SIMPLE", "VIEW", 0x202 | lit(!st.adv));
    button(204, "ADV", "VIEW", 0x102 | lit(st.adv != 0));
    button(205, "VIEW", "TRACKING", 0x202 | lit(st.tracking != 0));
    // 515 is 514 with bit 0 set, so the face is lit while the lock holds.
    if (st.locked) button(206, "UNLOCK", "WINDOW", 515);
    else button(206, "CHOOSE", "CUE", 514);
    const bool known = stack_shown(st);
    // At either end of the stack the face loses the style bit 2. With 5 steps, NEXT loses it at
    // step_index 4, as 4 + 1 is not below 5.
    button(207, "PREV", "CUE", known && st.step_index > 0 ? 2 : 0);
    button(208, "NEXT", "CUE", known && st.step_index + 1 < st.stack->step_count ? 0x102 : 0x100);
    button(209, "CLOSE", "WINDOW", 2);
    // The SHIFT face carries the same number 209; cue_window_button tells the two apart by
    // shift_held at the press.
    set_soft_button_shifted(209, "CHECK", "FX", "", cue_window_id, 209, 2);
    button(210, "CUE", "OPTIONS", st.shown ? 2 : 0);
    set_soft_button_shifted(210, "UPDATE", "ALL", "", cue_window_id, 210, 2);
    button(211, "BLOCK", "CUE", 514);
    set_soft_button_shifted(211, "UNBLOCK", "CUE", "", cue_window_id, 211, 514);
    for (int k = 212; k < 220; ++k) button(k, "", "", 0);
    reset_encoder_order();
    // Indexed by encoder number less 400, so "dir" belongs to 402 and "dbl/half" to 407.
    static const char* const encoder_faces[8] = {"", "", "dir", "size/no size", "", "", "tap to time", "dbl/half"};
    for (int e = 400; e < 408; ++e) {
        button(e, encoder_faces[e - 400], "", 0);
        attach_encoder(e, cue_window_id, e);
        cue_window_encoder_legend(cue_window_id, e);
    }
    for (int e = 408; e < 420; ++e) {
        button(e, "", "", 0);
        set_encoder_legend(e, "", "", "", cue_window_id, e, 0, 0);
    }
    soft_button_owner_window = cue_window_id;
}

void cue_window_button(int id, int button_id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    CueWindowState& st = cue_window_state();
    const bool shift = shift_held();
    switch (button_id) {
    case 200: set_view_and_buttons(id, cue_view_levels); break;
    case 201: set_view_and_buttons(id, st.adv ? cue_view_advanced_times : cue_view_simple_times); break;
    case 202: set_view_and_buttons(id, cue_view_fx); break;
    case 203:
    case 204:
        // Set before the view is chosen: in the times views ADV selects between two views, while
        // in the others the same view is set again under the new flag.
        st.adv = button_id == 204;
        if (st.view == cue_view_simple_times || st.view == cue_view_advanced_times)
            set_view_and_buttons(id, st.adv ? cue_view_advanced_times : cue_view_simple_times);
        else set_view_and_buttons(id, st.view);
        break;
    case 205: st.tracking = !st.tracking; break;
    case 206:
        // Typed text comes before the lock test, so a locked window can be moved to another cue
        // without unlocking it first.
        if (command_line_text[0]) {
            choose_typed(st);
        } else if (st.locked) {
            st.locked = 0;
            show_message("Unlocked window", false);
        } else if (st.shown) {
            lock_to(st, st.shown);
            show_message("Locked window to Cue", false);
        }
        break;
    case 207: step_by(st, -1); break;
    case 208: step_by(st, 1); break;
    case 209:
        if (shift) {
            check_fx(st);
            break;
        }
        // The state outlives the window, so a lock left here would still hold when it is opened
        // again.
        st.locked = 0;
        redraw_cue_and_programmer_windows();
        post_window_message(cue_window_id, message_close);
        return;
    case 210:
        if (!st.shown) break;
        if (shift) {
            update_all(w, st);
            break;
        }
        // The dialog starts from the cue's present setting. It gets a pointer to this word, which
        // therefore lives in the window state and not on the stack of this call.
        st.option_bits = (st.shown->cue_options & block_fx_option) ? 1u : 0u;
        open_select_dialog(cue_window_id, "Set Cue Options?", cue_option_names, 1, 0, &st.option_bits, nullptr);
        // Turns the next Enter from a SET into the dialog's answer; a cancel clears it in
        // cue_window_proc.
        st.options_pending = 1;
        break;
    case 211: {
        if (!stack_shown(st) || st.step_index >= st.stack->step_count || !may_change_cues()) break;
        // Read before the change, because afterwards the old pointer may no longer be the cue in
        // the table.
        const uint16_t shown_number = st.shown ? st.shown->number : 0;
        if (shift) unblock_cue(st.stack, st.step_index);
        else block_cue(st.stack, st.step_index);
        // BLOCK puts a new cue in the old one's place: the window goes on with the new one.
        st.shown = shown_number && shown_number <= max_cue_number ? cue_table[shown_number] : nullptr;
        st.shown_number = shown_number;
        redraw_cue_and_programmer_windows();
        break;
    }
    case 400: case 401: case 402: case 403: case 404: case 405: case 406: case 407:
        // The encoder handler refreshes the legends and marks the windows itself, hence the
        // return.
        cue_window_encoder_button(id, button_id);
        return;
    default: return;
    }
    cue_window_soft_buttons();
    mark_window_dirty(id);
}

void cue_window_apply_options() {
    CueWindowState& st = cue_window_state();
    // Cleared before any test, so a "no" or a refusal also ends the dialog and Enter means SET
    // again.
    st.options_pending = 0;
    Cue* c = st.shown;
    if (!c || command_line_text[0] != 'Y') return;
    if (!may_change_cues()) return;
    if (st.option_bits & 1) c->cue_options |= block_fx_option;
    else c->cue_options &= ~block_fx_option;
    c->flags |= cue_flag_changed;
    playback_hooks().cue_changed(c->number);
    refresh_playback_stacks();
    show_message("Changed Cue Options", false);
}
