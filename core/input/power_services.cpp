/*
 * Reacts to a mains failure by setting a shutdown deadline and asking whether to save and stop,
 * and withdraws both when power returns. delayed_shutdown_tick holds the deadline, with 0 for
 * none, and the setup dialog state tells whether the question on screen is still the power-fail
 * one. The other entry points end remote control and compare the typed command line with fixed
 * words that run diagnostic actions.
 */
#include "core/input/power_services.h"

#include <strings.h>

#include <QDir>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_state.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"

uint32_t debug_flags = 0;

namespace {

using H = SubsystemHook;

constexpr int automation_power_kind = 10;
constexpr int confirm_power_fail = 4;

bool file_present(const char* name) {
    // Presence means that the file can be opened for reading. The "e" closes the descriptor on
    // exec, so processes started meanwhile do not inherit it.
    if (FILE* f = std::fopen(name, "re")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// The Qt libraries of a folder copied into the system's library folder: only on the console's
// own hardware, with the files listed here and handed to cp one by one (no shell, no pattern).
void copy_qt_libraries(const char* folder, bool move) {
    if (!call_hook(H::console_hardware_present)) {
        log_printf_plain("Copy of the Qt libraries from %s requested; not run on a PC", folder);
        return;
    }
    // The names come back without their folder, which is put in front again for the copy.
    const QStringList files = QDir(QString::fromUtf8(folder)).entryList({QStringLiteral("libQt*")}, QDir::Files);
    for (const QString& f : files) {
        const std::string path = std::string(folder) + "/" + f.toStdString();
        run_process(move ? "/bin/mv" : "/bin/cp", {path, "/usr/lib"});
    }
    log_printf_plain("Copied %d Qt libraries from %s", int(files.size()), folder);
}

}  // namespace

void handle_power_fail() {
    const uint32_t before = delayed_shutdown_tick;
    // A repeated failure signal keeps the first deadline, so it cannot put off the shutdown. At
    // tick 1000 the deadline becomes 8999, or 1333 when fast_power_fail.txt is present.
    if (!delayed_shutdown_tick)
        delayed_shutdown_tick = current_engine_tick() +
                                (file_present("fast_power_fail.txt") ? fast_power_fail_delay_ticks : power_fail_delay_ticks);
    note_user_activity();
    for (int window : {36, 42, 38}) call_hook(H::post_window_message, window, message_close);
    call_hook(H::run_automation_events, automation_power_kind, 256);
    // The answer goes to SETUP's save-and-shut-down step, whatever step was pending before; a
    // "Reset desk?" it replaces leaves no restart behind, so yes shuts down as the question says.
    call_hook(H::set_setup_dialog_state, power_fail_dialog_state);
    shutdown_reset = false;
    call_hook_text(H::open_confirm_dialog, "POWER FAIL - using battery. Save and shutdown now?", confirm_power_fail);
    log_trace(11, 0, before, delayed_shutdown_tick);
}

void handle_power_restored() {
    call_hook(H::run_automation_events, automation_power_kind, 0);
    // If another dialog has taken over the state since, it stays open and no message appears.
    if (call_hook(H::setup_dialog_state) == power_fail_dialog_state) {
        call_hook(H::set_setup_dialog_state, 0);
        call_hook(H::close_confirm_dialog);
        show_message("Power restored.", false);
    }
    const uint32_t before = delayed_shutdown_tick;
    // The deadline goes whatever dialog is open, since it runs independently of the answer.
    delayed_shutdown_tick = 0;
    log_trace(11, 1, before, 0);
}

int stop_remote_control() {
    // Cleared before the windows are closed and redrawn, so code run by those steps already sees
    // remote control as ended.
    remote_control_active = false;
    call_hook(H::close_all_windows);
    call_hook(H::invalidate_all_windows);
    // The lower row showed the worked console's playbacks: this console's come back.
    call_hook(H::mark_playbacks_dirty);
    show_message("Stopped remote control", false);
    call_hook(H::set_link_state_bits, 0x20);
    return 1;
}

int run_diagnostic_word() {
    const char* t = command_line_text;
    if (!t[0]) return 0;
    // The whole line must match, ignoring case; a trailing space is enough to miss a word.
    auto is = [&](const char* word) { return strcasecmp(t, word) == 0; };
    if (is("grobel") || is("fennowick")) {
        // is() reads the live command line through t, so the word is settled before the line's
        // message is cleared.
        const bool from_home = is("grobel");
        clear_command_line_message();
        copy_qt_libraries(from_home ? "/home/corvane" : "/stick", from_home);
        show_message("Copied qt files", false);
        return 1;
    }
    if (is("ribquan")) {
        // Sets this one bit and leaves the other switches alone; typing the word again does not
        // turn it off.
        debug_flags |= 8;
        clear_command_line_message();
        show_message("Set debug logging LEDs", false);
        return 1;
    }
    if (is("sorrock")) {
        if (call_hook(H::write_show_records_to_log)) show_message("Saved show data to log file", false);
        else show_message("Can not write log file", true);
        return 1;
    }
    if (is("brellowcasten")) {
        call_hook(H::relayout_screens);
        show_message("Reloaded buttons", false);
        return 1;
    }
    if (is("fizmort")) {
        char text[64];
        std::snprintf(text, sizeof text, "Found %i Cues with FX errors", call_hook(H::check_cue_fx_errors));
        show_message(text, false);
        return 1;
    }
    if (is("quodlebark")) {
        // Opening with "w" creates or empties the file. The shutdown follows whether or not the
        // two files could be opened.
        if (FILE* f = std::fopen("core", "we")) {
            std::fputs("Enabled debugging", f);
            std::fclose(f);
        }
        if (FILE* f = std::fopen("forcecore.txt", "we")) std::fclose(f);
        shutdown_console(1, 7);
        return 1;
    }
    return 0;
}
