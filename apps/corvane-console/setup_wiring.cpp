#include "apps/corvane-console/setup_wiring.h"

#include "console/setup/setup_window.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_types.h"
#include "core/files/settings_record.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"

void connect_setup_window() {
    register_window_type(setup_window_id, [](int id) { init_setup_window(id); });
    settings_record_hooks.apply_wing_settings = &apply_wing_entries;
    set_subsystem_hook(SubsystemHook::open_show_type_chooser, [](const HookArgs&) { return open_welcome_choice(); });
    // SETUP showing values that change by themselves is redrawn on every pass of the stage.
    set_base_stage_function(BaseStage::reload_windows, [] {
        if (window_is_shown(setup_window_id) && setup_needs_refresh()) mark_window_dirty(setup_window_id);
        return redraw_dirty_windows();
    });
}
