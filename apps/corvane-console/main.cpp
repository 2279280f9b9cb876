// corvane-console: until the main window exists, the program starts the built parts of the
// console core, logs, and runs until it is stopped (SIGINT or SIGTERM).
#include "core/files/file_access.h"
#include "core/files/log_maintenance.h"
#include "core/input/console_log.h"
#include "core/platform/clock.h"
#include "core/platform/thread_name.h"
#include "core/services/data_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int signal_pipe[2];

void on_signal(int) {
    char c = 1;
    (void)!write(signal_pipe[1], &c, 1);
}

void purge_old_logs(std::time_t now) {
    delete_old_log_files(now);
    delete_empty_backup_files();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Corvane");
    platform::set_current_thread_name("GUI");

    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Corvane";
    QDir().mkpath(folder);
    set_data_folder(folder);
    if (!check_data_folder_tree()) {
        std::fprintf(stderr, "Cannot write to the data folder %s\n", folder.toUtf8().constData());
        return 1;
    }
    open_console_log(std::time_t(platform::wall_time_s()), &purge_old_logs);
    log_printf_plain("Console started, data folder %s", folder.toUtf8().constData());
    std::printf("corvane-console running, data folder %s, log %s\n", folder.toUtf8().constData(), log_file_name());
    std::fflush(stdout);

    if (pipe(signal_pipe) != 0) return 1;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    QSocketNotifier notifier(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        log_printf_plain("Console stopped");
        flush_console_log();
        app.quit();
    });
    return app.exec();
}
