#pragma once
// Where every dialog test starts: the one test application, no hooks, the default setup values
// and panel layout, an empty window-message ring and an empty command line.
#include "console/windows/panel_layout.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

inline void reset_dialog_test_state() {
    widget_test_application();
    reset_subsystem_hooks();
    reset_setup_values();
    reset_panel_layout();
    clear_window_messages();
    set_command_line_text("");
}
