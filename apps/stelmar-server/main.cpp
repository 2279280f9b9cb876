// stelmar-server: the stand-alone media server. It settles its data folder, starts its media log,
// opens its output window and plays on its eight layers what the DMX control universe selects,
// until SIGINT or SIGTERM. Every failure to start ends the program with exit code 1.
#include "apps/stelmar-server/capture/capture_status.h"
#include "apps/stelmar-server/capture/capture_window.h"
#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/network_choice.h"
#include "apps/stelmar-server/server_msex.h"
#include "apps/stelmar-server/server_startup.h"
#include "apps/stelmar-server/server_wiring.h"
#include "core/files/small_status_files.h"
#include "core/net/file_transfer.h"
#include "core/platform/thread_name.h"
#include "core/services/data_folder_boxes.h"
#include "core/services/data_folder_check.h"
#include "resources/media/media_resources.h"
#include "core/services/stop_signals.h"
#include "media/library/drop_folder_conversion.h"
#include "media/src/media_log.h"
#include "media/src/player.h"
#include "media/src/stelmar_title.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QApplication>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

constexpr int start_failure = 1;

// A stop taken by a loop of the start (a box, a wait) is not lost to the main loop.
bool stop_requested = false;

void request_stop() {
    stop_requested = true;
    QCoreApplication::quit();
}

// Qt plugins of the installation: the "plugins" folder beside the program, never the working
// folder, whose contents the program does not vouch for.
void add_plugin_library_paths() {
    QCoreApplication::addLibraryPath(QDir(QCoreApplication::applicationDirPath()).filePath("plugins"));
    const QStringList paths = QCoreApplication::libraryPaths();
    if (!media_log_enabled(LogCategory::D)) return;
    if (paths.isEmpty()) media_log(LogCategory::D, "No library paths.");
    for (const QString& path : paths) media_log(LogCategory::D, "Library path: %s", qPrintable(path));
}

int run_player_mode(QApplication& app) {
    // Files dropped into the data folder's "convert" folder are converted into the library.
    DropFolderConversion dropFolder(QStringLiteral("ffmpeg"));
    dropFolder.start();
    QString error;
    if (!start_media_engine(&error)) {
        // The operator was shown why in a box (too old an OpenGL, a bad installation).
        std::fprintf(stderr, "stelmar-server: %s\n", error.toUtf8().constData());
        return start_failure;
    }
    // The Media menu commands the conversion jobs, whose reports reach the player's status display.
    Player::instance(false)->setMediaJobs(&dropFolder);
    const int result = stop_requested ? 0 : app.exec();
    stop_media_engine();
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "app.exec() returned %d", result);
    return result;
}

// The core's start for the screen-capture mode: false on a bad installation, which ends the
// program with exit code 1.
bool init_capture_mode() {
    if (!check_installation()) return false;
    small_status_state.media_server_address = 0;
    small_status_state.media_server_mask = 0;
    ScreenCapture::load_capture_status();
    connect_server_network_identity();
    // The interface of the last run (none when the file holds none); the capture window moves to
    // the first listed one when the machine does not have it.
    take_server_interface(htonl(small_status_state.media_server_address), htonl(small_status_state.media_server_mask));
    ScreenCapture::start_dmx_engine_thread();
    return true;
}

// The screen-capture mode: the feeds of tystatus.dat stream over MSEX, the capture window shows
// them, and the file is written back at the end.
int run_capture_mode(QApplication& app) {
    if (!init_capture_mode()) return start_failure;
    ScreenCapture::Window window;
    start_capture_msex_service(&window);
    window.show();
    const int result = stop_requested ? 0 : app.exec();
    stop_msex_service();
    ScreenCapture::stop_dmx_engine_thread();
    if (!ScreenCapture::save_capture_status() && media_log_enabled(LogCategory::E))
        media_log(LogCategory::E, "Couldn't write tystatus.dat");
    delete ScreenCapture::Controller::instance();
    return result;
}

// Qt ends the program with abort() when it can open neither the display nor another platform:
// a start failure like any other, which ends with exit code 1 after Qt's own reason.
QtMessageHandler qt_messages = nullptr;

void fatal_is_start_failure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        qt_messages(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\nstelmar-server: no display or Qt platform to start on\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(start_failure);
}

QStringList arguments_of(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The whole run of the program: its mode, its start, its event loop and what follows it.
int server_main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName("Stelmar");
    QCoreApplication::setApplicationVersion("1.8.0.5");
    QCommandLineParser parser;
    parser.setApplicationDescription("Keldwyn Media Server");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption screengrab(QStringList{"s", "screengrab"},
                                        QCoreApplication::translate("main", "Broadcast areas of the screen using CITP"));
    parser.addOption(screengrab);
    const QCommandLineOption recordFrom(
        QStringList{"allow-record-from"},
        QCoreApplication::translate("main", "Take record commands from these consoles (addresses separated by commas)"),
        QCoreApplication::translate("main", "addresses"));
    parser.addOption(recordFrom);
    // Help and version need no display: they are answered before one is opened.
    parser.parse(arguments_of(argc, argv));
    if (parser.isSet(help) || parser.isSet(version) || parser.optionNames().contains("help-all")) {
        QCoreApplication plain(argc, argv);
        parser.process(plain);   // prints and ends the program
    }
    // High-DPI screens scale the windows and their pictures; the capture areas stay in device pixels.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    qt_messages = qInstallMessageHandler(fatal_is_start_failure);
    QApplication app(argc, argv);
    qInstallMessageHandler(qt_messages);
    // Once the event loop is done: the file-transfer thread, then the MSEX server's passes.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        stop_kftp_thread();
        stop_msex_service();
    });
    parser.process(app);
    QString badAddress;
    if (parser.isSet(recordFrom) && !allow_msex_record_from(parser.value(recordFrom).split(',', Qt::SkipEmptyParts), &badAddress)) {
        std::fprintf(stderr, "stelmar-server: not an address: %s\n", badAddress.toUtf8().constData());
        return start_failure;
    }

    platform::set_current_thread_name("stelmar-server_gui");
    // Before any box: a stop signal closes a box that waits for the operator, and a start that
    // cannot go on still ends as a failed start.
    if (!install_stop_signals(&app, &request_stop)) return start_failure;
    load_media_resources();
    // The server never moves the data: an unwritable folder is reported and the start ends. On a
    // screen the operator reads why in a box, as at the console.
    install_data_folder_message_boxes();
    if (!startup_data_folder_check(false)) return start_failure;
    if (!start_server_log()) std::fprintf(stderr, "stelmar-server: the media log cannot be written\n");
    add_plugin_library_paths();

    int result = start_failure;
    try {
        if (parser.isSet(screengrab)) {
            result = run_capture_mode(app);
        } else {
            result = run_player_mode(app);
        }
    } catch (const std::exception& e) {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Exception while creating QGuiApplication and/or Player");
        std::fprintf(stderr, "stelmar-server: %s\n", e.what());
        result = start_failure;
    } catch (...) {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Exception while creating QGuiApplication and/or Player");
        result = start_failure;
    }
    stop_media_logger();
    // A shutdown or restart the player asked for: the fixed commands only, never a shell.
    set_power_runner(run_fixed_command);
    run_power_action();
    return result;
}

}  // namespace

int main(int argc, char* argv[]) { return server_main(argc, argv); }
