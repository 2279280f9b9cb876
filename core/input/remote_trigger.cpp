#include "core/input/remote_trigger.h"

#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/key_handlers.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

#include <cstdio>

RemoteTriggerState remote_trigger;

namespace {

using H = SubsystemHook;


// Whether this event fires the trigger; -1 when the trigger is off.
int fires(uint32_t type, uint32_t s) {
    uint32_t beats = 0;
    switch (type) {
    case 1: return s != 0;
    case 2: return s == 0;
    case 3: return 1;
    case 4: beats = 24; break;
    case 5: beats = 48; break;
    case 6: beats = 96; break;
    default: return -1;
    }
    if (remote_trigger.midi_beat_counter + 1 >= beats) {
        remote_trigger.midi_beat_counter = 0;
        return 1;
    }
    ++remote_trigger.midi_beat_counter;
    return 0;
}

}  // namespace

int handle_remote_key(uint32_t value, uint32_t second) {
    const uint32_t s = value & 0xff;
    const int decided = fires(setup_value(opt_remote_trigger_type), s);
    // The automations waiting for the remote input see every state it takes, whatever the
    // trigger's own setting; board test mode only reports it.
    if (!board_test_active) call_hook(H::remote_input_automations, int(s));
    if (decided < 0 && !board_test_active) return 0;
    const bool fired = decided > 0;
    if (fired) {
        ++remote_trigger.count;
        remote_trigger.seen = true;
    }
    log_trace(23, s, second, 0);
    if (board_test_active) {
        char text[48];
        std::snprintf(text, sizeof text, "Board test mode.  Remote %u", s);
        show_message(text, false);
        call_hook(H::board_test_remote_seen);
        return 1;
    }
    // Steps that wait for the remote trigger take it on the engine's next tick.
    if (fired) call_hook(H::latch_remote_trigger);
    const int pressed = fired ? 1 : 0;
    const int current = call_hook(H::current_playback);
    switch (setup_value(opt_trigger_action)) {
    case 1: call_hook(H::handle_playback_button, current, 8, pressed); break;
    case 2: call_hook(H::handle_playback_button, current, 12, pressed); break;
    case 3:
        if (fired) set_add_swap(!input_state.add_swap);
        break;
    case 4:
        if (input_state.add_swap != fired) set_add_swap(fired);
        break;
    case 5: set_dbo(fired); break;
    case 6: call_hook(H::handle_playback_button, 10, 8, pressed); break;
    case 7: call_hook(H::handle_playback_button, 10, 12, pressed); break;
    case 8: call_hook(H::handle_playback_button, 21, 8, pressed); break;
    case 9: call_hook(H::handle_playback_button, 21, 12, pressed); break;
    case 10: call_hook(H::handle_playback_button, 9, 8, pressed); break;
    case 11: call_hook(H::handle_playback_button, 9, 12, pressed); break;
    // The sound-to-light bump: every band at full with a beat while the trigger fires, quiet after.
    case 12: call_hook(H::post_audio_bump, pressed); break;
    case 13:
        if (fired) call_hook(H::tap_playback_speed, current);
        break;
    default: break;
    }
    return 1;
}
