/*
 * Maps the keys and faders of small remote units to playbacks. Both handlers first check the index
 * and the setup, note the activity and trace the event. Board test mode may then keep it;
 * otherwise it goes on to the playback, after the automations for a key and after the faulty-fader
 * mask for a fader.
 */
#include "core/input/scene_setter_input.h"

#include <cstdio>
#include <iterator>

#include "core/input/board_test.h"
#include "core/input/console_services.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

using H = SubsystemHook;

constexpr uint32_t wing_remote_panels = 0x10, wing_remote_copy = 0x100, serial_remote_wand = 0x20;

bool unit_present(uint32_t unit) {
    if (unit >= scene_setter_unit_count) return false;
    // Unit 13 looks at word 2. A slot beyond the array counts as 0, which leaves the serial
    // setting to decide.
    const uint32_t word = unit / 6 < std::size(wing_setup_word) ? wing_setup_word[unit / 6] : 0;
    return (word & (wing_remote_panels | wing_remote_copy)) || (setup_value(opt_serial_remote_protocol) & serial_remote_wand);
}

// Unit 2, column 3 is playback 21.
uint32_t unit_playback(uint32_t unit, uint32_t column) { return 10 + 4 * unit + column; }

}  // namespace

int handle_scene_setter_key(uint32_t unit, uint32_t button, bool pressed) {
    if (button > 15 || !unit_present(unit)) return 0;
    note_user_activity();
    log_trace(20, unit, button, pressed ? 1 : 0);
    if (board_test_active && board_test_keys) {
        // The release is not announced, but it is kept from the playback as well.
        if (pressed) {
            char text[80];
            std::snprintf(text, sizeof text, "Board test mode.  Scene Setter %u button %u", unit + 1, button + 1);
            show_message(text, false);
        }
        return 0;
    }
    // A button that Scene Setter automations watch does only what they say.
    if (call_hook(H::scene_setter_automations, int(button), pressed ? 1 : 0)) return 1;
    // Rows of four from the top: select, go, pause, flash.
    const int fader_button = 3 - int(button / 4);
    // Button 6 is in the second row and third column: on unit 0 it presses fader button 2 of
    // playback 12.
    call_hook(H::press_fader_button, int(unit_playback(unit, button % 4)), fader_button, pressed ? 1 : 0);
    return 1;
}

int handle_scene_setter_fader(uint32_t unit, uint32_t fader, uint32_t value) {
    if (fader > 3 || !unit_present(unit)) return 0;
    note_user_activity();
    log_trace(21, unit, fader, value);
    if (board_test_active && board_test_faders) {
        char text[80];
        // The division drops the fraction, so a value of 128 shows as 50%.
        std::snprintf(text, sizeof text, "Board test mode.  Scene setter %u fader %u val %u%%", unit + 1, fader + 1,
                      value * 100 / 255);
        show_message(text, false);
        return 1;
    }
    const uint32_t wing = unit / 6;
    const uint32_t half_bit = 1u << (1 + 2 * wing + (fader > 11 ? 1 : 0));
    if (setup_value(opt_faulty_faders) & half_bit) return 1;
    call_hook(H::set_fader_touch_state, int(unit_playback(unit, fader)), int(value), 1);
    return 1;
}
