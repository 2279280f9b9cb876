#include "console/setup/setup_remote_steps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/setup/setup_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_manager.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/power_services.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/console_list.h"
#include "core/net/peer_trust.h"
#include "core/programmer/text_helpers.h"

namespace {

constexpr uint16_t cannot_be_controlled = 0x10;
constexpr double start_question_ticks = 166.6665;   // 5 s

bool console_choosable(const ConsoleListEntry& e) { return e.heard_tick != 0 && e.ip != 0 && !(e.flags & cannot_be_controlled); }

// Remote control of the console at the address starts: this console's windows close and wait
// for the worked console's.
void work_console(uint32_t ip, const char* status) {
    close_all_windows();
    set_remote_target_ip(ip);
    remote_control_active = true;
    show_message(status, false);
}

int step_confirmed(int id) {
    const uint16_t step = setup_state.step;
    setup_state.step = 0;
    close_confirm_dialog();
    const bool yes = setup_answered_yes();
    // The answer is spent: nothing of it stays typed for the next command.
    set_command_line_text("");
    if (yes) {
        static SelectChoice choices[console_list_size];
        int count = 0;
        for (int i = 0; i < console_list_size; ++i)
            if (console_choosable(console_list[i])) {
                choices[count].value = i;
                std::snprintf(choices[count].text, sizeof choices[count].text, "%s", console_list[i].name);
                ++count;
            }
        if (count == 0) {
            show_message("No other consoles found", true);
            return 1;
        }
        if (step == setup_step_remote_wing_confirm) console_role = 2;
        setup_state.step = setup_step_remote_chosen;
        return open_select_dialog(id, console_role == 3 ? "Select console for Multi Windows" : "Select console to control",
                                  choices, count, 0, nullptr, nullptr);
    }
    if (console_role != 0) {
        if (start_flags.remote) {
            shutdown_console(1, 4);
            return 1;
        }
        console_role = 0;
        clear_message();
        delayed_shutdown_tick = 0;
        return 1;
    }
    if (remote_control_active) {
        stop_remote_control();
        set_remote_target_ip(0);
        show_message("Remote control turned off", false);
        return 1;
    }
    show_message("Cancelled", true);
    return 1;
}

int step_chosen() {
    setup_state.step = 0;
    close_select_dialog();
    if (!command_line_text[0]) return 1;
    char* end = nullptr;
    const long n = std::strtol(command_line_text, &end, 10);
    clear_message();
    set_command_line_text("");
    if (end == command_line_text || n < 0 || n >= console_list_size) return 0;
    const ConsoleListEntry& e = console_list[n];
    if (e.heard_tick == 0 || e.ip == 0) return 0;
    work_console(e.ip, "Waiting connection.  Quit or <-- to stop.");
    return 1;
}

}  // namespace

int setup_remote_control_action(int id) {
    send_comms_udp_request(0);
    if (!command_line_text[0]) {
        const bool wing = shift_held();
        setup_state.step = wing ? setup_step_remote_wing_confirm : setup_step_remote_confirm;
        return open_confirm_dialog(id, wing ? "Use this system as a remote wing to another Corvane?"
                                            : "Remote control another Corvane?");
    }
    // "x" in front takes the address as it is; an address alone must answer a ping first.
    const bool unchecked = command_line_text[0] == 'x' || command_line_text[0] == 'X';
    uint32_t ip = 0;
    const bool valid = parse_ipv4_strict(command_line_text + (unchecked ? 1 : 0), &ip);
    clear_message();
    if (!valid) {
        set_command_line_text("");
        show_message("Invalid IP address", true);
        return 1;
    }
    if (!unchecked && !call_hook_text(SubsystemHook::ping_host, command_line_text, 3)) {
        set_command_line_text("");
        show_message("No answer from that console", true);
        return 1;
    }
    set_command_line_text("");
    char status[96];
    std::snprintf(status, sizeof status, "Waiting connection %u.%u.%u.%u  Quit or <-- to stop.", ip & 0xff,
                  (ip >> 8) & 0xff, (ip >> 16) & 0xff, ip >> 24);
    work_console(ip, status);
    return 1;
}

int setup_multiwin_client_action(int) {
    if (console_role == 0) console_role = 3;
    return 1;
}

int prompt_remote_start() {
    send_comms_udp_request(0);
    if (setup_state.step == setup_step_remote_confirm || setup_state.step == setup_step_remote_chosen) return 1;
    setup_state.step = setup_step_remote_confirm;
    const uint32_t mode = setup_value(opt_start_mode);
    // Started to show a named console: no question, its windows are awaited at once.
    if (start_flags.multi_window && multiwin_console_address != 0) {
        setup_state.step = 0;
        work_console(multiwin_console_address, "Waiting connection.  Quit or <-- to stop.");
        return 1;
    }
    if (mode == 16 || console_role == 3 || start_flags.multi_window) {
        // Right after the start the console list opens without a question.
        if (current_engine_tick() < start_question_ticks) {
            set_command_line_text("Y");
            return run_setup_step(setup_window_id, 0);
        }
        return open_confirm_dialog(setup_window_id, count_remote_consoles() > 0
                                                        ? "Use this system as a multi windows client?"
                                                        : "No consoles found.  Retry to use this system as a multi windows client?");
    }
    return open_confirm_dialog(setup_window_id, (mode == 8 || console_role == 2) ? "Use this console as a remote wing?"
                                                                                  : "Remote control another Corvane?");
}

int run_setup_remote_step(int id) {
    switch (setup_state.step) {
        case setup_step_remote_confirm:
        case setup_step_remote_wing_confirm: return step_confirmed(id);
        case setup_step_remote_chosen: return step_chosen();
        default: return 0;
    }
}
