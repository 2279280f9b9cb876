#include "core/input/key_sources.h"

#include <QtCore/qnamespace.h>
#include <strings.h>

#include <cstdio>

#include "core/input/base_task.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_layouts.h"
#include "core/input/key_macros.h"
#include "core/input/key_state.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/power_on_keys.h"
#include "core/input/power_services.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/touch_input.h"

bool desk_locked = false;

namespace {

using H = SubsystemHook;

constexpr uint32_t soft_l1 = 317, soft_l2 = 318, key_time_line = 227, key_time_line_layout = 230;

// With ALT held the front panel's THRU, FAN, SINGLE and GROUP act as TIME, MIR, PAIR and HEAD.
uint32_t alt_remapped(uint32_t code) {
    switch (code) {
    case key_thru: return key_time;
    case key_fan: return 206;
    case 179: return 207;
    case key_group: return key_head;
    default: return 0;
    }
}

void refuse_locked() { show_message("Desk is locked", true); }

constexpr uint32_t right_ctrl_index = 81;

void forward_key(uint32_t kind, uint32_t code, uint32_t state, uint32_t extra = 0) {
    call_hook(H::forward_key_to_linked_console, int(kind), int(code), int(state), int(extra));
}

// Remote control of another console ends from this desk: the windows here show this console's own
// state again.
void end_forwarding() {
    remote_control_active = false;
    call_hook(H::close_all_windows);
}

// A front-panel key while this console works another: CTRL + CLOSE ends that, BACKSPACE ends it
// once the other console has gone, every other key goes over.
int forward_board_key(uint32_t index, uint32_t code, uint32_t state) {
    if (code == key_ctrl) panel_ctrl_state = state;
    if (code == key_alt) set_key_down(key_alt, uint8_t(state ? 1 : 0));
    if (code == key_close && (panel_ctrl_state || ctrl_held())) {
        forward_key(4, right_ctrl_index, 0);
        panel_ctrl_state = 0;
        end_forwarding();
        call_hook(H::mark_all_windows_dirty);
        return 0;
    }
    if (code == key_backspace && !call_hook(H::linked_console_present)) {
        stop_remote_control();
        return 0;
    }
    forward_key(4, index, state);
    return 0;
}

// Both SHIFT keys, SHIFT with ALT and CTRL, or SHIFT with CTRL on the PC keyboard: board test
// mode ends, or starts when the command line says "plim".
void toggle_board_test_from_keys() {
    if (board_test_active) {
        set_board_test(false);
        show_message("Exited board test mode", false);
    } else if (strcasecmp(command_line_text, "plim") == 0) {
        set_board_test(true);
        show_message("Board test mode - hit a key", false);
    }
}

// CTRL + Y steps the colour scheme: 1 and 2 go to 3, 3 to 4, the rest back to 1.
void step_colour_scheme() {
    const uint32_t now = setup_value(opt_colour_scheme);
    const uint32_t next = now <= 2 ? 3 : now == 3 ? 4 : 1;
    set_setup_value(opt_colour_scheme, next);
    call_hook(H::set_colour_scheme, int(next));
}

// CTRL + letter shortcuts of the PC keyboard.
uint32_t ctrl_shortcut(uint32_t letter) {
    switch (letter) {
    case 'E': return 229;
    case 'F': return key_fx;
    case 'G': return key_group;
    case 'H': return key_help;
    case 'I': return key_intensity;
    case 'J': return key_beam;
    case 'K': return key_colour;
    case 'L': return 213;
    case 'M': return 228;
    case 'N': return 200;
    case 'O': return 209;
    case 'P': return key_position;
    case 'Q': return key_cue;
    case 'R': return 208;
    case 'S': return 199;
    case 'T': return 211;
    case 'U': return key_page;
    case 'V': return 212;
    case 'W': return 204;
    case 'X': return 205;
    default: return 0;
    }
}

}  // namespace

// A front panel of kind 3 may have its palette and cursor page buttons exchanged.
uint32_t remap_swapped_panel_key(uint32_t index) {
    if (setup_value(opt_swap_palette_cursor) != 1 || panel_hardware.front.kind != 3) return index;
    static constexpr uint16_t pairs[][2] = {{93, 102}, {94, 103}, {95, 104}, {96, 99}, {97, 100}, {98, 101}};
    for (const auto& p : pairs) {
        if (index == p[0]) return p[1];
        if (index == p[1]) return p[0];
    }
    return index;
}

int handle_board_key(uint32_t index, uint32_t state, int32_t source) {
    const bool shift_before = shift_held();
    input_state.input_seen = true;
    if (state) note_user_activity();
    index = remap_swapped_panel_key(index);
    // The wand's own keys act on the console it works with, never here.
    if (start_flags.wand) {
        call_hook(H::wand_send_key, int(index), state ? 1 : 0);
        return 0;
    }
    if (index >= front_panel_positions) return 0;
    uint32_t code = board_key_code(index);
    uint8_t alt_bit = 0;
    // The remapped key is the one pressed: its own button index goes on to the trace, the held
    // keys and key-macro recording.
    if (const uint32_t remapped = alt_remapped(code)) {
        if (state && key_held(key_alt)) {
            code = remapped;
            index = board_key_for_code(remapped);
            alt_bit = 0x80;
            set_key_down(code, uint8_t(alt_bit | 1));
        } else if (!state && (key_down[remapped] & 0x80)) {
            code = remapped;
            index = board_key_for_code(remapped);
        }
    }
    if (remote_control_active) return forward_board_key(index, code, state);
    if (secret_typing()) log_trace(1, 0, state, 0);
    else log_trace(1, index, state, code);
    if (touch_state.calibration_on && state && code >= '1' && code <= '4') {
        // The calibration dialog's further targets, 5 to 8.
        log_printf("Calibrate Step %d", int(code - '0'));
        touch_state.calibration_step = uint16_t(code - 44);
        call_hook(H::show_calibration_target, int(code - 44));
        return 0;
    }
    if (board_test_active && code == key_ctrl) panel_ctrl_state = state;
    if (board_test_active && board_test_keys) {
        if (state) {
            char text[64];
            std::snprintf(text, sizeof text, "Board test mode.  Board button %s", board_key_name(index));
            show_message(text, false);
        }
        record_board_test(0, index, state ? 1 : 2);
        if (panel_ctrl_state) board_test_ctrl_key(code, state != 0, true);
        if (led_follow_keys) set_front_panel_lamp_direct(index, state ? 1 : 0);
        if (code != key_shift) {
            if (code == key_alt || code == key_ctrl) set_key_down(code, uint8_t(state ? 1 : 0));
            return 0;
        }
    }
    track_held_key(1, uint16_t(index), state != 0);
    // The compact front panel's TIME LINE key is its layout key: it goes on as code 230.
    if (source == 0 && panel_hardware.front.kind == 5 && code == key_time_line) {
        code = key_time_line_layout;
        set_key_down(code, uint8_t(state ? 1 : 0));
        if (desk_locked) {
            refuse_locked();
            return 0;
        }
        if (handle_power_on_combination(code, state)) return 1;
        if (run_key_macro_step(macro_step_board_key, uint16_t(index), state, 0)) return 1;
        return dispatch_key(state ? (code | key_press | key_from_panel) : (code | key_from_panel), 0);
    }
    set_key_down(code, uint8_t(state ? (alt_bit | 1) : 0));
    if (code == key_ctrl && !state) input_state.selected_wing_for_ctrl = -1;
    // HELP on CTRL or SHIFT explains the modifier; a HELP held for it ends the window hold.
    const bool help_held = key_held(key_help);
    const bool help_asked = (code == key_ctrl || code == key_shift) && (help_held || call_hook(H::help_mode_on));
    // Both SHIFT keys (or SHIFT with ALT and CTRL) toggle board test mode; entering it needs "plim"
    // on the command line. The SHIFT goes on as any modifier.
    if (code == key_shift && state && (shift_before || (key_held(key_alt) && ctrl_held())))
        toggle_board_test_from_keys();
    // The encoders' SHIFT and CTRL faces follow the modifiers; a SHIFT let go under ALT and CTRL
    // leaves them as they are.
    if (code == key_alt || (code == key_ctrl && !help_asked) ||
        (code == key_shift && (state || !(key_held(key_alt) && ctrl_held()))))
        call_hook(H::refresh_encoder_soft_buttons);
    if (help_asked) {
        call_hook(H::show_help_for_key, 19, code == key_ctrl ? 2 : 1);
        if (help_held) input_state.window_hold_active = false;
    }
    if (desk_locked && !(ctrl_held() && (code == soft_l1 || code == soft_l2))) {
        refuse_locked();
        return 0;
    }
    if (code >= key_shift && code <= key_alt) {
        run_key_macro_step(macro_step_board_key, uint16_t(index), state, 0);
        run_key_macro_step(macro_step_key_word, 0, state ? (code | key_press) : code, 0);
        return 0;
    }
    if (handle_power_on_combination(code, state)) return 1;
    if (run_key_macro_step(macro_step_board_key, uint16_t(index), state, 0)) return 1;
    return dispatch_key(state ? (code | key_press | key_from_panel) : (code | key_from_panel), 0);
}

int handle_wing_key(uint32_t wing, uint32_t button, uint32_t state) {
    note_user_activity();
    log_trace(5, wing, button, state);
    // A wing driven by DMX input has no keys of its own.
    if (button > 130 || wing > 7 || (wing_setup_word[wing] & 0x04)) return 0;
    if (remote_control_active) {
        forward_key(8, button, state, wing);
        return 0;
    }
    if (desk_locked) {
        refuse_locked();
        return 0;
    }
    if (board_test_active && board_test_keys) {
        if (state) {
            char name[key_name_size];
            char text[96];
            // A Halvard console's wing 0 is its own playback section, named as the console's buttons.
            if (wing == 0 && halvard_layout_active() && setup_value(opt_console_mode) != 2) {
                wing_key_name(0, button, name);
                std::snprintf(text, sizeof text, "Board test mode.  Button %s", name);
            } else {
                wing_key_name(wing, button, name);
                std::snprintf(text, sizeof text, "Board test mode.  Wing %u button %s", wing + 1, name);
            }
            show_message(text, false);
        }
        record_board_test(3, button, state ? 1 : 2);
        return 0;
    }
    track_held_key(5, uint16_t(button), state != 0);
    if (state && ctrl_held() && contrast_wing != wing) {
        contrast_wing = uint16_t(wing);
        call_hook(H::update_layout_buttons);
    }
    const uint32_t code = wing_key_code(wing, button, false);
    const bool help_held = key_held(key_help);
    if ((help_held || call_hook(H::help_mode_on)) && code != key_help) {
        call_hook(H::show_help_for_key, 19, int(code));
        if (help_held) input_state.window_hold_active = false;
        return 1;
    }
    if (run_key_macro_step(macro_step_wing_key, uint16_t(button), state, wing)) return 1;
    set_key_down(code, uint8_t(state ? 1 : 0));
    const uint32_t word = code | (wing << 16) | key_from_panel;
    return dispatch_key(state ? (word | key_press) : word, 0);
}

int handle_pc_key(uint32_t code, int type, uint32_t arg) {
    if (remote_control_active) {
        // CTRL + CLOSE or CTRL + "1" ends the remote control: the other console hears CTRL and
        // DOWN let go.
        if (ctrl_held() && (code == key_close || code == '1')) {
            forward_key(0, key_ctrl, 2);
            forward_key(0, key_down_arrow, 2);
            end_forwarding();
            call_hook(H::invalidate_all_windows);
            return 0;
        }
        // A key typed into the keyboard, confirm or select dialog open here goes to that dialog
        // there; others to the window in front.
        const uint32_t dialog = call_hook(H::keyboard_dialog_open)  ? 108
                                : call_hook(H::confirm_dialog_open) ? 107
                                : call_hook(H::select_dialog_open)  ? 106
                                                                     : 0;
        forward_key(0, code, uint32_t(type), dialog);
        return 0;
    }
    // A replayed press is recorded without the press flag: anything but a release acts as a press.
    const bool pressed = type == 1, released = type == 2;
    set_key_down(code, pressed ? 1 : 0);
    if (code == key_shift && ctrl_held()) {
        if (pressed) toggle_board_test_from_keys();
        return 0;
    }
    log_trace(7, secret_typing() ? 0 : code, uint32_t(type), 0);
    if (board_test_active && board_test_pc_keys) {
        // Only the keyboard's own codes report themselves; the rest are not keys of the test.
        if (code >= 255) return 0;
        char text[80];
        std::snprintf(text, sizeof text, "Board test mode.  Keyboard key %s (%04x %04x)", pc_key_name(code),
                      unsigned(code), unsigned(type));
        show_message(text, false);
        if (ctrl_held()) board_test_ctrl_key(code, pressed, false);
        return 0;
    }
    track_held_key(7, uint16_t(code), pressed);
    if (code >= key_shift && code <= key_alt) {
        call_hook(H::refresh_encoder_soft_buttons);
        if (code != key_alt) run_key_macro_step(macro_step_pc_key, uint16_t(code), pressed ? 1 : 0, 0);
        run_key_macro_step(macro_step_key_word, 0, pressed ? (code | key_press) : code, 0);
        return 1;
    }
    if (desk_locked) {
        refuse_locked();
        return 0;
    }
    if (ctrl_held()) {
        // A shortcut is a press and release of its key word, made on the key's press: the key's
        // own release, CTRL still down, would press it a second time.
        if (released) return 1;
        set_key_down(key_ctrl, 0);
        uint32_t letter = code >= 1 && code <= 26 ? code + 'A' - 1 : code;
        if (letter >= 'a' && letter <= 'z') letter -= 32;
        if (letter == 'P' && strcasecmp(command_line_text, "xcvbn") == 0) {
            open_debug_window();
            return 1;
        }
        if (letter == 31 && shift_held()) {
            call_hook(H::open_show_outcome_choice);
            return 1;
        }
        if (letter == 'Y') step_colour_scheme();
        const uint32_t shortcut = ctrl_shortcut(letter);
        dispatch_key(key_press | key_from_pc | shortcut, arg);
        input_state.last_released_key = letter;
        return dispatch_key(key_from_pc | shortcut, arg);
    }
    // A release is recorded as 2, a press as 0 (a replayed 0 acts as a press, not a held key).
    if (released) {
        if (setup_value(opt_keyboard_mode) != 2) return 0;
        if (run_key_macro_step(macro_step_pc_key, uint16_t(code), 2, 2)) return 1;
        return dispatch_key(key_from_pc | code, arg);
    }
    if (run_key_macro_step(macro_step_pc_key, uint16_t(code), 0, 2)) return 1;
    uint32_t word = key_press | key_from_pc | code;
    const char* map = setup_text_value(opt_map_keys);
    if (map && map[0]) {
        if (code == uint8_t(map[0])) word = key_press | key_from_pc | key_thru;
        else if (map[1] && code == uint8_t(map[1])) word = key_press | key_from_pc | '@';
        else if (map[1] && map[2] && code == uint8_t(map[2])) word = key_press | key_from_pc | key_full;
    }
    key_consumed[code < key_code_count ? code : 0] = 0;
    const int result = dispatch_key(word, arg);
    input_state.last_released_key = code;
    return result;
}

int handle_keyboard_event(int qt_key, int text_char, uint32_t modifiers, int type) {
    if (type == 1) note_user_activity();
    set_key_down(key_shift, (modifiers & Qt::ShiftModifier) ? 1 : 0);
    set_key_down(key_ctrl, (modifiers & Qt::ControlModifier) ? 1 : 0);
    set_key_down(key_alt, (modifiers & Qt::AltModifier) ? 1 : 0);
    if (type == 1) note_caps_lock(qt_key == Qt::Key_CapsLock, text_char, (modifiers & Qt::ShiftModifier) != 0);
    uint32_t code = 0;
    if (qt_key > 255) {
        switch (qt_key) {
        case Qt::Key_Backspace: code = key_backspace; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: code = key_enter; break;
        case Qt::Key_Insert: code = key_page_left; break;
        case Qt::Key_Delete: code = key_page_right; break;
        case Qt::Key_Home: code = key_home; break;
        case Qt::Key_End: code = key_end; break;
        case Qt::Key_Left: code = key_left; break;
        case Qt::Key_Up: code = key_up; break;
        case Qt::Key_Right: code = key_right; break;
        case Qt::Key_Down: code = key_down_arrow; break;
        case Qt::Key_PageUp: code = key_page_up; break;
        case Qt::Key_PageDown: code = key_page_down; break;
        case Qt::Key_Shift: code = key_shift; break;
        case Qt::Key_Control: code = key_ctrl; break;
        case Qt::Key_Alt: code = key_alt; break;
        default: return 0;
        }
    } else {
        if (text_char <= 0) return 0;
        code = uint32_t(text_char & 0xff);
    }
    return handle_pc_key(code, type, 0);
}
