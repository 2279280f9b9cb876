/*
 * Takes hand moves of faders and turns of encoders and passes them to the rest of the console
 * through hooks. The handlers act as gates: forwarding to a linked console, the desk lock, board
 * test and the fault or disable options can end a call early, and their order decides which one
 * wins. A main fader move that gets through goes on to apply_fader_move, and a front-panel encoder
 * turn to dispatch_encoder_turn, which also feeds the intensity wheel. Those two check neither the
 * lock nor the test mode, so a caller that needs the checks must come in through the handlers.
 */
#include "core/input/faders.h"
#include "core/input/panel_encoders.h"

#include <algorithm>
#include <cstdio>

#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/key_macros.h"
#include "core/input/key_sources.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"

uint16_t last_encoder = 0;
// Set once a move has passed the checks in handle_main_fader, so forwarded, locked, test and
// faulty moves leave it as it was.
bool main_fader_moved = false;

namespace {

using H = SubsystemHook;

constexpr uint32_t wheel_no_function = 1, wheel_needs_alt = 2, wheel_rate = 4;
constexpr int attribute_intensity = 0;
constexpr int command_encoder_turn = 305;

void focus_current_window() { call_hook(H::focus_window, call_hook(H::current_window_id)); }

// A true result has already shown the message, so the caller just returns.
bool refused_locked() {
    if (!desk_locked) return false;
    show_message("Desk is locked", true);
    return true;
}

// Board test: a fader reports its level in per cent and is marked once seen at either end.
void report_test_fader(int kind, uint32_t fader, uint32_t value, const char* text) {
    show_message(text, false);
    if (value == 0) record_board_test(kind, fader, 1);
    else if (value == 255) record_board_test(kind, fader, 2);
}

// Rounds down: 128 gives 50, 254 gives 99, and 100 is reached at 255.
uint32_t percent_of(uint32_t value) { return value * 100 / 255; }

// Board test: an encoder reports its turn and is marked by its direction.
void report_test_encoder(uint32_t id, int32_t delta, const char* text) {
    show_message(text, false);
    // A zero turn has no direction and marks nothing.
    if (delta) record_board_test(2, id, delta < 0 ? 1 : 2);
}

// Playback fader n of the surface, moved by hand (not a touch).
void move_surface_fader(uint32_t slot, uint32_t value) { call_hook(H::set_fader_touch_state, int(slot), int(value), 0); }

}  // namespace

void handle_main_fader(uint32_t fader, uint32_t value) {
    focus_current_window();
    note_user_activity();
    if (start_flags.wand) {
        call_hook(H::wand_send_fader, int(fader), int(std::min<uint32_t>(value, 255)));
        return;
    }
    // Comes before the lock check, so a locked desk still passes moves on to a linked console.
    if (call_hook(H::forward_key_to_linked_console, 5, int(fader), int(value), 0)) return;
    if (refused_locked()) return;
    if (board_test_active && board_test_faders) {
        char text[64];
        static const char* const halvard_masters[] = {"GM", "X1", "X2"};
        if (fader >= 10 && fader <= 12 && halvard_layout_active())
            std::snprintf(text, sizeof text, "Board test mode. Fader %s val %u%%", halvard_masters[fader - 10],
                          percent_of(value));
        else
            std::snprintf(text, sizeof text, "Board test mode.  Fader %u val %u%%", fader + 1, percent_of(value));
        report_test_fader(1, fader, value, text);
        return;
    }
    if (setup_value(opt_faulty_faders) & 1) return;
    log_trace(2, fader, value, 0);
    run_key_macro_step(macro_step_main_fader, uint16_t(fader), value, 0);
    main_fader_moved = true;
    apply_fader_move(fader, value);
}

void apply_fader_move(uint32_t fader, uint32_t value) {
    // "Split crossfade" 1 and 2 make faders 8 and 9 the crossfade's two halves.
    const uint32_t split = setup_value(opt_split_crossfade);
    // With the option at 1, fader 8 goes to the master hook while fader 7 still moves surface slot
    // 7.
    const bool split_half = (fader == 8 || fader == 9) && (split == 1 || split == 2);
    if (fader <= 9 && !split_half) move_surface_fader(fader, value);
    else call_hook(H::master_fader_moved, int(fader), int(value));
}

void handle_wing_fader(uint32_t wing, uint32_t fader, uint32_t value) {
    focus_current_window();
    note_user_activity();
    // A wing driven by DMX input has no faders of its own to pass on.
    if (wing > 7 || (wing_setup_word[wing] & 0x04)) return;
    if (call_hook(H::forward_key_to_linked_console, 7, int(fader), int(value), int(wing))) return;
    if (refused_locked()) return;
    if (board_test_active && board_test_faders) {
        // A Halvard console's wing 0 is its own playback section, after the ten main faders.
        char text[64];
        if (wing == 0 && halvard_layout_active() && setup_value(opt_console_mode) != 2)
            std::snprintf(text, sizeof text, "Board test mode.  Fader %u val %u%%", fader + 11, percent_of(value));
        else
            std::snprintf(text, sizeof text, "Board test mode.  Wing %u Fader %u val %u%%", wing + 1, fader + 1,
                          percent_of(value));
        report_test_fader(4, fader, value, text);
        return;
    }
    // Bit 0 belongs to the main faders; after it each wing has two bits, one for faders 0-11 and
    // one from 12 up. Wing 1, fader 12 gives bit 4.
    const uint32_t half_bit = 1u << (1 + 2 * wing + (fader >= 12 ? 1 : 0));
    if (setup_value(opt_faulty_faders) & half_bit) return;
    log_trace(6, wing, fader, value);
    run_key_macro_step(macro_step_wing_fader, uint16_t(wing), fader, value);
    // Slots 0-9 are the main faders, so wing 0 starts at 10 and wing 1 at 34. A fader above 23
    // would land in the next wing's slots.
    if (fader <= 23) move_surface_fader(10 + 24 * wing + fader, value);
}

void handle_encoder(uint32_t id, int32_t delta) {
    note_user_activity();
    // A console in remote control turns the worked console's encoder instead, as it was turned.
    const int forwarded_button = 400 + int(id <= 7 ? 7 - id : id);
    // Buttons 400-407 run opposite to the ids: id 0 is 407 and id 7 is 400, while id 8 is 408. The
    // direction swap has not been applied to delta here.
    if (call_hook(H::forward_button_value_to_linked_console, forwarded_button, delta)) return;
    focus_current_window();
    if (board_test_active && board_test_encoders) {
        static const char letters[] = "XYFEDCBA1234I";
        char text[64];
        // The subtraction leaves out the string's terminator, so ids 0-12 have letters.
        if (id < sizeof letters - 1)
            std::snprintf(text, sizeof text, "Board test mode.  Encoder %c val %i", letters[id], int(delta));
        else
            std::snprintf(text, sizeof text, "Board test mode.  Encoder id %u val %i", id, int(delta));
        report_test_encoder(id, delta, text);
        return;
    }
    if (setup_value(opt_encoders) == 1) return;
    const int window = call_hook(H::current_window_id);
    log_trace(3, uint32_t(window), id, uint32_t(delta));
    run_key_macro_step(macro_step_encoder, uint16_t(window), id, uint32_t(delta));
    // The lock is tested after the log and the macro step, so both also see turns made on a locked
    // desk.
    if (refused_locked()) return;
    dispatch_encoder_turn(id, delta);
}

void handle_wing_encoder(uint32_t wing, uint32_t encoder, int32_t delta) {
    note_user_activity();
    if (board_test_active && board_test_encoders) {
        char text[64];
        std::snprintf(text, sizeof text, "Board test mode.  Wing encoder %u val %i", encoder + 1, int(delta));
        report_test_encoder(encoder, delta, text);
        return;
    }
    if (setup_value(opt_encoders) == 1) return;
    log_trace(18, wing, encoder, uint32_t(delta));
    refused_locked();
}

void dispatch_encoder_turn(uint32_t id, int32_t delta) {
    // Reversed ahead of the split by id, so the intensity wheel follows the option too.
    if (setup_value(opt_swap_encoder_direction) == 1) delta = -delta;
    int target = 0;
    if (id <= 7) {
        last_encoder = uint16_t(7 - id);
        target = 407 - int(id);
    } else if (id <= 11) {
        // The bank offsets these four encoders together: with encoder_bank at 0, id 8 is 700 and
        // id 11 is 703.
        target = 700 + encoder_bank + int(id - 8);
    } else {
        // The wheel leaves here without clearing the key modifiers or posting a window message.
        if (id == 12 && halvard_layout_active()) intensity_wheel_turned(delta);
        return;
    }
    clear_key_modifiers();
    // The message below carries no amount, so the turn is added to its target first.
    call_hook(H::add_soft_button_turn, target, delta);
    call_hook(H::post_window_message, target, message_command, command_encoder_turn);
}

void intensity_wheel_turned(int32_t delta) {
    const uint32_t use = setup_value(opt_intensity_wheel);
    // Settings other than the three named ones, such as 0, fall through to the intensity change
    // below.
    if (use == wheel_no_function || (use == wheel_needs_alt && !key_held(key_alt))) return;
    // As a rate the wheel turns the current playback's step or chase, faster as it turns up.
    if (use == wheel_rate) {
        call_hook(H::change_playback_rate, call_hook(H::current_playback), -delta);
        return;
    }
    call_hook(H::adjust_selected_heads_attribute, attribute_intensity, delta, 1);
    call_hook(H::mark_data_windows_dirty);
}
