// The production test's monitor steps: the GROUP window shown full size on an external monitor
// for the tester to look at, and back on the main screen, hidden, afterwards.
#include "console/setup/production_test.h"

#include "console/cues/group_window.h"
#include "console/setup/board_test_window.h"
#include "console/windows/boxs.h"
#include "console/windows/screen_table.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// Screen m, full size, its geometry applied.
void place_group_window(int monitor) {
    set_window_screen(group_window_id, monitor);
    set_window_position(group_window_id, 0);
    refresh_window_geometry(group_window_id);
}

}  // namespace

void move_test_window_to_monitor(int monitor) {
    if (!console_window(group_window_id)) return;
    const bool shown = monitor == 1 || monitor == 2;
    // Opened first: a window that has no box yet gets one, and its record, before it is moved.
    if (shown) send_window_message(group_window_id, message_command, command_open, 0);
    place_group_window(monitor);
    if (!shown) set_window_visible(group_window_id, 0);   // a box of a class of its own goes a second later
    send_window_message(board_test_window_id, message_command, command_open, 0);
}

void put_back_test_window() {
    if (!console_window(group_window_id)) return;
    place_group_window(0);
    set_window_visible(group_window_id, 0);
}

void enable_test_monitors() {
    ProductionTest& t = production_test();
    if (!t.monitor_flags_saved) {
        for (int i = 0; i < 2; ++i) t.saved_monitor_flags[i] = screen_table[i + 1].flags;
        t.monitor_flags_saved = true;
    }
    // With the enabled bit, a monitor that is fitted takes windows.
    for (int i = 0; i < 2; ++i) screen_table[i + 1].flags |= monitor_enabled;
}

void restore_test_monitors() {
    ProductionTest& t = production_test();
    if (!t.monitor_flags_saved) return;
    for (int i = 0; i < 2; ++i) screen_table[i + 1].flags = t.saved_monitor_flags[i];
    t.monitor_flags_saved = false;
}
