// corvane-console: settles its data folder, opens the main window (which starts the console core
// and drives it every 40 ms) and stops through the core's own shut-down, also on SIGINT or SIGTERM.
#include "apps/corvane-console/console_wiring.h"
#include "apps/corvane-console/main_window_wiring.h"
#include "apps/corvane-console/programmer_wiring.h"
#include "apps/corvane-console/window_wiring.h"
#include "console/shell/calibration_dialog.h"
#include "console/shell/lost_display_watch.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_modes.h"
#include "console/shell/program_start.h"
#include "console/windows/command_button.h"
#include "console/windows/file_location_dialog.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/window_widgets.h"
#include "core/engine/engine_thread.h"
#include "core/platform/start_hooks.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/thread_name.h"
#include "core/services/data_folder_boxes.h"
#include "core/services/data_folder_check.h"
#include "core/services/data_paths.h"
#include "core/services/stop_signals.h"
#include "resources/console_resources.h"
#include "resources/media/media_resources.h"
#include "media/src/audio_sink.h"
#include "media/src/sound_library_messages.h"

#include <QApplication>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The console can not run without a data folder it can write; the reason is already shown. A run
// that never started is not reported to whoever started it as a success.
constexpr int unusable_data_folder_exit_code = 1;

bool has_display() {
    QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

void exit_event_loop(int code) { QCoreApplication::exit(code); }

// Without a screen nobody sees the command line, so its messages also go to the program's
// output: an operator running the console headless still reads "Could not load last show file".
void print_command_line_message(const CommandLineMessage& message) {
    to_command_line_widget(message);
    if (message.progress) return;
    std::printf("%s: %s\n", message.error ? "Error" : "Message", message.text.c_str());
    std::fflush(stdout);
}

// The program's widgets on the main window's panel, before the core starts and posts to them.
void fill_panel(QWidget* panel) {
    fill_console_panel(panel);
    if (!has_display()) set_command_line_sink(&print_command_line_message);
}

// The display went away under the running console: the same shut-down as SIGTERM, run to its end
// at once, since no event may be handled once the display connection is broken.
void shut_down_on_lost_display() {
    log_printf_plain("The display was lost; shutting down");
    if (!shutdown_request) {
        shutdown_reset = false;
        shutdown_console(1, 0);
    }
    for (int step = 0; step < 64 && requested_exit_code() < 0; ++step) run_shutdown_step();
    if (requested_exit_code() < 0) exit_application(1);
}

}  // namespace

int main(int argc, char** argv) {
    main_start_hook(argc, argv);
    run_in_thread_hook();
    // Before Qt's audio plugins first open a device: the log says what the console found instead.
    quiet_sound_library_messages();
    // Without a display the console runs on Qt's offscreen platform.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    set_application_attributes();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Corvane");
    QCoreApplication::setApplicationVersion("1.8.0.5");
    platform::set_current_thread_name("GUI");
    QThread::currentThread()->setObjectName("GUI");
    load_console_resources();
    load_media_resources();   // the hosted player's test card
    apply_application_style_sheet(":/corvane.qss");
    install_data_folder_message_boxes(&run_file_location_dialog);

    // A folder the console cannot use ends the run as failed; a run that moved the data and started
    // the program again has done its work.
    if (!startup_data_folder_check())
        return data_folder_check_restarted() ? data_folder_exit_code : unusable_data_folder_exit_code;
    if (argc > 1 && is_change_data_dir_option(argv[1])) {
        run_change_data_dir();
        return data_folder_exit_code;
    }

    set_application_exit(&exit_event_loop);
    connect_console_program();
    // Its constructor reads the start mode and starts the console core.
    CvMainWindow window(argc, argv, &fill_panel);
    if (programmer_allocation_failed()) {
        // The reason is already in the log; a console without its programmer cannot run.
        engine::stop_engine();
        flush_console_log();
        std::fprintf(stderr, "corvane-console stopped: the programmer could not be allocated (see %s)\n",
                     log_file_name());
        return programmer_failure_exit_code;
    }
    // The orderly shut-down answers SIGINT and SIGTERM from before the window shows. A stop
    // signal stops the program, also while a reset question stands unanswered.
    if (!install_stop_signals(&app, [] {
            if (shutdown_request) return;
            shutdown_reset = false;
            shutdown_console(1, 0);
        }))
        return 1;
    if (!watch_for_lost_display(&shut_down_on_lost_display, [] { return requested_exit_code() < 0 ? 1 : requested_exit_code(); }))
        log_printf_plain("The display connection is not watched");

    log_printf_plain("Console started, data folder %s", data_path_utf8(""));
    log_missing_sound_output(audio_outputs());
    std::printf("corvane-console running, data folder %s, log %s\n", data_path_utf8(""), log_file_name());
    std::fflush(stdout);

    window.show();
    // Lays the panel out for the real window size before the first event.
    resize_panel(uint16_t(window.panel()->width()), uint16_t(window.panel()->height()));
    int code = app.exec();
    std::printf("corvane-console stopped, exit code %d\n", code);
    if (display_was_lost()) {
        // The windows' teardown would talk to the display that is gone (Xlib ends the program on
        // that); the shut-down has stopped the threads and written the log already.
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}
