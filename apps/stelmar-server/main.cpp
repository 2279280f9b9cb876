// stelmar-server: the stand-alone media server. It starts its media log, opens its output window
// and plays on its eight layers what the DMX control universe selects, until SIGINT or SIGTERM.
#include "apps/stelmar-server/server_wiring.h"
#include "core/platform/thread_name.h"
#include "core/services/stop_signals.h"
#include "media/library/drop_folder_conversion.h"
#include "media/library/index_at_start.h"
#include "media/src/media_log.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("stelmar-server");
    QCoreApplication::setApplicationVersion("1.8.0.5");
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    platform::set_current_thread_name("GUI");
    if (!start_server_log()) std::fprintf(stderr, "stelmar-server: the media log cannot be written\n");

    if (!install_stop_signals(&app, [] { QCoreApplication::quit(); })) return 1;

    // The media library's index, rebuilt from its folders when it is missing or damaged.
    ensure_media_index_at_start();
    // Files dropped into the data folder's "convert" folder are converted into the library.
    DropFolderConversion dropFolder(QStringLiteral("ffmpeg"));
    dropFolder.start();

    QString error;
    if (!start_media_engine(&error)) {
        std::fprintf(stderr, "stelmar-server: %s\n", error.toUtf8().constData());
        stop_media_log();
        return 1;
    }
    const int result = app.exec();
    stop_media_engine();
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "app.exec() returned %d", result);
    stop_media_log();
    return result;
}
