// The File menu's sync actions: stopping leads to the show-from-file state, whose title names the
// show; starting again leaves the multi-console layouts and mode, and only one of the two is
// offered at a time.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "apps/quillon-vis/quillon_connection.h"
#include "apps/quillon-vis/quillon_sync_menu.h"
#include "vis/settings.h"
#include "vis/window/vis_window.h"
#include "vis/zovr_receiver.h"

namespace {

QAction* file_action(VisWindow& w, const char* text) {
    for (QAction* a : w.fileMenu()->actions())
        if (a->text() == QLatin1String(text)) return a;
    return nullptr;
}

TEST(QuillonSyncMenu, StopShowsTheShowFromFileAndStartLeavesTheMultiConsoleMode) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_sync_menu_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);
    window->followConnectionState();
    add_quillon_sync_actions(*window, *settings);
    QAction* start = file_action(*window, "Start network sync");
    QAction* stop = file_action(*window, "Stop network sync");
    ASSERT_TRUE(start && stop);
    EXPECT_EQ(window->fileMenu()->actions().front(), start);

    QuillonLinkView v;
    quillon_check_connection_state(*settings, v);
    EXPECT_EQ(window->windowTitle().toStdString(), "Keldwyn Quillon: Searching for consoles");
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());

    stop->trigger();
    ASSERT_TRUE(quillon_sync_off());
    v.sync_off = quillon_sync_off();
    v.show_path = "/shows/gala.cvs";
    quillon_check_connection_state(*settings, v);
    EXPECT_EQ(window->windowTitle().toStdString(), "Keldwyn Quillon: (/shows/gala.cvs)");
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    set_vis_mc(8, 1, 1);
    window->setMode(Vis::WinModeSplitMC);
    start->trigger();
    EXPECT_FALSE(quillon_sync_off());
    EXPECT_EQ(mc_universes_per_console(), 0u);
    EXPECT_EQ(window->mode(), Vis::WinMode3D);
    v.sync_off = quillon_sync_off();
    quillon_check_connection_state(*settings, v);
    EXPECT_EQ(window->windowTitle().toStdString(), "Keldwyn Quillon: Searching for consoles");
    EXPECT_FALSE(start->isEnabled());
    delete window;
    settings.reset();
}

}  // namespace
