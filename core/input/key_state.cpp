/*
 * Holds what the key sources leave waiting between events and lets time act on it. A keypad word
 * is made pending, shown by redrawing the command line, and then used with the typed number,
 * cleared, or dropped after a timeout. Presses and releases maintain the two latest held keys,
 * while operator activity ends the screen saver and restarts the idle count. Waiting items are
 * stamped with the engine tick, and run_input_timers compares those stamps with the current tick
 * on its next passes.
 */
#include "core/input/key_state.h"

#include <cstring>
#include <initializer_list>

#include "core/input/board_test.h"
#include "core/input/command_keys.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/service_commands.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"

InputState input_state;

namespace {

using H = SubsystemHook;

// The early return limits the lamp update to real changes, so note_user_activity can call this for
// each key without redoing the lamps.
void screen_saver(bool on) {
    if (screen_saver_on == on) return;
    screen_saver_on = on;
    update_panel_lamps();
}

}  // namespace

bool keypad_selects_palettes() { return setup_value(opt_select_from_keypad) == 1 || remote_keypad_flag; }

// Code 0 is refused because 0 in pending_key_word stands for no word, and an idle state would
// otherwise match it.
bool is_key_pending(uint32_t code) { return code != 0 && input_state.pending_key_word == code; }

bool any_key_pending() { return input_state.pending_key_word != 0; }

// With SHIFT held, an older pending word stays as it was. When the keypad does not select
// palettes, key_head is the one word that still gets through.
void set_pending_key_word(uint32_t code) {
    if (shift_held()) return;
    if (!keypad_selects_palettes() && code != key_head) return;
    // Recording, removing or including: the word's window shows the view the number picks from.
    if (command_mode & (mode_record | mode_remove | mode_include)) {
        // A word without a case here, such as key_position or key_head, still becomes pending
        // below; just no window view changes.
        switch (code) {
        case key_group: call_hook(H::set_window_view, window_group, 0); break;
        case key_intensity: call_hook(H::set_window_view, window_intensity, 3); break;
        case key_colour: call_hook(H::set_window_view, window_colour, 0); break;
        case key_beam: call_hook(H::set_window_view, window_beam, 0); break;
        default: break;
        }
    }
    input_state.pending_key_word = code;
    draw_command_line();
    input_state.pending_key_tick = current_engine_tick();
}

// Sends ENTER to the pending word's window so that it works on the typed number. The line must be
// numeric, a palette key must have been pressed, and copy mode must be off. The word is not
// cleared here.
void act_on_pending_key_word() {
    if (!command_line_text[0] || !keypad_selects_palettes() || !input_state.keypad_palette_key_pressed ||
        !command_line_is_numeric() || (command_mode & mode_copy))
        return;
    const uint32_t enter = key_press | key_from_pc | key_enter;
    switch (input_state.pending_key_word) {
    case key_group: {
        const size_t n = std::strlen(command_line_text);
        // Read before the message goes out, so the sign is known whatever the window does to the
        // line. The check for an empty line above keeps n at 1 or more.
        const char last = command_line_text[n - 1];
        call_hook(H::send_window_message, window_group, message_command, command_key_code, int(enter));
        // "5+" selects group 5 and leaves the "+" for the next number.
        if (last == '+' || last == '-') {
            const char keep[2] = {last, 0};
            set_command_line_text(keep);
        }
        break;
    }
    case key_intensity: call_hook(H::send_window_message, window_intensity, message_command, command_key_code, int(enter)); break;
    case key_position: call_hook(H::send_window_message, window_position, message_command, command_key_code, int(enter)); break;
    case key_colour: call_hook(H::send_window_message, window_colour, message_command, command_key_code, int(enter)); break;
    case key_beam: call_hook(H::send_window_message, window_beam, message_command, command_key_code, int(enter)); break;
    default: break;
    }
}

// Drops the pending word, not SHIFT, CTRL or ALT; those are let go by clear_modifier_keys.
void clear_key_modifiers() {
    input_state.pending_key_word = 0;
    input_state.pending_key_tick = 0;
    input_state.keypad_palette_key_pressed = false;
    draw_command_line();
}

void clear_modifier_keys() {
    for (uint32_t code : {key_shift, key_ctrl, key_alt}) set_key_down(code, 0);
    panel_ctrl_state = 0;
}

void note_user_activity() {
    screen_saver(false);
    input_state.last_activity_tick = current_engine_tick();
}

// Remembers two keys at most. Pressing A then B gives last B, previous A; releasing B makes A the
// last again. A third press pushes A out, and its later release then matches nothing.
void track_held_key(uint16_t source, uint16_t index, bool pressed) {
    const HeldKey k{source, index};
    InputState& s = input_state;
    if (pressed) {
        if (s.held_key_last.source) s.held_key_previous = s.held_key_last;
        s.held_key_last = k;
    } else if (s.held_key_last == k) {
        s.held_key_last = s.held_key_previous;
        s.held_key_previous = HeldKey{};
        // A repeated press of one key fills both slots with it, so a single release must empty
        // both.
        if (s.held_key_last == k) s.held_key_last = HeldKey{};
    } else if (s.held_key_previous == k) {
        s.held_key_previous = HeldKey{};
    }
}

void clear_held_keys() {
    input_state.held_key_last = HeldKey{};
    input_state.held_key_previous = HeldKey{};
}

void skip_next_all_release() { input_state.all_follow_up = true; }
void skip_next_next_head_release() { input_state.next_head_follow_up = true; }
void skip_next_mir_release() { input_state.mirror_follow_up = true; }

void reset_input_state() {
    input_state = InputState{};
    std::memset(key_down, 0, sizeof key_down);
    std::memset(key_consumed, 0, sizeof key_consumed);
    reset_command_state();
    reset_board_test_state();
    screen_saver_on = false;
    service_commands.last_ping_address[0] = 0;
}

// A deadline of 0 means no layout is due.
int run_select_dialog_layout_timer() {
    const uint32_t deadline = uint32_t(call_hook(H::select_dialog_layout_deadline));
    if (deadline && current_engine_tick() >= deadline) call_hook(H::layout_select_dialog);
    return 1;
}

void run_input_timers() {
    InputState& s = input_state;
    const uint32_t now = current_engine_tick();
    // A press at tick 100 counts as a hold from tick 116. Zeroing the press tick makes the hold
    // fire once per press.
    if (s.window_key_press_tick && now > s.window_key_press_tick + window_hold_ticks) {
        s.window_hold_active = true;
        s.window_key_press_tick = 0;
        call_hook(H::hold_window_open, s.held_window);
    }
    if (!call_hook(H::remote_control_active)) call_hook(H::refresh_encoder_soft_buttons);
    // Idleness starts the saver unless opt_screen_save is 1. An explicit request works regardless
    // of that option, and also before the idle time is up.
    const bool idle = now > s.last_activity_tick + screen_saver_idle_ticks;
    if (idle) {
        if (!screen_saver_on) {
            if (s.screen_save_requested) {
                s.screen_save_requested = false;
                screen_saver(true);
            } else if (setup_value(opt_screen_save) != 1) {
                screen_saver(true);
            }
        }
    } else if (s.screen_save_requested && !screen_saver_on) {
        s.screen_save_requested = false;
        screen_saver(true);
    }
    // Typed text suspends the timeout, so a word is not lost while its number is being entered.
    if (s.pending_key_word && !command_line_text[0] && now > s.pending_key_tick + pending_word_timeout_ticks) {
        s.pending_key_tick = 0;
        clear_key_modifiers();
    }
    if (s.last_cursor_key_tick && now > s.last_cursor_key_tick + cursor_settle_ticks) {
        s.last_cursor_key_tick = 0;
        call_hook(H::window_cursor_settled);
    }
}

namespace {
bool typing_secret = false;
int secret_field_window = 0;
}  // namespace

void set_secret_typing(bool on) { typing_secret = on; }
void set_secret_field_window(int window) { secret_field_window = window; }
// The test for window 0 comes first, so with no secret field set the current window is not asked
// for.
bool secret_typing() {
    return typing_secret || (secret_field_window && call_hook(H::current_window_id) == secret_field_window);
}
