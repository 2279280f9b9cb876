/*
 * Resets the framework's state in one call and fills the panel in another, where soft buttons are
 * made only if a panel exists and the first button id has no widget yet.
 */
#include "console/windows/window_startup.h"

#include "console/windows/display_modes.h"
#include "console/windows/panel_layout.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_widgets.h"

int init_console_windows() {
    clear_window_messages();
    reset_window_manager();
    reset_window_placement();
    reset_display_modes();
    return 0;
}

int build_console_windows() {
    if (panel_widget() && !window_widget(soft_button_first_id)) create_soft_buttons();
    return 0;
}
