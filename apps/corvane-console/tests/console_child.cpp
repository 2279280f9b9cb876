/*
 * Forks the test process and runs the connected console in the child, on Qt's offscreen platform
 * with its output in a file. The parent gets fork's result at once, -1 included; the child never
 * returns to the test code and leaves through _exit, with 126, 125 or 124 telling which
 * preparation failed.
 */
#include "apps/corvane-console/tests/console_child.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <csignal>
#include <sys/prctl.h>

#include "apps/corvane-console/console_wiring.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/platform/thread_name.h"
#include "core/services/data_folder_check.h"

pid_t start_console_child(const std::string& home, const std::string& output_file,
                          const std::function<bool()>& before_start, std::chrono::milliseconds after,
                          void (*action)()) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child goes with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Runs before the variables below are set, so a HOME it sets is overwritten.
    if (before_start && !before_start()) _exit(126);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (!freopen(output_file.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(125);
    // QApplication keeps references to argc and argv, which must outlive it.
    static int argc = 1;
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Corvane");
    platform::set_current_thread_name("GUI");
    if (!startup_data_folder_check()) _exit(124);
    set_command_line_sink([](const CommandLineMessage& m) {
        if (!m.progress) std::printf("%s: %s\n", m.error ? "Error" : "Message", m.text.c_str());
        // _exit does not flush stdio, so unflushed lines would be lost.
        std::fflush(stdout);
    });
    set_application_exit([](int code) { QCoreApplication::exit(code); });
    connect_console_program();
    start_console_core();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &base_task_tick);
    tick.start(40);
    // The delay counts from here, after the core has started.
    QTimer::singleShot(int(after.count()), action);
    _exit(app.exec());
}

