/*
 * Holds the one hook table that the inline callers share, and reports by name which of its hooks
 * still hold no function.
 */
#include "core/files/show_file_hooks.h"

ShowFileHooks show_file_hooks;

void list_unconnected_show_file_hooks(std::vector<std::string>& out) {
    const ShowFileHooks& h = show_file_hooks;
    // A hook left null tests as false and is listed; a hook added to the struct needs its own line
    // here to be reported.
    auto note = [&](bool connected, const char* name) {
        if (!connected) out.push_back(std::string("ShowFileHooks.") + name);
    };
    note(h.save_status_file, "save_status_file");
    note(h.settings_changed_a, "settings_changed_a");
    note(h.settings_changed_b, "settings_changed_b");
    note(h.send_console_status, "send_console_status");
    note(h.heads_library_expanding, "heads_library_expanding");
    note(h.usb_stick_path, "usb_stick_path");
    note(h.console_serial, "console_serial");
    note(h.archive_show_extras, "archive_show_extras");
    note(h.record_screen_layout, "record_screen_layout");
}
