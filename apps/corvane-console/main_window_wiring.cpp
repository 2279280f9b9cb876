#include "apps/corvane-console/main_window_wiring.h"

#include "console/shell/command_line_errors.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_modes.h"
#include "console/windows/window_hooks.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"

void connect_main_window_hooks() {
    // 1 at core start, where the remote roles keep their start title; 0 on later refreshes.
    set_subsystem_hook(SubsystemHook::update_window_title, [](const HookArgs& args) {
        refresh_main_window_title(args.a == 1);
        return 0;
    });
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return get_panel_mode(); });
    window_hooks().set_panel_mode = &set_panel_mode;
    set_base_stage_function(BaseStage::check_comment, &check_command_line_error);
    window_hooks().activate_main_window = [] {
        if (!main_window) return;
        main_window->raise();
        main_window->activateWindow();
    };
}
