#include "core/input/board_test.h"

#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"

BoardTest board_test;

namespace {
using H = SubsystemHook;
// An encoder direction counts once it has turned that way this many times in a row.
constexpr uint16_t encoder_steps_needed = 40;
}  // namespace

void clear_board_test_results() {
    for (uint8_t& r : board_test.results) r = 0;
    board_test.encoder_counts_reset = true;
    board_test.last_button = 0;
}

void set_board_test(bool on) {
    board_test.led_follow_keys = false;
    board_test.active = board_test.keys = board_test.faders = board_test.encoders = board_test.touch =
        board_test.pc_keys = on;
    // A test pattern or colour left on would stay on the panel after the mode: the lamps go back
    // to their states.
    if (panel_hardware.lamp_test_pattern != 0) show_lamp_test_pattern(0);
    if (board_test.rgb_step != 0) set_all_rgb(0);
    board_test.rgb_step = 0;
    call_hook(H::set_window_view, window_debug, 2);
    if (on) {
        clear_board_test_results();
        call_hook(H::post_window_message, window_debug, message_command, command_open);
    } else {
        call_hook(H::post_window_message, window_debug, message_close);
    }
}

void record_board_test(int kind, uint32_t index, uint32_t value) {
    if (board_test.encoder_counts_reset) {
        for (uint16_t& c : board_test.encoder_count) c = 0;
        for (int8_t& d : board_test.encoder_direction) d = 0;
        board_test.encoder_counts_reset = false;
    }
    uint8_t* r = board_test.results;
    switch (kind) {
    case 0:
    case 3: {
        const uint32_t at = kind == 3 ? index + 280 : index;
        if (at > 410) return;
        // A release completes the button last pressed; any other release starts that one over.
        if (value == 1) r[at] |= 1, board_test.last_button = uint16_t(at);
        else if (value == 2 && at == board_test.last_button) r[at] |= 2;
        else if (value == 2) r[at] &= uint8_t(~3);
        break;
    }
    case 1:
        if (index <= 12) r[223 + index] |= uint8_t(value);
        break;
    case 4:
        if (index <= 23) r[411 + index] |= uint8_t(value);
        break;
    case 2:
        if (index >= 44) return;
        if (board_test.encoder_direction[index] == int8_t(value)) {
            if (++board_test.encoder_count[index] > encoder_steps_needed) r[236 + index] |= uint8_t(value);
        } else {
            board_test.encoder_count[index] = 0;
        }
        board_test.encoder_direction[index] = int8_t(value);
        break;
    default: break;
    }
    call_hook(H::mark_window_dirty, window_debug);
}

int board_test_ctrl_key(uint32_t code, bool pressed, bool front_panel) {
    if (code == key_page_up || code == key_page_down) {
        call_hook(H::send_window_message, window_debug, message_command, command_key_code,
                  int(pressed ? (code | key_press) : code));
        return 1;
    }
    if (!pressed) return 0;
    const uint32_t last_digit = front_panel ? '8' : '7';
    if (code >= '0' && code <= last_digit) {
        show_lamp_test_pattern(code - '0');
        board_test.led_follow_keys = code == '8';
        return 1;
    }
    if (!front_panel) return 0;
    if (code == '+' || code == ',') {
        show_lamp_test_pattern(10);
    } else if (code == '-' || code == '.' || code == '/' || (code > '8' && code < key_code_count)) {
        show_lamp_test_pattern(9);
    } else {
        return 0;
    }
    board_test.led_follow_keys = false;
    return 1;
}

void open_debug_window() {
    clear_message();   // the hidden word leaves the command line
    call_hook(H::set_window_view, window_debug, 0);
    call_hook(H::post_window_message, window_debug, message_command, command_open);
}
