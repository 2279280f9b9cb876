/*
 * Marks open console windows for redraw, first three fixed ones and then those whose registered
 * check returns true. The checks sit in a table indexed by window id, with slot 0 unused, and stay
 * there until replaced; ids outside the table are ignored on registration.
 */
#include "console/windows/pass_marks.h"

#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr int cue_stack_window = 14, second_cue_stack_window = 26, macro_window = 20;

PassRefreshCheck refresh_checks[last_console_window_id + 1] = {};

void mark_if_open(int window) {
    if (window_item_check(window)) mark_window_dirty(window);
}

}  // namespace

void set_pass_refresh_check(int window, PassRefreshCheck check) {
    if (window >= 1 && window <= last_console_window_id) refresh_checks[window] = check;
}

int mark_windows_dirty_for_pass(int macro_running) {
    mark_if_open(cue_stack_window);
    mark_if_open(second_cue_stack_window);
    if (macro_running) mark_if_open(macro_window);
    for (int window = 1; window <= last_console_window_id; ++window)
        if (refresh_checks[window] && window_item_check(window) && refresh_checks[window]()) mark_window_dirty(window);
    return 0;
}
