// stelmar-server: the stand-alone media server. For now it starts its media log and runs the
// media engine's frame clock until SIGINT or SIGTERM.
#include "apps/stelmar-server/server_wiring.h"
#include "core/platform/thread_name.h"
#include "media/src/media_log.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int signal_pipe[2];

void on_signal(int) {
    char c = 1;
    (void)!write(signal_pipe[1], &c, 1);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("stelmar-server");
    QCoreApplication::setApplicationVersion("1.8.0.5");
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    platform::set_current_thread_name("GUI");
    if (!start_server_log()) std::fprintf(stderr, "stelmar-server: the media log cannot be written\n");

    if (pipe(signal_pipe) != 0) return 1;
    QSocketNotifier notifier(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        (void)!read(signal_pipe[0], &c, 1);
        QCoreApplication::quit();
    });
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    start_media_engine();
    const int result = app.exec();
    stop_media_engine();
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "app.exec() returned %d", result);
    stop_media_log();
    return result;
}
