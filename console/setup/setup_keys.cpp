// The SETUP window procedure: answers and cancels of the conversation, view and tab changes, and
// the soft buttons mapped to actions by view, SHIFT and simple mode.
#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/touch_input.h"
#include "core/show/users.h"

#include <cstdio>

namespace {

// Answers the messages of the SETUP window and turns its buttons into numbered actions.
// handle_setup_button first refuses what simple mode or the user level forbids, then finds the
// action by view and SHIFT and passes it to execute_setup_action. ENTER runs the pending
// conversation step, while a cancel drops it unless it was stamped within about the last second.
// Changes of view or tab set up the soft buttons again, and these and cursor moves recheck whether
// typed text is a secret.
bool refused_in_simple_mode(uint16_t view, int button) {
    switch (view) {
    case setup_view_wings: return button == 205 || button == 206 || button == 207 || button == 209;
    case setup_view_dmx:
    case setup_view_media:
    case setup_view_monitors: return button >= 203 && button <= 210;
    case setup_view_status: return button == 205 || button == 206 || button == 208;
    default: return false;
    }
}

// Asked for users who may not program. Views other than settings and DMX refuse nothing here.
bool refused_at_user_level(uint16_t view, int button) {
    if (view == setup_view_settings) return button >= 206 && button <= 209;
    if (view == setup_view_dmx) return button >= 204 && button <= 210;
    return false;
}

// The action of a button below 207 and of 211 and the encoders, or 0 for none; -1 returns to the
// last system view.
int common_action(uint16_t view, int button, bool shift, bool simple) {
    // The settings view is tested first, then DMX, then simple mode. In the other views simple
    // mode moves action 0x40004 from button 205 to 204, where 0x40003 stands otherwise, and leaves
    // 205 and 206 without an action.
    const bool settings = view == setup_view_settings, dmx = view == setup_view_dmx;
    switch (button) {
    case 200: return 0x40000;
    case 201: return -1;
    case 202: return 0x40002;
    case 203: return settings ? 0x4003D : dmx ? 0x4003E : 0x40001;
    case 204: return settings ? 0x40011 : dmx ? (simple ? 0 : 0x40010) : simple ? 0x40004 : 0x40003;
    case 205: return settings ? (shift ? 0x40013 : 0x40014) : dmx ? 0x40012 : simple ? 0 : 0x40004;
    case 206: return settings ? (shift ? 0x40015 : 0x40016) : dmx ? (shift ? 0x40041 : 0x40017) : simple ? 0 : 0x40005;
    case 211: return 0x40033;
    case 400: return 0x40034;
    case 401: return 0x40035;
    case 402: return 0x40048;
    case 404: return shift ? 0x40038 : 0x40039;
    case 406: return 0x4003A;
    case 407: return 0x4003B;
    default: return 0;
    }
}

// Buttons 207-210 by view.
int view_action(uint16_t view, int button, bool shift) {
    // Buttons 207 to 210 become columns 0 to 3; the range test keeps other buttons from indexing
    // outside the table.
    const int k = button - 207;
    if (k < 0 || k > 3) return 0;
    struct Pair {
        int plain, shifted;
    };
    // Rows go by view number, so their order must follow the view constants. Equal numbers in a
    // pair mean SHIFT makes no difference, and 0 means no action. In the first row button 207
    // gives 0x40019, or 0x40018 with SHIFT.
    static const Pair table[setup_view_count][4] = {
        {{0x40019, 0x40018}, {0x4001F, 0x4001E}, {0x40024, 0x40023}, {0x4002B, 0x4002A}},
        {{0x40006, 0x40006}, {0x40020, 0x40020}, {0x4001C, 0x40026}, {0x4002F, 0x4002F}},
        {{0x4001A, 0x4001A}, {0x40021, 0x40021}, {0x40027, 0x40027}, {0x4002D, 0x4002E}},
        {{0x40040, 0x40040}, {0x40022, 0x40022}, {0x40028, 0x40028}, {0x40030, 0x40030}},
        {{0x4001D, 0x4001D}, {0x40044, 0x40046}, {0, 0}, {0x40032, 0x40031}},
        {{0x4001B, 0x4001B}, {0x40042, 0x40042}, {0x40025, 0x40025}, {0x4002B, 0x4002C}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    };
    // In the status view button 209 depends on the tab, so it is settled before the table is used:
    // tab 7 tells SHIFT apart, tab 11 ignores it, and other tabs have no action.
    if (view == setup_view_status && button == 209) {
        if (setup_state.current_tab == 7) return shift ? 0x4003C : 0x40029;
        return setup_state.current_tab == 11 ? 0x40029 : 0;
    }
    const Pair& p = table[view][k];
    return shift ? p.shifted : p.plain;
}

void note_secret_cell(int id);

// Does not check the tab number, so callers must keep it in range. The soft buttons are set up
// again because an action can depend on the tab, and the secret check is repeated because the cell
// under the cursor may now be another one.
void change_tab(ConsoleWindow& w, int tab) {
    setup_state.current_tab = uint16_t(tab);
    w.flags |= window_flag_title | window_flag_refill;
    mark_window_dirty(w.id);
    setup_soft_buttons(w.id);
    note_secret_cell(w.id);
}

// Bit 0 makes the left and right keys pass over a tab; choosing its column header still opens it.
bool tab_skipped(const ConsoleWindow& w, int tab) { return (w.tab_flags[tab] & 1u) != 0; }

// Text typed while the cursor sits on a password or key is that secret: the log and the
// mirrored line must not carry it.
void note_secret_cell(int id) {
    int kind = prompt_keyboard, count = 0, choice = 0, value = 0;
    char prompt[200] = {}, text[200] = {};
    const SelectChoice* list = nullptr;
    // The kind and prompt count only if the cell can be edited at all. A number or list prompt is
    // not treated as secret.
    const bool secret = setup_edit_prompt(id, &kind, prompt, &list, &count, &choice, &value, text) &&
                        kind == prompt_keyboard && prompt_asks_for_secret(prompt);
    // Passing 0 withdraws the mark when the cursor has left a secret cell.
    set_secret_field_window(secret ? id : 0);
}

}  // namespace

// Returns 0 for a refused button and 1 otherwise, even if the button has no action in this view.
int handle_setup_button(int id, int button) {
    const uint16_t view = setup_state.current_view;
    const bool simple = setup_simple_mode();
    if (simple && refused_in_simple_mode(view, button)) {
        show_message("Not supported in Simple Mode", true);
        return 0;
    }
    if (!user_may_program() && refused_at_user_level(view, button)) {
        show_message("Not supported at this user level", true);
        return 0;
    }
    const bool shift = shift_held();
    if (button == 405) return window_move_rows(id, 0), 1;
    // The two lookups share no buttons: 207 to 210 go by the view table, all others by
    // common_action.
    int action = button >= 207 && button <= 210 ? view_action(view, button, shift) : common_action(view, button, shift, simple);
    // VIEW / SYSTEM returns to the last system view shown.
    if (action == -1) {
        setup_set_view(id, setup_state.last_system_view);
        setup_soft_buttons(id);
        mark_window_dirty(id);
        return 1;
    }
    // The DMX I/O view's SET UNIVERSES takes the count at once with SHIFT.
    if (action == 0x40010)
        execute_setup_action(id, uint32_t(action), shift ? 1 : 0, 0);
    else if (action == 0x4001D)
        execute_setup_action(id, uint32_t(action), shift ? 0 : 1, 0);
    else if (action != 0)
        execute_setup_action(id, uint32_t(action), 0, 0);
    // The window is redrawn for button 210 even where the view gives it no action.
    if (button == 210) mark_window_dirty(id);
    return 1;
}

int setup_scroll_by_encoder(int id, int encoder) {
    uint32_t param = 0;
    // The steps are taken whichever encoder turned, but only 405 moves the rows.
    const int32_t steps = take_encoder_steps(encoder, param, id);
    if (encoder == 405 && steps != 0) window_move_rows(id, steps);
    return 1;
}

int setup_window_proc(int id, int message, uint16_t code, int parameter) {
    ConsoleWindow* wp = console_window(id);
    if (!wp) return 1;
    ConsoleWindow& w = *wp;
    if (message == message_focus) return setup_soft_buttons(id);
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // The low 16 bits hold the key code, and 13 is Enter. Testing the press flag keeps the
        // key's release from running a step too.
        if ((parameter & window_key_press) && (parameter & 0xffff) == 13) run_setup_step(id, parameter);
        break;
    case command_cancel: {
        // A cancelled question leaves nothing pending: the next ENTER is a new operation.
        w.state &= ~window_confirm_pending;
        w.resume_item = no_window_item;
        // Leaving calibration does not use up the cancel: the pending step is still dealt with
        // below.
        if (touch_state.calibration_on) {
            touch_state.calibration_on = false;
            call_hook(SubsystemHook::close_calibration_if_active);
            show_message("Exited calibrate mode", false);
        }
        const uint16_t step = setup_state.step;
        if (step == 1 || step == 8 || step == 65) show_message("SHOW NOT SAVED", true);
        // A cancel sent by the very dialog that armed the step (within a second) leaves it pending.
        const uint32_t stamp = setup_state.step_stamp;
        // A stamp of 0 gives no grace time. With a stamp of 1000, a cancel at tick 1033 keeps the
        // step and one at 1034 clears it. Subtracting as double gives a negative number, not a
        // huge unsigned one, if the counter is behind the stamp.
        if (stamp == 0 || double(current_engine_tick()) - double(stamp) > 33.3333) {
            // The welcome choice hid the console's screen; a cancelled choice must not leave it hidden.
            if (step == 55) show_main_window(5);
            setup_state.step = 0;
        }
        break;
    }
    case command_layout_value:
        // The view is in the low byte. It must be set before the soft buttons and the secret
        // check, which work from the current view.
        setup_set_view(id, uint16_t(parameter & 0xff));
        setup_soft_buttons(id);
        note_secret_cell(id);
        mark_window_dirty(id);
        break;
    case command_encoder: setup_scroll_by_encoder(id, parameter); break;
    case command_cursor_moved:
        note_secret_cell(id);
        break;
    case command_column_header:
        // The tab number comes with the message, so it is checked here before change_tab stores
        // it.
        if (parameter >= 0 && parameter < setup_tab_count) change_tab(w, parameter);
        break;
    // Goes at least one tab left, then on past skipped ones, stopping at tab 0. From tab 5 with 4
    // and 3 skipped it lands on 2.
    case command_column_left_key: {
        int tab = setup_state.current_tab;
        if (tab > 0) {
            --tab;
            while (tab > 0 && tab_skipped(w, tab)) --tab;
        }
        change_tab(w, tab);
        break;
    }
    case command_column_right_key: {
        int tab = setup_state.current_tab;
        // The right end is the window's own tab_count: with 12 tabs the walk stops at 11.
        if (tab + 1 < w.tab_count) {
            ++tab;
            while (tab + 1 < w.tab_count && tab_skipped(w, tab)) ++tab;
        }
        change_tab(w, tab);
        break;
    }
    case command_soft_button:
    case command_held_released: handle_setup_button(id, parameter); break;
    default: break;
    }
    return 1;
}
