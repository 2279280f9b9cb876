#include "core/input/board_test.h"

#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"

uint32_t board_test_active = 0;
uint32_t board_test_keys = 0, board_test_faders = 0, board_test_encoders = 0, board_test_touch = 0, board_test_pc_keys = 0;
uint32_t led_follow_keys = 0;
uint32_t panel_ctrl_state = 0;
uint8_t board_test_results[board_test_result_count] = {};
uint16_t board_test_last_button = 0;
uint16_t board_test_encoder_counts[44] = {};
int8_t board_test_encoder_directions[44] = {};
uint32_t board_test_counts_reset = 0;
uint8_t board_test_rgb_step = 0;

namespace {
using H = SubsystemHook;
// An encoder direction counts once it has turned that way this many times in a row.
constexpr uint16_t encoder_steps_needed = 40;
}  // namespace

void reset_board_test_state() {
    board_test_active = board_test_keys = board_test_faders = board_test_encoders = board_test_touch =
        board_test_pc_keys = 0;
    led_follow_keys = panel_ctrl_state = 0;
    for (uint8_t& r : board_test_results) r = 0;
    board_test_last_button = 0;
    for (uint16_t& c : board_test_encoder_counts) c = 0;
    for (int8_t& d : board_test_encoder_directions) d = 0;
    board_test_counts_reset = 0;
    board_test_rgb_step = 0;
}

void clear_board_test_results() {
    for (uint8_t& r : board_test_results) r = 0;
    board_test_counts_reset = true;
    board_test_last_button = 0;
}

void set_board_test(bool on) {
    led_follow_keys = false;
    board_test_active = board_test_keys = board_test_faders = board_test_encoders = board_test_touch =
        board_test_pc_keys = on;
    // A test pattern or colour left on would stay on the panel after the mode: the lamps go back
    // to their states.
    if (panel_hardware.lamp_test_pattern != 0) show_lamp_test_pattern(0);
    if (board_test_rgb_step != 0) set_all_rgb(0);
    board_test_rgb_step = 0;
    if (on) {
        call_hook(H::board_test_show_view, 0);
        clear_board_test_results();
        call_hook(H::post_window_message, window_debug, message_command, command_open);
    } else {
        call_hook(H::post_window_message, window_debug, message_close);
    }
}

void record_board_test(int kind, uint32_t index, uint32_t value) {
    if (board_test_counts_reset) {
        for (uint16_t& c : board_test_encoder_counts) c = 0;
        for (int8_t& d : board_test_encoder_directions) d = 0;
        board_test_counts_reset = false;
    }
    uint8_t* r = board_test_results;
    switch (kind) {
    case 0:
    case 3: {
        const uint32_t at = kind == 3 ? index + 280 : index;
        if (at > 410) return;
        // A release completes the button last pressed; any other release starts that one over.
        if (value == 1) r[at] |= 1, board_test_last_button = uint16_t(at);
        else if (value == 2 && at == board_test_last_button) r[at] |= 2;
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
        if (board_test_encoder_directions[index] == int8_t(value)) {
            if (++board_test_encoder_counts[index] > encoder_steps_needed) r[236 + index] |= uint8_t(value);
        } else {
            board_test_encoder_counts[index] = 0;
        }
        board_test_encoder_directions[index] = int8_t(value);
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
        led_follow_keys = code == '8';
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
    led_follow_keys = false;
    return 1;
}

void open_debug_window() {
    clear_message();   // the hidden word leaves the command line
    call_hook(H::board_test_show_view, 1);
    call_hook(H::post_window_message, window_debug, message_command, command_open);
}

void report_no_product() {
    set_board_test(true);
    show_message("No product detected", true);
}
