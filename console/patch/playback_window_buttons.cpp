/*
 * Turns soft button presses, encoder turns, fader drags and Enter in the PLAYBACK window into
 * changes of the window state, playback tests and rates, and writes the faces and legends that
 * show them. Presses and turns go through one switch each, then rewrite the legends and mark the
 * window dirty. Test levels, whether from a button, encoder or fader, travel as text on the
 * command line, the way a typed level does. Resetting all rates takes two events: the button
 * raises a flag and opens a question, and a later Enter settles it.
 */
#include "console/patch/playback_window.h"

#include <cstdio>
#include <cstdlib>

#include "core/engine/engine_hooks.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/confirm_dialog.h"
#include "console/windows/item_operations.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr int cue_stack_window = 14;
constexpr uint32_t test_mode_option = 7;   // non-zero: testing from the windows is disabled
constexpr uint16_t last_window_page = 499;
constexpr uint32_t go_button = 8, pause_button = 9;
constexpr int shown = 2, lit = 3, blank = 0;

PlaybackWindowState& st() { return playback_window_state(); }
bool testing_disabled() { return setup_value(test_mode_option) != 0; }

// No window record, a filler and an item beyond the list all come back as playback_count, so
// callers need one p < playback_count test before indexing a playback table.
uint16_t cursor_playback(int id) {
    const ConsoleWindow* w = console_window(id);
    const uint32_t p = w ? playback_window_item_playback(w->cursor) : playback_item_none;
    return p < uint32_t(playback_count) ? uint16_t(p) : uint16_t(playback_count);
}

CueStack* window_page_stack(uint16_t p) {
    return st().window_page <= max_page_number ? page_table[st().window_page].stacks[p] : nullptr;
}

void button(int b, const char* line1, const char* line2, int style) {
    set_soft_button(b, line1, line2, "", playback_window_id, b, style);
}

// Faces are a snapshot of the state, so a change to view, hide_spare or has_spare shows only when
// this runs again. press() ends by refreshing the legends alone, which is why the view and spare
// buttons come through here as well.
void label_buttons() {
    const int test = testing_disabled() ? blank : shown;
    button(200, "VIEW", "BUTTONS", st().view == 0 ? lit : shown);
    button(201, "VIEW", "FADERS", st().view == 1 ? lit : shown);
    button(203, "HIDE", "SPARE", !st().has_spare ? blank : st().hide_spare ? lit : shown);
    button(204, "VIEW", "CUE STACK", shown);
    button(205, "SEL", "", test);
    button(206, "GO", "", test);
    button(207, "PAUSE", "", test);
    button(208, "RELEASE", "", test);
    button(210, "RELEASE", "ALL TEST", test);
    button(211, "RESET", "ALL RATE", shown);
    for (int b : {202, 209, 212, 213, 214, 215, 216, 217, 218, 219}) button(b, "", "", blank);
    static const char* const encoder_buttons[] = {"Next Page", "Active", "Cur Page", "On/Off", "", "", "Unlock", "Unlock"};
    for (int k = 0; k < 8; ++k) {
        const int e = 400 + k;
        attach_encoder(e, playback_window_id, e);
        button(e, encoder_buttons[k], "", shown);
    }
    // press() steps back a page while shift is held, so the shifted face needs its own text.
    set_soft_button_shifted(400, "Prev Page", "", "", playback_window_id, 400, shown);
    set_soft_button(405, "", "", "", playback_window_id, 405, shown);
    for (int e = 408; e < 420; ++e) {
        button(e, "", "", blank);
        set_encoder_legend(e, "", "", "", playback_window_id, e, shown, 0);
    }
    playback_legends();
}

void legend(int e, const char* l1, const char* l2, const char* l3) {
    set_encoder_legend(e, l1, l2, l3, playback_window_id, e, shown, 0);
}

// The rows and gaps of a view: large buttons, or faders filling the window in three or four rows.
void playback_set_view(uint16_t view) {
    st().view = view;
    if (ConsoleWindow* w = console_window(playback_window_id)) {
        if (view == 0) {
            w->row_height_nominal = w->row_height = 48;
            w->cell_frame[0] = w->cell_frame[1] = 5;
        } else {
            const int h = w->height;
            // Heights of 8 to 247 are split in three, others in four less 2 each: 240 gives 80,
            // 400 gives 98. Below 8 the second formula can go negative (7 / 4 - 2 is -1), so the
            // result is raised to 1 before the cast to uint16_t, which would otherwise make it
            // huge.
            const int rows_height = h >= 8 && h <= 247 ? h / 3 : h / 4 - 2;
            w->row_height_nominal = w->row_height = uint16_t(rows_height > 1 ? rows_height : 1);
            w->cell_frame[0] = w->cell_frame[1] = 2;
        }
    }
    label_buttons();
}

// GO and PAUSE test the window page's stack: a playback running another page's stack keeps it.
bool may_run_window_page_stack(uint16_t p) {
    if (st().view_active) return true;
    // A playback already loaded from the window's page goes on as it stands, provided the page
    // still has a stack there. Failing that, one that is active or has output is left alone, and
    // an idle one is loaded from the page first.
    if (playback_state.stack[p] && playback_state.loaded_page[p] == st().window_page) return window_page_stack(p) != nullptr;
    if (playback_state.active[p] || playback_state.output_level[p]) return false;
    if (!window_page_stack(p)) return false;
    unload_playback_stack(p);
    playback_state.output_level[p] = 0;
    load_page_stack_into_playback(p, st().window_page);
    return true;
}

void press_and_release(uint16_t p, uint32_t function) {
    engine::engine_hooks().handle_playback_button(p, function, 1);
    engine::engine_hooks().handle_playback_button(p, function, 0);
}

void playback_release_item(uint16_t p) {
    // View Active releases whatever the playback holds, even with testing disabled, so the option
    // is tested here and not in press(). Otherwise the stack must come from the window's page:
    // with the window on page 3, a playback running page 2's stack is left running.
    if (!st().view_active) {
        if (testing_disabled()) return;
        if (!playback_state.stack[p] || playback_state.loaded_page[p] != st().window_page) return;
        if (!window_page_stack(p)) return;
    }
    release_playback(p, true, false);
}

// The setting is bit 0 of page 1's word for the selected playback, so the toggle is refused while
// that playback is loaded from another page. The flip changes only the page table; the reload then
// carries it to the playback.
void toggle_default_stack() {
    const uint16_t p = selected_playback;
    if (p >= playback_count || playback_state.loaded_page[p] != 1) {
        post_command_line_message("Default Cue Stack must be on Page 1", true);
        return;
    }
    page_table[1].playback_words[p] ^= 1u;
    reload_playback_from_page(p, 1);
}

void cycle_cursor_test(int id) {
    const uint16_t p = cursor_playback(id);
    if (p >= playback_count) return;
    const uint16_t t = playback_state.test_level[p];
    // Repeated presses go 0, 255, 127, 0. Levels in between join the same cycle: 40 goes to 255,
    // while 200 and a full 256 go to 127.
    const int next = t < 127 ? 255 : t == 127 ? 0 : 127;
    char typed[16];
    std::snprintf(typed, sizeof typed, "%i", next);
    set_command_line_text(typed);
    // The level is passed on as a pending SET completed by Enter (13), with the number as its
    // typed text.
    command_mode |= mode_set;
    apply_command_to_selection(id, uint32_t(window_key_press | 13));
}

void press(int id, int b) {
    const uint16_t p = cursor_playback(id);
    const bool on_playback = p < playback_count;
    switch (b) {
    case 200: playback_set_view(0); break;
    case 201: playback_set_view(1); break;
    case 203:
        if (st().has_spare) st().hide_spare = !st().hide_spare;
        label_buttons();
        break;
    case 204:
        if (on_playback && window_page_stack(p)) {
            // Opened first: a first open sets the window up afresh and would drop the stack shown.
            send_window_message(cue_stack_window, message_command, command_open, 0);
            if (auto show = window_hooks().show_stack_in_cue_stack_window) show(cue_stack_window, window_page_stack(p)->number);
            mark_window_dirty(cue_stack_window);
        }
        break;
    case 205:
        if (on_playback && !testing_disabled()) select_playback(p);
        break;
    case 206:
    case 207:
        if (on_playback && !testing_disabled() && may_run_window_page_stack(p))
            press_and_release(p, b == 206 ? go_button : pause_button);
        break;
    case 208:
        if (on_playback) playback_release_item(p);
        break;
    case 210:
        if (!testing_disabled()) release_all_playbacks(true);
        break;
    case 211:
        // Nothing is reset yet: playback_answer_reset_rates does it when Enter arrives with this
        // flag up.
        st().reset_rates_pending = true;
        open_confirm_dialog(id, "Reset all playback rates to 100%?");
        break;
    case 400: {
        const long typed = command_line_text[0] ? std::strtol(command_line_text, nullptr, 10) : 0;
        // A typed number takes precedence over shift and over the single step. One outside 1 to
        // 499, or text that strtol reads as 0, leaves the page as it was, but the command line is
        // emptied either way.
        if (command_line_text[0]) {
            if (typed >= 1 && typed <= last_window_page) st().window_page = uint16_t(typed);
            set_command_line_text("");
        } else if (shift_held()) {
            if (st().window_page > 1) --st().window_page;
        } else {
            if (st().window_page < last_window_page) ++st().window_page;
            st().view_all = false;
        }
        break;
    }
    case 401:
        // Cycles from Page to Active to All and back to Page.
        if (st().view_all) st().view_all = false;
        else if (st().view_active) st().view_active = false, st().view_all = true;
        else st().view_active = true;
        break;
    case 402:
        st().window_page = current_pages[0] ? current_pages[0] : 1;
        st().view_active = st().view_all = false;
        break;
    case 403: toggle_default_stack(); break;
    case 404: cycle_cursor_test(id); break;
    case 405: window_move_rows(id, 0); break;
    case 406: st().global_rate_unlocked = !st().global_rate_unlocked; break;
    case 407: st().playback_rate_unlocked = !st().playback_rate_unlocked; break;
    default: break;
    }
    playback_legends();
    mark_window_dirty(playback_window_id);
}

void turned(int id, int e) {
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(e, param, id);
    switch (e) {
    case 400:
        // One page per turn event, whatever its step count.
        st().page_encoder_sum += steps;
        if (st().page_encoder_sum > 0 && st().window_page < last_window_page) ++st().window_page;
        else if (st().page_encoder_sum < 0 && st().window_page > 1) --st().window_page;
        // Cleared at every event, so a turn of +5 moves one page and leaves nothing over for the
        // next.
        st().page_encoder_sum = 0;
        break;
    case 404: {
        char typed[16];
        std::snprintf(typed, sizeof typed, "%i", int(steps));
        // Marks the number on the command line as a change and not a level: a turn of -3 is handed
        // over as "-3". The flag must be down again after the loop, because fader_moved sends
        // absolute levels through the same playback_set_item.
        st().relative_test = true;
        set_command_line_text(typed);
        uint32_t item = 0;
        for (uint32_t n = 0; window_item_range(id, &item, n); ++n) {
            // Written again for each item, so every call starts from the same text whatever the
            // one before did to it.
            set_command_line_text(typed);
            playback_set_item(id, item);
        }
        st().relative_test = false;
        set_command_line_text("");
        clear_message();
        break;
    }
    case 405:
        // Button 405 calls the same function with 0, so an event without steps is not passed on.
        if (steps) window_move_rows(id, steps);
        break;
    case 406:
        if (st().global_rate_unlocked) {
            // The sum is made in int and held at 0 before narrowing: a rate of 2 turned by -5
            // gives 0, where a direct cast would wrap to 65533.
            const int rate = global_speed_rate + steps;
            const uint16_t r = uint16_t(rate > 0 ? rate : 0);
            set_playback_rates(all_playbacks, r, 0, r);
        }
        break;
    case 407:
        if (st().playback_rate_unlocked && selected_playback < playback_count) {
            const int rate = playback_state.speed_rate[selected_playback] + steps;
            const uint16_t r = uint16_t(rate > 0 ? rate : 0);
            set_playback_rates(selected_playback, r, 0, r);
        }
        break;
    default: break;
    }
    playback_legends();
    mark_window_dirty(playback_window_id);
}

// A fader dragged on a cell: its level becomes the cursor playback's test level.
void fader_moved(int id, int value) {
    if (shift_held()) return;
    // Both ends of the travel snap, so off and full are reached without hitting the exact end: 7
    // becomes 0 and 249 becomes 255, while 8 and 248 stay as they are.
    if (value >= 249) value = 255;
    if (value < 8) value = 0;
    char typed[16];
    std::snprintf(typed, sizeof typed, "%i", value);
    set_command_line_text(typed);
    const ConsoleWindow* w = console_window(id);
    if (w) playback_set_item(id, w->cursor);
    set_command_line_text("");
    clear_message();
    mark_window_dirty(playback_window_id);
}

}  // namespace

void playback_label_buttons() { label_buttons(); }

void playback_legends() {
    const PlaybackWindowState& s = st();
    char page[16] = "";
    if (!s.view_all) std::snprintf(page, sizeof page, "%i", int(s.window_page));
    legend(400, s.view_all ? "View All" : s.view_active ? "View Active" : "View Page", page, "");
    legend(401, "View", s.view_all ? "All" : s.view_active ? "Active" : "Page", "");
    legend(402, "View", "Cur Page", "");
    const bool default_on = selected_playback < playback_count && (page_table[1].playback_words[selected_playback] & 1u);
    legend(403, "Default", "Cue Stack", default_on ? "On" : "Off");
    playback_test_legend();
    legend(405, "Scroll", "Window", "");
    char rate[32];
    // A rate of 256 is 100 percent. The division drops the fraction, so 128 shows as 50% and 255
    // as 99%.
    std::snprintf(rate, sizeof rate, "%i%%%s", int(global_speed_rate) * 100 / 256, s.global_rate_unlocked ? "" : " Locked");
    legend(406, "Global", "Rate", rate);
    // Without a valid selected playback the legend falls back to 100% and the table is not
    // indexed.
    const int own = selected_playback < playback_count ? playback_state.speed_rate[selected_playback] : 256;
    std::snprintf(rate, sizeof rate, "%i%%%s", own * 100 / 256, s.playback_rate_unlocked ? "" : " Locked");
    legend(407, "Playback", "Rate", rate);
}

int playback_window_button(int id, int b) {
    press(id, b);
    return 1;
}

int playback_encoder_turned(int id, int e) {
    turned(id, e);
    return 1;
}

int playback_window_fader(int id, int value) {
    fader_moved(id, value);
    return 1;
}

void playback_enter_key(int id, int parameter) {
    // Comes first so that an Enter answering the question does not also run the pending command.
    if (playback_answer_reset_rates()) return;
    // The pending command (SET, REC...) or, with none, the test toggle of the cursor cell.
    apply_command_to_selection(id, uint32_t(parameter));
}

bool playback_answer_reset_rates() {
    if (!st().reset_rates_pending) return false;
    st().reset_rates_pending = false;
    close_confirm_dialog();
    // Read before the line is emptied below. Only a leading capital Y agrees; an empty line or a
    // small y cancels.
    const bool yes = command_line_text[0] == 'Y';
    set_command_line_text("");
    if (yes) {
        reset_all_playback_rates();
        post_command_line_message("Reset all rates to 100%", false);
    } else {
        post_command_line_message("Cancelled", true);
    }
    playback_legends();
    mark_window_dirty(playback_window_id);
    return true;
}
