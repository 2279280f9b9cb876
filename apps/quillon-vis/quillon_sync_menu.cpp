#include "apps/quillon-vis/quillon_sync_menu.h"

#include "apps/quillon-vis/quillon_wiring.h"
#include "core/net/comms_links.h"
#include "core/net/console_follow.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"
#include "vis/window/vis_window.h"
#include "vis/zovr_receiver.h"

#include "apps/quillon-vis/quillon_connection.h"
#include "core/files/show_file_peek.h"
#include "core/input/core_startup.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"
#include "reports/report_options.h"
#include "vis/network_inputs.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>

#include <cstdio>

bool quillon_sync_off() { return sync_off; }

namespace {

// The show from the file for one view or for the four-view layouts, and the program's sync
// ended: it shows what its inputs receive. A file that does not load is refused before anything
// is given up: the show held before is read back and the console link stays as it was.
bool load_show_from_file(const QByteArray& file, bool four_views) {
    char name[sizeof current_show_name];
    const int length = std::snprintf(name, sizeof name, "%s", file.constData());
    if (length < 0 || size_t(length) >= sizeof name) return false;
    strip_data_path_in_place(name);
    // A refused show leaves the show held before (the load puts it back).
    if ((four_views ? vis_prepare_inputs_for_multi_show(4, name) : vis_prepare_inputs_for_show(name)) == 0) return false;
    std::snprintf(current_show_name, sizeof current_show_name, "%s", name);
    sync_off = true;
    close_comms_links();
    return true;
}

}  // namespace

bool quillon_load_show(const QString& path, Vis::Settings& settings, VisWindow* window) {
    const QByteArray file = path.toUtf8();
    if (file.isEmpty() || !check_show_file(file.constData()) || !load_show_from_file(file, false)) return false;
    vis_window_sync_reset();
    settings.setQuadNumChans(0);
    settings.checkConnectionState();
    // One show for one view: the four-view layouts had their show's copies on blocks no longer
    // listened to.
    if (window && window->mode() >= Vis::WinModeQuad && window->mode() <= Vis::WinModeQuadMC) window->setMode(Vis::WinMode3D);
    return true;
}

bool quillon_show_too_big_for_views(const QString& path) {
    const QByteArray file = path.toUtf8();
    return check_show_file(file.constData()) && show_file_highest_universe(file.constData()) >= quillon_multi_view_universe_limit;
}

bool quillon_load_show_for_views(const QString& path, Vis::Settings& settings, VisWindow& window, QuillonShowViews views) {
    const QByteArray file = path.toUtf8();
    if (file.isEmpty() || !check_show_file(file.constData()) || quillon_show_too_big_for_views(path)) return false;
    if (!load_show_from_file(file, true)) return false;
    const uint32_t universes = vis_patched_universes();
    const bool multi_console = views != QuillonShowViews::quad_training;
    if (multi_console) set_vis_mc(universes, 1, quillon_pass_count());
    else vis_window_sync_reset();
    settings.checkConnectionState();
    settings.setQuadNumChans(universes * 512);
    window.setMode(views == QuillonShowViews::multi_console_quad ? Vis::WinModeQuadMC
                   : multi_console                                ? Vis::WinModeTriMC
                                                                  : Vis::WinModeQuad);
    return true;
}

void quillon_load_picked_show(VisWindow& window, const QString& path, int views) {
    Vis::Settings& settings = *window.windowPrivate()->settings;
    bool loaded = false;
    if (views == vis_show_for_one_view) {
        loaded = quillon_load_show(path, settings, &window);
    } else {
        const QuillonShowViews four = views == vis_show_for_quad_training ? QuillonShowViews::quad_training
                                      : views == vis_show_for_quad_mc     ? QuillonShowViews::multi_console_quad
                                                                          : QuillonShowViews::multi_console;
        loaded = quillon_load_show_for_views(path, settings, window, four);
    }
    // A show that does not load is said so: the window has nothing else to show for it.
    if (!loaded)
        QMessageBox::warning(&window, QObject::tr("Load Show"), QObject::tr("%1 is not a show that can be loaded.").arg(path));
}

void add_quillon_sync_actions(VisWindow& window, Vis::Settings& settings) {
    vis_hooks().load_show = &quillon_load_picked_show;
    QMenu* file = window.fileMenu();
    QAction* first = file->actions().isEmpty() ? nullptr : file->actions().front();
    auto* load = new QAction(QObject::tr("&Load Show"), file);
    Vis::set_action_tip(load, QObject::tr("Load a Corvane show file"));
    load->setShortcut(QKeySequence::Open);
    file->insertAction(first, load);
    QObject::connect(load, &QAction::triggered, &window, &VisWindow::loadShow);
    auto* quad = new QAction(QObject::tr("Load Show Quad Training"), file);
    Vis::set_action_tip(quad, QObject::tr("Load a Corvane show file and show in Quad View"));
    file->insertAction(first, quad);
    QObject::connect(quad, &QAction::triggered, &window, &VisWindow::loadShowQuad);
    auto* multi = new QAction(QObject::tr("Load Show Multi Console"), file);
    Vis::set_action_tip(multi, QObject::tr("Load a Corvane show file and show in Multi Console View"));
    file->insertAction(first, multi);
    QObject::connect(multi, &QAction::triggered, &window, [&window] { window.loadShowMC(true); });
    auto* start = new QAction(QObject::tr("Start network sync"), file);
    Vis::set_action_tip(start, QObject::tr("Start synchronisation with console"));
    auto* stop = new QAction(QObject::tr("Stop network sync"), file);
    Vis::set_action_tip(stop, QObject::tr("Disconnect from console, but continue to read ArtNet data"));
    file->insertAction(first, start);
    file->insertAction(first, stop);
    QObject::connect(start, &QAction::triggered, window.windowPrivate(), &Vis::VisWindowPrivate::startSync);
    QObject::connect(stop, &QAction::triggered, window.windowPrivate(), &Vis::VisWindowPrivate::stopSync);
    // The window enables them with the connection state, from now on and at once.
    window.windowPrivate()->startSyncAction = start;
    window.windowPrivate()->stopSyncAction = stop;
    window.windowPrivate()->updateConnectionState(settings.connectionState);
    // The paperwork of this program is saved as PDF or CSV; it has no printing.
    reports_in_visualiser = true;
    // The File menu already ends in a separator: Exit comes straight after it.
    if (file->actions().isEmpty() || !file->actions().back()->isSeparator()) file->addSeparator();
    auto* exit = file->addAction(QObject::tr("E&xit"));
    Vis::set_action_tip(exit, QObject::tr("Quit Quillon"));
    // The platform's Quit key; a platform that names none (a bare X server) gets Ctrl+Q.
    exit->setShortcuts(QKeySequence::Quit);
    if (exit->shortcut().isEmpty()) exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    exit->setMenuRole(QAction::QuitRole);
    QObject::connect(exit, &QAction::triggered, &window, &QWidget::close);
}

void quillon_dress_window(VisWindow& window) {
    window.resize(800, 600);
    window.followConnectionState();
    add_quillon_sync_actions(window, *vis_get_settings());
    window.addWebButton(quillon_web_host);
}
