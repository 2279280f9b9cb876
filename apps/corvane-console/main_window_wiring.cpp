#include "apps/corvane-console/main_window_wiring.h"

#include "apps/corvane-console/window_wiring.h"
#include "console/shell/calibration_dialog.h"
#include "console/shell/command_line_errors.h"
#include "console/shell/layout_buttons.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_input.h"
#include "console/shell/panel_modes.h"
#include "console/shell/window_layouts.h"
#include "console/windows/command_button.h"
#include "console/windows/select_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/screen_table.h"
#include "console/windows/window_widgets.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_placement.h"
#include "core/files/show_file_hooks.h"
#include "core/input/base_task.h"
#include "core/input/console_services.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/key_handlers.h"
#include "core/programmer/playback_seam.h"
#include "core/services/file_operator.h"

#include <QApplication>
#include <cstdio>
#include <vector>

namespace {
// Window 109, which takes the answers of the playback commands' questions.
constexpr int global_window_id = 109;
}  // namespace

void connect_main_window_hooks() {
    // 1 at core start, where the remote roles keep their start title; 0 on later refreshes.
    set_subsystem_hook(SubsystemHook::update_window_title, [](const HookArgs& args) {
        refresh_main_window_title(args.a == 1);
        return 0;
    });
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return get_panel_mode(); });
    // The panel's offset in the main window goes between 0 and the external screen's width.
    set_subsystem_hook(SubsystemHook::toggle_panel_screen_offset, [](const HookArgs&) {
        const int external = default_external_screen_width();
        panel_metrics.origin_x = uint16_t(panel_metrics.origin_x == external ? 0 : external);
        layout_soft_buttons();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::toggle_external_screen, [](const HookArgs&) {
        if (main_window) main_window->toggleExternalScreen();
        return 0;
    });
    window_hooks().set_panel_mode = &set_panel_mode;
    set_subsystem_hook(SubsystemHook::apply_console_mode_to_panel, [](const HookArgs&) {
        apply_console_mode_to_panel();
        return 0;
    });
    set_base_stage_function(BaseStage::check_comment, [] {
        flush_command_line_repaint();
        return 0;
    });
    set_base_stage_function(BaseStage::command_line_error, &check_command_line_error);
    set_subsystem_hook(SubsystemHook::panel_animation_tick, [](const HookArgs&) {
        repeat_panel_encoders();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::apply_saved_panel_mode, [](const HookArgs&) {
        apply_remembered_panel_mode();
        return 0;
    });
    // A main fader's input event shows the level on the on-screen fader.
    set_subsystem_hook(SubsystemHook::set_panel_button_state, [](const HookArgs& args) {
        set_panel_fader_level(uint32_t(args.a), uint32_t(args.b));
        return 0;
    });
    // The lamps and item values of the board the on-screen panel plays show on its keys.
    set_subsystem_hook(SubsystemHook::set_panel_lamp, [](const HookArgs& args) {
        set_panel_key_lamp(uint32_t(args.a), uint32_t(args.b));
        return 0;
    });
    set_subsystem_hook(SubsystemHook::set_panel_fader_value, [](const HookArgs& args) {
        set_panel_wing_fader_level(uint32_t(args.a), uint32_t(args.b));
        return 0;
    });
    set_subsystem_hook(SubsystemHook::set_panel_item_value, [](const HookArgs& args) {
        set_panel_wing_key_lamp(uint32_t(args.a), uint32_t(args.b));
        return 0;
    });
    // The core start resets the on-screen panel before the window shows it.
    set_subsystem_hook(SubsystemHook::reset_main_window_layout, [](const HookArgs&) {
        reset_panel();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::show_calibration_target, [](const HookArgs& args) {
        set_calibration_step(uint16_t(args.a));
        return 0;
    });
    set_subsystem_hook(SubsystemHook::screen_size_of_monitor, [](const HookArgs& args) {
        int width = 0, height = 0;
        if (!screen_size_of_monitor(args.a, &width, &height)) return 0;
        return int(uint32_t(width) | uint32_t(height) << 16);
    });
    // A touch monitor's touch is the pointer on its screen; on the GUI thread, where the widgets are.
    set_subsystem_hook(SubsystemHook::inject_touch_pointer, [](const HookArgs& args) {
        const int source = args.a, x = args.b, y = args.c, pressed = args.d;
        QMetaObject::invokeMethod(
            qApp, [=] { inject_monitor_touch(source, x, y, pressed); }, Qt::AutoConnection);
        return 0;
    });
    set_subsystem_hook(SubsystemHook::close_calibration_if_active, [](const HookArgs&) {
        close_calibration_if_active();
        return 0;
    });
    // a = 1 opens the Halvard wing window, 0 closes it; queued, as the panel code may run inside a tick.
    set_subsystem_hook(SubsystemHook::open_halvard_wing_window, [](const HookArgs& a) {
        if (main_window)
            QMetaObject::invokeMethod(main_window, a.a ? "openHalvardWingWindow" : "closeHalvardWingWindow",
                                      Qt::QueuedConnection);
        return 0;
    });
    set_subsystem_hook(SubsystemHook::create_test_show, [](const HookArgs&) {
        if (main_window) emit main_window->create_test_show();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::relayout_screens, [](const HookArgs&) { return relayout_screens(); });
    set_subsystem_hook(SubsystemHook::set_panel_ostrel_panel, [](const HookArgs&) { return set_panel_ostrel_panel(); });
    set_subsystem_hook(SubsystemHook::platform_display_hook, [](const HookArgs&) { return platform_display_hook(); });
    set_subsystem_hook(SubsystemHook::update_layout_buttons, [](const HookArgs&) {
        update_layout_buttons();
        return 0;
    });
    set_subsystem_hook(SubsystemHook::new_show_layouts, [](const HookArgs&) {
        new_show_layouts();
        return 0;
    });
    window_hooks().handle_global_window_message = &global_window_proc;
    // A playback command's question: the global window takes the answer and presses the playback's
    // select button again.
    playback_hooks().await_command_dialog = [](uint16_t p, bool always) {
        begin_playback_button_confirm(p, button_select, always);
    };
    playback_hooks().close_command_dialogs = &cancel_global_prompt;
    playback_hooks().await_playback_name = [] { begin_playback_name_prompt(); };
    playback_hooks().open_choice_dialog = [](const char* title, const char* const* texts, int count) {
        static std::vector<SelectChoice> choices;   // the dialog reads them while it is open
        choices.assign(size_t(count > 0 ? count : 0), SelectChoice{});
        for (int i = 0; i < count; ++i) {
            choices[size_t(i)].value = i;
            std::snprintf(choices[size_t(i)].text, sizeof choices[size_t(i)].text, "%s", texts[i]);
        }
        open_select_dialog(global_window_id, title, choices.data(), count, 0, nullptr, nullptr);
    };
    window_hooks().redraw_on_screen_panel = [] { refresh_panel_level_cells(); };
    show_file_hooks.record_screen_layout = [] { record_layout_for_show_save(); };
    window_hooks().show_calibration_dialog = [](int window, uint16_t step) { return start_calibration(window, step); };
    window_hooks().activate_main_window = [] {
        if (!main_window) return;
        main_window->raise();
        main_window->activateWindow();
    };
}

void fill_console_panel(QWidget* panel) {
    create_console_dialogs(panel);
    create_status_widgets(panel);
    create_soft_buttons();
    new CalibrateDialog(panel->window());   // enters itself in the widget table
    connect_command_line_widget(qobject_cast<CommandButton*>(window_widget(command_button_id)));
    // Background copies show their progress and errors on this command line.
    register_file_operator_types(window_widget(command_button_id));
}
