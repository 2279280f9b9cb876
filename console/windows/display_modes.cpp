/*
 * Compares the wanted display modes with the remembered ones on each pass and acts only when one
 * changes, so repeated calls cost little. Entering a mode closes the windows, hides the live panel
 * widgets and sets a panel mode; leaving it sets a panel mode again, has the screens laid out and
 * shows the status and command buttons. The shared modes record holds which modes are on and what
 * the full screen must give back, so it has to be filled before the main window changes.
 */
#include "console/windows/display_modes.h"

#include <QRect>
#include <QWidget>

#include "console/windows/boxs.h"
#include "console/windows/command_button.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/status_button.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int execute_window = 27;
constexpr int first_playback_button = 300, last_playback_button = 309;
constexpr int client_panel_mode = 6, normal_panel_mode = 12, full_screen_panel_mode = 4;
constexpr uint16_t title_bar_height = 22;

struct DisplayModes {
    bool client_display = false;
    bool full_screen = false;
    QRect saved_geometry;   // the main window's, from before the full screen
    int saved_panel_mode = normal_panel_mode;
};
DisplayModes modes;

void set_panel_mode(int mode) {
    if (auto set = window_hooks().set_panel_mode) set(mode);
}

int panel_mode() { return call_hook(SubsystemHook::panel_mode); }

QWidget* main_window() {
    QWidget* panel = panel_widget();
    return panel ? panel->window() : nullptr;
}

bool is_playback_button(int id) { return id >= first_playback_button && id <= last_playback_button; }

// Every live widget of the table hidden, but those the caller keeps.
template <typename Keep>
void hide_live_widgets(Keep keep) {
    // The table may have gaps, so ids without a live widget are passed over.
    for (int id = 0; id < window_widget_count; ++id)
        if (QWidget* w = window_widget(id); w && !keep(id)) w->hide();
}

void show_status_and_command_line() {
    show_window_widget(status_button_id, true);
    show_window_widget(command_button_id, true);
}

void set_execute_title_bar(uint16_t height) {
    if (ConsoleWindow* w = console_window(execute_window)) w->band_height = height;
}

void open_execute_window() {
    set_window_visible(execute_window, 1);
    post_window_message(execute_window, message_command, command_open, 0);
    post_window_message(execute_window, message_command, command_redraw, 0);
}

void enter_full_screen() {
    // The hook is optional; without it the page counts as showing no playbacks.
    const bool playbacks = window_hooks().execute_page_shows_playbacks && window_hooks().execute_page_shows_playbacks();
    modes.full_screen = true;
    close_all_windows();
    hide_live_widgets([&](int id) { return id == execute_window || (playbacks && is_playback_button(id)); });
    QWidget* main = main_window();
    // Geometry and panel mode are read before showFullScreen() and set_panel_mode() replace them;
    // read later, they would hold the full screen's own values.
    if (main) modes.saved_geometry = main->geometry();
    modes.saved_panel_mode = panel_mode();
    set_execute_title_bar(0);
    if (main) main->showFullScreen();
    set_panel_mode(full_screen_panel_mode);
    if (playbacks)
        for (int id = first_playback_button; id <= last_playback_button; ++id) show_window_widget(id, true);
    open_execute_window();
}

void leave_full_screen() {
    modes.full_screen = false;
    close_all_windows();
    set_execute_title_bar(title_bar_height);
    if (QWidget* main = main_window()) {
        main->showNormal();
        // Changing a window flag can make Qt hide the window, hence the show() at the end of this
        // block.
        main->setWindowFlag(Qt::FramelessWindowHint, false);
        // The saved geometry is invalid when there was no main window on entry; the window then
        // keeps the place showNormal() gave it.
        if (modes.saved_geometry.isValid()) main->setGeometry(modes.saved_geometry);
        main->show();
    }
    set_panel_mode(modes.saved_panel_mode);
    open_execute_window();
    call_hook(SubsystemHook::relayout_screens);
    update_layout_button_row(1);
    show_status_and_command_line();
}

}  // namespace

void set_multiwin_client_display(bool flag) {
    if (flag && !modes.client_display) {
        modes.client_display = true;
        set_panel_mode(client_panel_mode);
        close_all_windows();
        hide_live_widgets([](int) { return false; });
    } else if (!flag && modes.client_display) {
        modes.client_display = false;
        // Unlike the full screen, the client display saves no panel mode and goes back to the
        // fixed normal one.
        set_panel_mode(normal_panel_mode);
        call_hook(SubsystemHook::relayout_screens);
        show_status_and_command_line();
    }
}

void update_execute_full_screen() {
    if (execute_only_mode && !modes.full_screen)
        enter_full_screen();
    else if (!execute_only_mode && modes.full_screen)
        leave_full_screen();
}

int check_window_layout(int is_multiwin_client) {
    // The client display is settled first, so when both modes start in one pass, the full screen
    // saves the panel mode as it stands after the client switch.
    set_multiwin_client_display(is_multiwin_client != 0);
    update_execute_full_screen();
    return 0;
}

int window_housekeeping_tick() {
    close_covered_media_player();
    return 0;
}

// Only the record is cleared: no widget, window or panel mode is put back. A mode still wanted is
// entered afresh on the next pass.
void reset_display_modes() { modes = DisplayModes{}; }
