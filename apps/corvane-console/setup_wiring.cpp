#include "apps/corvane-console/setup_wiring.h"

// Before the Qt headers: the Art-Net records have a field named like a Qt keyword.
#include "core/output/artnet.h"

#include <string>
#include <vector>

#include "console/setup/board_test_window.h"
#include "console/setup/file_manager.h"
#include "console/setup/production_test.h"
#include "console/setup/setup_console_steps.h"
#include "console/setup/setup_file_steps.h"
#include "core/input/panel_traffic.h"
#include "console/setup/help_window.h"
#include "console/setup/input_log_playback.h"
#include "console/setup/network_window.h"
#include "console/setup/setup_remote_steps.h"
#include "console/setup/setup_system_steps.h"
#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/window_hooks.h"
#include "core/files/show_file_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/pass_marks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_types.h"
#include "core/files/settings_record.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_seam.h"

void connect_setup_window() {
    // A console in a client role asks whom to work while remote control is off.
    set_subsystem_hook(SubsystemHook::prompt_remote_role, [](const HookArgs&) { return prompt_remote_start(); });
    register_window_type(setup_window_id, [](int id) { init_setup_window(id); });
    // Step commands switch the universes of DMX zones on and off.
    playback_hooks().set_zone_universes = [](int operation, uint32_t zone_mask) { set_zone_universes(operation, zone_mask); };
    playback_hooks().zone_universes_state = [](int operation, uint32_t zone_mask) { return zone_universes_state(operation, zone_mask); };
    register_window_type(FILE_MANAGER_WINDOW, [](int id) { init_file_manager_window(id); });
    window_hooks().open_file_chooser = &open_file_chooser;
    window_hooks().set_file_chooser_current = &set_file_chooser_current;
    register_window_type(help_window_id, [](int id) { help_window_init(id); });
    window_hooks().open_help_topic = &open_help_topic;
    // CTRL + SET's touch calibration is SETUP's question.
    set_subsystem_hook(SubsystemHook::toggle_touch_calibration, [](const HookArgs&) { return calibrate_touchscreen_command(); });
    // The question of a hot takeover with a manual fade is SETUP's.
    set_subsystem_hook(SubsystemHook::set_setup_dialog_state, [](const HookArgs& a) {
        setup_state.step = uint16_t(a.a);
        setup_state.step_stamp = 0;
        return 1;
    });
    set_subsystem_hook(SubsystemHook::setup_dialog_state, [](const HookArgs&) { return int(setup_state.step); });
    set_subsystem_hook(SubsystemHook::ask_clear_takeover_snapshot,
                       [](const HookArgs&) { return ask_clear_takeover_snapshot(setup_window_id); });
    // LEFT + RIGHT with a digit on a slave: the control choice, as SETUP's list would take it.
    set_subsystem_hook(SubsystemHook::slave_playback_select,
                       [](const HookArgs& a) { return slave_playback_select(a.a); });
    set_subsystem_hook(SubsystemHook::help_mode_on, [](const HookArgs&) { return help_state().button_help ? 1 : 0; });
    set_subsystem_hook(SubsystemHook::show_help_for_key, [](const HookArgs& a) {
        show_help_for_key(a.a, uint32_t(a.b));
        return 1;
    });
    // A soft button pressed after BUTTON HELP shows its help instead of acting.
    set_subsystem_hook(SubsystemHook::offer_button_help, [](const HookArgs& a) {
        if (!help_state().button_help) return 0;
        show_help_for_key(help_window_id, uint32_t(a.a));
        return 1;
    });
    set_base_stage_function(BaseStage::log_play, &run_log_playback);
    register_window_type(board_test_window_id, [](int id) { board_test_window_init(id); });
    register_window_type(network_window_id, [](int id) { network_window_init(id); });
    set_base_stage_function(BaseStage::product_test, [] {
        // The traffic monitor follows new traffic while asked to.
        if (panel_traffic_ring.auto_refresh) mark_window_dirty(board_test_window_id);
        return poll_production_test();
    });
    // Saves copy to the chosen removable drive, else to the first one mounted.
    show_file_hooks.usb_stick_path = [] {
        static std::string root;
        root = usb_drive_root[0] && drive_ready(usb_drive_root) ? std::string(usb_drive_root) : std::string();
        if (root.empty()) {
            const std::vector<std::string> drives = removable_drive_roots();
            if (!drives.empty()) root = drives.front();
        }
        return root.c_str();
    };
    settings_record_hooks.apply_wing_settings = &apply_wing_entries;
    set_subsystem_hook(SubsystemHook::reset_wing_settings, [](const HookArgs&) {
        reset_wing_settings_entries();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::board_test_show_view, [](const HookArgs& a) { return board_test_show_view(a.a), 1; });
    set_subsystem_hook(SubsystemHook::board_test_remote_seen, [](const HookArgs&) { return remote_input_received(); });
    set_subsystem_hook(SubsystemHook::board_test_midi_step, [](const HookArgs&) {
        midi_loopback_received();
        return 1;
    });
    set_subsystem_hook(SubsystemHook::open_show_type_chooser, [](const HookArgs&) { return open_welcome_choice(); });
    set_subsystem_hook(SubsystemHook::open_show_outcome_choice, [](const HookArgs&) { return open_show_outcome_choice(); });
    set_subsystem_hook(SubsystemHook::prompt_select_profile, [](const HookArgs&) { return ask_select_new_profile(); });
    set_subsystem_hook(SubsystemHook::offer_good_copy_of_show,
                       [](const HookArgs& args) { return ask_load_good_copy(args.text ? args.text : ""); });
    // SETUP showing values that change by themselves, and NET MANAGER following the Art-Net
    // nodes answering its polls, are redrawn by the base task's pass marks.
    set_pass_refresh_check(setup_window_id, [] { return setup_needs_refresh() != 0; });
    set_pass_refresh_check(network_window_id, [] {
        static uint32_t nodes_seen = 0;
        if (latest_artnet_node_tick() == nodes_seen) return false;
        nodes_seen = latest_artnet_node_tick();
        return true;
    });
}
