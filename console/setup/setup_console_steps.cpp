// SETUP's console steps: zones of universes enabled, disabled or put on hot takeover together,
// the touch screen's calibration, and the text entries this platform only takes.
#include "console/setup/setup_console_steps.h"

#include "core/engine/engine_clock.h"
#include "core/engine/engine_timecode.h"
#include "core/files/small_status_files.h"
#include "core/show/keypad_parse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/console_log.h"
#include "core/input/status_line.h"
#include "core/input/touch_input.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/consistency.h"
#include "core/net/console_list.h"
#include "core/net/master_slave.h"
#include "core/net/setup_follow_ups.h"
#include "core/net/show_grab.h"
#include "core/files/settings_record.h"
#include "core/net/sync_roles.h"
#include "core/show/users.h"

namespace {

// Runs SETUP's question-and-answer conversations as a small state machine held in
// setup_state.step. An action function sets the step and opens a dialog; the answer is read from
// command_line_text, and run_setup_console_step picks the handler by the step. Handlers that go on
// to another question set the next step before they open its dialog, and those that finish leave
// the step at 0. Where the answer is already typed, several actions skip the dialog and run the
// step at once. Chosen zones travel in setup_state.zone_mask, and the console picked for a show
// grab waits in grab_chosen_console while its settings groups are chosen.
constexpr int zone_count = 16;

// The value of an entry, not its place in the list, is what step_zone_action reads back and passes
// to set_zone_universes. A further action also needs the count of 4 in ask_zone_action raised.
const SelectChoice zone_actions[] = {
    {zone_enable, "Enable"}, {zone_disable, "Disable"}, {zone_set_hot_takeover, "Set Hot Takeover"},
    {zone_clear_hot_takeover, "Clear Hot Takeover"},
};

// "Zone 1" to "Zone 16", bit n of the zone mask the n-th.
struct ZoneChoices {
    SelectChoice list[zone_count];
    ZoneChoices() {
        for (int z = 0; z < zone_count; ++z) {
            list[z].value = z;
            std::snprintf(list[z].text, sizeof list[z].text, "Zone %i", z + 1);
        }
    }
};
}  // namespace

const SelectChoice* setup_zone_choices() {
    // Built on the first call and kept for the life of the program, so the pointer stays valid
    // while a dialog is open after its caller has returned.
    static const ZoneChoices z;
    return z.list;
}

namespace {

void clear_line() { show_message("", false); }

int ask_zone_action() {
    setup_state.step = setup_step_zone_action;
    return open_select_dialog(setup_window_id, "Choose action on Zones", zone_actions, 4, 0, nullptr, nullptr);
}

int step_zones_chosen() {
    // The select dialog was given the address of zone_mask, so the choice is read from there and
    // not from the command line.
    if (setup_state.zone_mask == 0) {
        show_message("No zone chosen", false);
        setup_state.step = 0;
        return 1;
    }
    close_select_dialog();
    return ask_zone_action();
}

int step_zone_action() {
    close_select_dialog();
    setup_state.step = 0;
    // Empty text has to be caught before atoi, which would turn it into 0, the same as an answer
    // of "0".
    if (command_line_text[0] == 0) {
        show_message("Cancelled", false);
        return 1;
    }
    const int action = std::atoi(command_line_text);
    // The answer leaves the command line, so that the next ZONE is not taken for a typed zone.
    set_command_line_text("");
    // The line is cleared before the zones are changed, because set_zone_universes shows its own
    // message, which would otherwise be wiped.
    clear_line();
    set_zone_universes(action, setup_state.zone_mask);
    setup_soft_buttons(setup_window_id);
    return 1;
}

int step_touch_calibration() {
    setup_state.step = 0;
    close_confirm_dialog();
    if (!setup_answered_yes()) {
        show_message("Not confirmed", true);
        return 1;
    }
    start_touch_calibration();
    // The hook is optional. Calibration has already been started here, so without a hook it runs
    // on with only the message below.
    if (auto show = window_hooks().show_calibration_dialog) show(setup_window_id, 1);
    show_message("Calibrate - press screen in bottom left, then top right, <-- to end", false);
    return 1;
}

}  // namespace

int setup_zones_action(int id) {
    // With nothing typed the mask starts empty and the dialog gets its address to fill in;
    // step_zones_chosen then checks it.
    if (command_line_text[0] == 0) {
        setup_state.zone_mask = 0;
        setup_state.step = setup_step_zones_chosen;
        // setup_highest_zone counts from 0, so 1 is added: when the highest zone found is Zone 4
        // it returns 3, and Zones 1 to 4 are offered.
        const int offered = setup_highest_zone() + 1;
        return open_select_dialog(id, "Choose Zone(s) to operate on", setup_zone_choices(), offered, 0,
                                  &setup_state.zone_mask, nullptr);
    }
    const long zone = std::atol(command_line_text);
    // Text that is not a number becomes 0 in atol and is turned away here too. The range also
    // keeps the shift below within bits 0 to 15: Zone 3 gives mask 0x4.
    if (zone < 1 || zone > zone_count) {
        show_message("Invalid Zone", true);
        return 1;
    }
    // A typed zone is the only one acted on; its action is asked for as after a choice.
    setup_state.zone_mask = 1u << (zone - 1);
    clear_line();
    // step_zone_action reads the action from this same command line, so a typed zone left here
    // could be taken for the action.
    set_command_line_text("");
    return ask_zone_action();
}

int calibrate_touchscreen_command() {
    // A running calibration is tested first, so the same command that started it also ends it,
    // whatever step is waiting.
    if (touch_state.calibration_on) {
        touch_state.calibration_on = false;
        // The targets cover the screen: they go with the calibration.
        call_hook(SubsystemHook::close_calibration_if_active);
        show_message("Exited calibrate mode", false);
        return 1;
    }
    if (setup_state.step == setup_step_touch_calibration) {
        // Giving the command again while its question is open counts as the YES: the answer is put
        // on the command line and the waiting step is run.
        set_command_line_text("Y");
        return run_setup_step(setup_window_id, 0);
    }
    setup_state.step = setup_step_touch_calibration;
    return open_confirm_dialog(setup_window_id, "Calibrate touchscreen? (Press YES or 1 to confirm)");
}

int setup_text_entry_action(int id, uint32_t code) {
    // The two key codes select steps 12 (time) and 13 (date); any other code is taken as the host
    // name entry. The prompt below is chosen by the same tests, so the two lines have to change
    // together.
    const uint16_t step = code == 0x40036 ? 12 : code == 0x40037 ? 13 : setup_step_host_name;
    const char* prompt = code == 0x40036 ? "Enter time HH/MM/SS" : code == 0x40037 ? "Enter date DD/MM/YY" : "Enter new hostname";
    setup_state.step = step;
    // Text already typed is the answer, so the step runs without opening the keyboard.
    if (command_line_text[0]) return run_setup_step(id, 0);
    return open_keyboard_dialog(id, prompt, "");
}

namespace {

// In a session the console is forced to master or slave; outside one its takeover universes are
// forced on or off.
const char* force_question(bool enable) {
    const uint32_t mode = setup_value(opt_net_session_mode);
    if (mode == 1 || mode == 2) return enable ? "Force Master?" : "Force Slave?";
    if (takeover_covers_all_universes())
        return enable ? "Force all used universes enabled?" : "Force all used universes disabled?";
    return enable ? "Force all hot takeover universes enabled?" : "Force all hot takeover universes disabled?";
}

}  // namespace

int setup_take_control_action(int id) {
    // Only the wording of the question depends on the session mode. The step is the same in each
    // case, and take_session_control is called after a YES.
    setup_state.step = setup_step_take_control;
    return open_confirm_dialog(id, force_question(true));
}

int ask_clear_takeover_snapshot(int id) {
    setup_state.step = setup_step_takeover_snapshot;
    return open_confirm_dialog(id, "Hot takeover.  Clear snapshot from programmer?");
}

int setup_release_control_action(int id) {
    setup_state.step = setup_step_release_control;
    return open_confirm_dialog(id, force_question(false));
}

// Every console's takeover mode changes at once, so it is asked first.
int setup_inhibit_outputs_action(int id) {
    setup_state.step = setup_step_takeover_all;
    return open_confirm_dialog(id, setup_value(opt_hot_takeover_mode) == 4 ? "Set hot takeover mode all consoles to Equal"
                                                                           : "Set hot takeover mode all consoles to Inhibit");
}

namespace {

int step_takeover_all(int id) {
    setup_state.step = 0;
    close_confirm_dialog();
    if (!setup_answered_yes()) {
        show_message("Not confirmed", true);
        return 1;
    }
    const char* said;
    // The mode is read again when the answer comes, so it is the mode at that moment which decides
    // the direction. From 4 it goes to 5 if the session mode is 1, else to 1; from any other value
    // it goes to 4. setup_inhibit_outputs_action words its question by the same test.
    if (setup_value(opt_hot_takeover_mode) == 4) {
        send_comms_udp_request(4);
        set_setup_value(opt_hot_takeover_mode, setup_value(opt_net_session_mode) == 1 ? 5 : 1);
        said = "Uninhibit outputs on all net consoles";
    } else {
        send_comms_udp_request(8);
        set_setup_value(opt_hot_takeover_mode, 4);
        said = "Inhibit outputs on all net consoles";
    }
    // Posted after the option is set, so that the engine is told once the new mode is in place.
    call_hook(SubsystemHook::engine_post_settings);
    show_message(said, false);
    setup_soft_buttons(id);
    mark_window_dirty(id);
    return 1;
}

}  // namespace

namespace {

// Grabbing a show: the consoles heard are offered once the erase of this show is confirmed.
int step_grab_confirmed(int id) {
    setup_state.step = 0;
    close_confirm_dialog();
    // The answer is read before the command line is cleared on the next line, which would lose it.
    const bool yes = setup_answered_yes();
    set_command_line_text("");
    if (!yes) {
        show_message("Not confirmed", true);
        return 1;
    }
    // Static, so that the list is still there while the dialog is open after this function
    // returns. It has room for every entry of console_list, so count cannot run past its end.
    static SelectChoice choices[console_list_size];
    int count = 0;
    for (int i = 0; i < console_list_size; ++i)
        if (console_list[i].heard_tick != 0 && console_list[i].ip != 0) {
            // The value keeps the console's place in console_list, not in the shortened list. If
            // only entries 2 and 5 qualify, the choices hold values 2 and 5, and step_grab_run
            // uses that number as the index.
            choices[count].value = i;
            std::snprintf(choices[count].text, sizeof choices[count].text, "%s", console_list[i].name);
            ++count;
        }
    // The step is still 0 here, so an empty list ends the conversation.
    if (count == 0) {
        show_message("No other consoles found", true);
        return 1;
    }
    setup_state.step = setup_step_grab_console;
    return open_select_dialog(id, "Select console to grab show from", choices, count, 0, nullptr, nullptr);
}

// The console chosen: with its settings the groups of them to take are chosen first, and the
// choice waits meanwhile.
char grab_chosen_console[16];

int step_grab_console(int id) {
    setup_state.status_load_flags = settings_mask_show_load;
    setup_state.step = setup_step_grab_run;
    // Without settings there is nothing more to ask: the step is already setup_step_grab_run, so
    // this call goes straight on to step_grab_run with the answer still on the command line.
    if (!setup_state.load_with_settings) return run_setup_console_step(id);
    close_select_dialog();
    // The chosen index is put aside before the settings groups are asked for, since step_grab_run
    // restores it to the command line afterwards.
    std::snprintf(grab_chosen_console, sizeof grab_chosen_console, "%s", command_line_text);
    return choose_status_options(id);
}

// The chosen console's show is fetched on the show-sync worker, which says how it ended.
int step_grab_run() {
    // Copied first, because load_with_settings is reset below, before the grab needs it.
    const bool with_settings = setup_state.load_with_settings != 0;
    if (with_settings) set_command_line_text(grab_chosen_console);
    grab_chosen_console[0] = 0;
    close_select_dialog();
    setup_state.step = 0;
    setup_state.load_with_settings = 0;
    // An empty answer ends the grab quietly, with the step and the settings flag already reset.
    if (!command_line_text[0]) return 1;
    const int index = std::atoi(command_line_text);
    set_command_line_text("");
    if (!grab_and_load_show(index, with_settings, uint16_t(setup_state.status_load_flags))) show_message("Grab show failed", true);
    return 1;
}

}  // namespace

int setup_resync_action(int id) {
    const uint32_t master = setup_value(opt_show_data_sync_ip);
    // Only a slave with a known master and no SHIFT held asks for a resync. Every other case goes
    // on to grab a show.
    if (!sync_slave() || master == 0 || shift_held()) {
        if (!user_may_program()) return 1;
        // Every console is asked to save, so that the one chosen offers its show as it is now.
        send_comms_udp_request(1);
        setup_state.step = setup_step_grab_confirmed;
        // SHIFT is remembered now, because the later steps run after further answers, when the key
        // may have been let go.
        setup_state.load_with_settings = shift_held() ? 1 : 0;
        return open_confirm_dialog(id, setup_state.load_with_settings ? "Grab show and console.  Erase current show from memory?"
                                                                      : "Erase current show from memory?");
    }
    show_message("Requesting resync...", false);
    log_trace(28, 8, master, 0);
    request_resync_from_master();
    return 1;
}

int setup_training_action(int id) {
    setup_state.step = setup_step_training;
    if (command_line_text[0]) return run_setup_step(id, 0);
    return open_keyboard_dialog(id, "Enter Console num (0 for cancel)", "");
}

namespace {
// fetch_xor flips just the one bit it is given, so the other bits of timecode_state are kept, in a
// single atomic step.
constexpr uint16_t simulation_on = 0x4, simulation_running = 0x8;
// Kept between entries so that "*" can repeat it. It is 0 until a time is typed, so "*" before
// then jumps to 0.
int32_t last_timecode_entered = 0;
}  // namespace

bool timecode_simulation_on() { return (engine::timecode_state.load() & simulation_on) != 0; }
bool timecode_simulation_running() { return (engine::timecode_state.load() & simulation_running) != 0; }

int setup_timecode_simulation_action(int id) {
    engine::timecode_state.fetch_xor(simulation_on);
    mark_window_dirty(id);
    setup_soft_buttons(id);
    return 1;
}

int setup_timecode_action(int id) {
    setup_state.step = setup_step_timecode;
    // A typed time comes first, whether the simulation is on or off. With nothing typed,
    // simulation off opens the keyboard and simulation on starts or stops the run.
    if (command_line_text[0]) return run_setup_console_step(id);
    if (!timecode_simulation_on()) return open_keyboard_dialog(id, "Enter timecode hh/mm/ss.ff", "");
    // No answer is awaited on this path, so the step set at the top is taken back.
    setup_state.step = 0;
    engine::timecode_state.fetch_xor(simulation_running);
    setup_soft_buttons(id);
    return 1;
}

int setup_serial_number_action(int id) {
    setup_state.step = setup_step_serial_number;
    if (command_line_text[0]) return run_setup_console_step(id);
    return open_keyboard_dialog(id, "Enter new serial number", small_status_state.serial);
}

// The id is not used: handlers that need a window are given setup_window_id. A return of 0 means
// the step is not one of these.
int run_setup_console_step(int) {
    switch (setup_state.step) {
    case setup_step_timecode: {
        setup_state.step = 0;
        close_keyboard_dialog();
        // An empty entry closes the keyboard and leaves the timecode as it was.
        if (!command_line_text[0]) return 1;
        // "*" takes the time entered last again.
        if (std::strcmp(command_line_text, "*") != 0)
            last_timecode_entered = int32_t(parse_time_hundredths(command_line_text, true));
        engine::request_timecode_jump(last_timecode_entered);
        set_command_line_text("");
        show_message("Changed timecode", false);
        setup_soft_buttons(setup_window_id);
        return 1;
    }
    case setup_step_serial_number: {
        setup_state.step = 0;
        close_keyboard_dialog();
        if (!command_line_text[0]) return 1;
        // The text is cut to the size of the serial field, and the message below is made from the
        // stored serial, so it shows what was kept.
        std::snprintf(small_status_state.serial, sizeof small_status_state.serial, "%s", command_line_text);
        save_core_params_file();
        char message[40];
        std::snprintf(message, sizeof message, "Serial set %s", small_status_state.serial);
        set_command_line_text("");
        show_message(message, false);
        return 1;
    }
    case setup_step_take_control:
        setup_state.step = 0;
        close_confirm_dialog();
        if (!setup_answered_yes()) {
            show_message("Not confirmed", true);
            return 1;
        }
        take_session_control();
        return 1;
    case setup_step_release_control:
        setup_state.step = 0;
        close_confirm_dialog();
        if (!setup_answered_yes()) {
            show_message("Not confirmed", true);
            return 1;
        }
        release_session_control();
        return 1;
    case setup_step_takeover_all: return step_takeover_all(setup_window_id);
    case setup_step_takeover_snapshot:
        setup_state.step = 0;
        close_confirm_dialog();
        // The fade runs on the next pass.
        if (setup_answered_yes()) {
            takeover_fade_due_tick = 1;
            show_message("Fading out programmer", false);
        } else {
            show_message("Snapshot remains in programmer", false);
        }
        return 1;
    case setup_step_training: {
        setup_state.step = 0;
        close_keyboard_dialog();
        // The number is read before the line is cleared. Empty text gives 0 and ends as
        // "Cancelled", as does any number outside 1 to 4.
        const long n = std::atol(command_line_text);
        set_command_line_text("");
        if (n < 1 || n > 4) {
            show_message("Cancelled", true);
            return 1;
        }
        setup_training_console(uint32_t(n));
        return 1;
    }
    case setup_step_touch_calibration: return step_touch_calibration();
    case setup_step_host_name:
        setup_state.step = 0;
        close_keyboard_dialog();
        return 1;
    case setup_step_zones_chosen: return step_zones_chosen();
    case setup_step_zone_action: return step_zone_action();
    case setup_step_grab_confirmed: return step_grab_confirmed(setup_window_id);
    case setup_step_grab_console: return step_grab_console(setup_window_id);
    case setup_step_grab_run: return step_grab_run();
    default: return 0;
    }
}
