// The File menu's sync actions: stopping leads to the show-from-file state, whose title names the
// show; starting again leaves the multi-console layouts and mode, and only one of the two is
// offered at a time.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "apps/quillon-vis/quillon_connection.h"
#include "apps/quillon-vis/quillon_sync_menu.h"
#include "apps/quillon-vis/quillon_wiring.h"
#include "core/files/show_save.h"
#include "core/net/comms_links.h"
#include "core/net/console_follow.h"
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
    ASSERT_GE(window->fileMenu()->actions().size(), 3);
    EXPECT_EQ(window->fileMenu()->actions()[0], file_action(*window, "&Load Show"));
    EXPECT_EQ(window->fileMenu()->actions()[1], start);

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

// A show loaded from a file ends the following of a console and the multi-console mode, and the
// title names the file; a file that is no show changes nothing.
TEST(QuillonLoadShow, AShowFromAFileStopsTheSyncAndTheTitleNamesIt) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_load_show_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString show = folder.path() + "/gala.shw", junk = folder.path() + "/notes.shw";
    ASSERT_EQ(save_show_file(show.toUtf8().constData(), 0), 1);
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no show in here\n");
    }
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);
    window->followConnectionState();
    add_quillon_sync_actions(*window, *settings);
    quillon_check_connection_state(*settings, quillon_link_view());
    const std::string searching = "Keldwyn Quillon: Searching for consoles";
    EXPECT_EQ(window->windowTitle().toStdString(), searching);

    EXPECT_FALSE(quillon_load_show(junk, *settings));
    EXPECT_FALSE(vis_sync_stopped);
    EXPECT_EQ(window->windowTitle().toStdString(), searching);

    set_vis_mc(8, 1, 1);
    ASSERT_TRUE(quillon_load_show(show, *settings));
    EXPECT_TRUE(vis_sync_stopped);
    EXPECT_TRUE(comms_closed);
    EXPECT_EQ(mc_universes_per_console(), 0u);
    EXPECT_EQ(window->windowTitle().toStdString(), "Keldwyn Quillon: (" + show.toStdString() + ")");
    delete window;
    settings.reset();
    reset_console_follow();
    reset_comms_links();
}

}  // namespace
