#include "apps/quillon-vis/quillon_sync_menu.h"

#include "apps/quillon-vis/quillon_wiring.h"
#include "core/net/comms_links.h"
#include "core/net/console_follow.h"
#include "vis/settings.h"
#include "vis/window/vis_window.h"
#include "vis/zovr_receiver.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr int32_t show_from_file = 4;

}  // namespace

bool quillon_sync_off() { return vis_sync_stopped; }

void quillon_start_sync(VisWindow& window) {
    const Vis::WinMode mode = window.mode();
    if (mode >= Vis::WinModeQuad && mode <= Vis::WinModeQuadMC) window.setMode(Vis::WinMode3D);
    set_vis_mc(0, 0, quillon_pass_count());
    vis_sync_stopped = false;
    reopen_comms_links();
}

// The DMX inputs stay open: the view goes on showing what arrives.
void quillon_stop_sync() {
    vis_sync_stopped = true;
    close_comms_links();
}

void add_quillon_sync_actions(VisWindow& window, Vis::Settings& settings) {
    QMenu* file = window.fileMenu();
    QAction* first = file->actions().isEmpty() ? nullptr : file->actions().front();
    auto* start = new QAction(QObject::tr("Start network sync"), file);
    start->setStatusTip(QObject::tr("Start synchronisation with console"));
    auto* stop = new QAction(QObject::tr("Stop network sync"), file);
    stop->setStatusTip(QObject::tr("Disconnect from console, but continue to read ArtNet data"));
    file->insertAction(first, start);
    file->insertAction(first, stop);
    QObject::connect(start, &QAction::triggered, &window, [&window] { quillon_start_sync(window); });
    QObject::connect(stop, &QAction::triggered, &window, [] { quillon_stop_sync(); });
    const auto enable = [start, stop](int32_t state) {
        start->setEnabled(state == show_from_file);
        stop->setEnabled(state != show_from_file);
    };
    QObject::connect(&settings, &Vis::Settings::connectionStateChanged, start, [enable](int32_t state, const QString&) { enable(state); });
    enable(settings.connectionState);
}
