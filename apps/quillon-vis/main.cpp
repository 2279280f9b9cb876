// quillon-vis: the stand-alone visualiser. The program settles its data folder, opens its run log,
// reads its status file (settings, the show it held and the console it followed when it last quit),
// stops when its installation lacks a folder it ships with, reads the head library's gel table,
// keeps the live room and brings it up to date every 40 ms, tells in its window title where it
// stands against the consoles, shows its window when it has a display, and stops on SIGINT or
// SIGTERM.
#include "apps/quillon-vis/quillon_connection.h"
#include "apps/quillon-vis/quillon_install_check.h"
#include "apps/quillon-vis/quillon_status.h"
#include "apps/quillon-vis/quillon_console_choice.h"
#include "apps/quillon-vis/quillon_sync_menu.h"
#include "apps/quillon-vis/quillon_wiring.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/shell_state.h"
#include "core/platform/thread_name.h"
#include "core/services/data_folder_boxes.h"
#include "core/services/data_folder_check.h"
#include "core/services/data_paths.h"
#include "core/services/stop_signals.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "resources/console_resources.h"
#include "vis/network_inputs.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/settings.h"
#include "vis/view/view.h"
#include "media/src/media_log.h"
#include "vis/vis_hooks.h"
#include "vis/vis_log.h"
#include "vis/window/vis_window.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QDateTime>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

// Set by a stop signal; a stop taken by a loop of the start (a box, a wait) is not lost.
bool stop_requested = false;
bool quit_done = false;

// The links, the media and file-transfer threads are stopped before the status file names the
// show held now; a show fetch still running has ended and named its show.
void quillon_vis_about_to_quit() {
    if (quit_done) return;
    quit_done = true;
    quillon_close_links();
    quillon_save_status();
    log_printf_plain("Visualiser stopped");
    vis_stop_log();
}

// The data folder is settled before anything touches it. A folder that cannot be used is a failed
// start (false): the caller must not take it for a clean end. The visualiser never offers to move
// its data: an unwritable folder is reported, the start ends.
bool quillon_vis_data_folder_setup() {
    // The user files built into the program (head library, gel table, firmware folder) fill a new data folder.
    load_console_resources();
    install_data_folder_message_boxes();
    return startup_data_folder_check(false);
}

// The console core in the visualiser's reduced form; false for an incomplete installation or no
// memory, a failed start.
bool quillon_vis_init_core() {
    quillon_read_logging_marker();
    if (!quillon_vis_folders_present()) {
        std::fprintf(stderr, "%s: %s\n", quillon_install_title, quillon_install_text);
        log_printf_plain("%s: %s", quillon_install_title, quillon_install_text);
        if (QGuiApplication::platformName() != "offscreen")
            QMessageBox::critical(nullptr, quillon_install_title, quillon_install_text, QMessageBox::Abort);
        return false;
    }
    // 200 universes for the whole run, as the console's: the shows and frames of every console fit.
    console_settings.universe_count = uint16_t(universe_count);
    if (!allocate_channel_slots()) {
        std::fprintf(stderr, "quillon-vis stopped: no memory for the channel table\n");
        log_printf_plain("quillon-vis stopped: no memory for the channel table");
        return false;
    }
    connect_quillon_program();
    // The programmer the shared show model edits (a show's patch and selection reach it).
    if (!allocate_programmer()) log_printf_plain("quillon-vis: no memory for the programmer");
    quillon_start_head_library();
    quillon_reset_options();
    quillon_restore_console_choice();
    const std::string last_show = quillon_load_status();
    quillon_start_icons_and_media_servers();
    // The show held at the last quit is back until a console's show replaces it.
    quillon_restore_last_show(last_show);
    // After the status file and the show: the interface found now wins over the ones stored.
    quillon_vis_network_init();
    // The inputs follow the show held now, a show with nothing patched too.
    vis_enable_network_inputs(vis_patched_universes(), false);
    quillon_start_discovery();
    return true;
}

int quillon_vis_main(int argc, char** argv) {
    vis_init_module();
    // Without a display the visualiser runs on Qt's offscreen platform.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // High-DPI screens scale the window and its pictures; nothing else is asked of Qt.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Quillon");
    QCoreApplication::setApplicationVersion("1.8.0.5");
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &quillon_vis_about_to_quit);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(uint(QDateTime::currentSecsSinceEpoch()));
    QT_WARNING_POP
    platform::set_current_thread_name("GUI");
    // Before any box and before the view: a stop signal closes a box that waits for the operator
    // (the start then ends as a failed one), and a stop request while the view's GL set-up runs as
    // it is shown is not lost.
    if (!install_stop_signals(&app, [] {
            stop_requested = true;
            QCoreApplication::quit();
        }))
        return 1;
    if (!quillon_vis_data_folder_setup()) return 1;
    // The shared core's log lines go to the visualiser's run log alone.
    vis_start_log();
    vis_route_console_log();
    if (!quillon_vis_init_core()) {
        vis_stop_log();
        return 1;
    }
    // The program shows the live room, so it holds it for as long as it runs.
    std::shared_ptr<Vis::Room> live = vis_get_room(vis_live_room);
    QObject::connect(live.get(), &Vis::Room::roomHasBeenCreated, [&live] {
        const QVector3D d = live->dimensions;
        log_printf_plain("Visualiser room built: %u objects, %u head types, %gx%gx%g m", unsigned(live->objects.size()),
                         unsigned(live->fixtureTemplates.size()), double(d.x()), double(d.y()), double(d.z()));
    });
    log_printf_plain("Visualiser started, data folder %s", data_path_utf8(""));
    const QString log_name = QDir(QString::fromUtf8(data_path_utf8(""))).relativeFilePath(vis_logger() ? vis_logger()->filePath() : QString());
    std::printf("quillon-vis running, data folder %s, log %s\n", data_path_utf8(""), log_name.toUtf8().constData());
    std::fflush(stdout);

    // With a display the main window shows the live room; without one the program stays headless.
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    QPointer<VisWindow> window;
    if (QGuiApplication::platformName() != "offscreen") {
        set_vis_window_dressing(quillon_dress_window);
        window = new VisWindow(nullptr);
        window->show();
    }

    // The heartbeat is the settings' own timer: its connection check runs the program's pass
    // (installed by the wiring).
    // A stop taken by a loop of the start (a box, a wait) is not lost to the main loop.
    const int code = stop_requested ? 0 : app.exec();
    // A start stopped before the event loop ran never emitted the quit signal.
    quillon_vis_about_to_quit();
    delete window.data();
    settings.reset();
    live.reset();
    std::printf("quillon-vis stopped, exit code %d\n", code);
    return code;
}

}  // namespace

int main(int argc, char** argv) { return quillon_vis_main(argc, argv); }
