#pragma once
// The few calls the show files make up a layer or into what differs between the programs: the
// status file each program keeps, the multi-console status, and services whose owners are not in
// every program. A hook left empty does nothing and answers neutrally; each program's wiring fills
// what it has.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FxInstance;

struct ShowFileHooks {
    // Rewrites the status file naming show (empty: none).
    void (*save_status_file)(const char* show) = nullptr;
    // Run in this order after a settings record that carried the network group.
    void (*settings_changed_a)() = nullptr;
    void (*settings_changed_b)() = nullptr;
    // Multi-console: tells the linked consoles that this one saved, or (saved false) that the
    // autosave another console asked for did not land, so that it can ask again.
    void (*send_console_status)(bool saved) = nullptr;
    // The heads library is being unpacked; saves wait for it.
    bool (*heads_library_expanding)() = nullptr;
    // The folder of a plugged-in USB stick that saves copy to ("" for none).
    const char* (*usb_stick_path)() = nullptr;
    // The console's serial number written into show and calibration files ("" for none).
    const char* (*console_serial)() = nullptr;
    // Packs the icons the show uses beside a copy saved for the operator; written (when given) is
    // called once the archive is there.
    void (*archive_show_extras)(const char* path, const std::function<void()>& written) = nullptr;
    // Records the screen's window arrangement as layout 0 before a show is written.
    void (*record_screen_layout)() = nullptr;
};
extern ShowFileHooks show_file_hooks;

// Names of the hooks above that are still empty, for the program's wiring check.
void list_unconnected_show_file_hooks(std::vector<std::string>& out);

// The calls as the file layer makes them: an empty hook does nothing and answers neutrally.
inline void write_status_show_name(const char* show) {
    if (show_file_hooks.save_status_file) show_file_hooks.save_status_file(show);
}
inline void notify_settings_changed() {
    if (show_file_hooks.settings_changed_a) show_file_hooks.settings_changed_a();
    if (show_file_hooks.settings_changed_b) show_file_hooks.settings_changed_b();
}
inline void record_screen_layout() {
    if (show_file_hooks.record_screen_layout) show_file_hooks.record_screen_layout();
}
inline void send_console_save_status(bool saved) {
    if (show_file_hooks.send_console_status) show_file_hooks.send_console_status(saved);
}
inline bool heads_library_expanding() {
    return show_file_hooks.heads_library_expanding && show_file_hooks.heads_library_expanding();
}
inline const char* usb_stick_folder() {
    const char* path = show_file_hooks.usb_stick_path ? show_file_hooks.usb_stick_path() : nullptr;
    return path ? path : "";
}
inline const char* console_serial_text() {
    const char* serial = show_file_hooks.console_serial ? show_file_hooks.console_serial() : nullptr;
    return serial ? serial : "";
}
inline void archive_show_extras(const char* path, const std::function<void()>& written = {}) {
    if (show_file_hooks.archive_show_extras) show_file_hooks.archive_show_extras(path, written);
    else if (written) written();   // no archive to wait for
}
