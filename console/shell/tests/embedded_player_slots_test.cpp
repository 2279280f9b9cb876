// The main window's media-server slots against a stand-in player: what the operator reads on the
// command line, the started flag and start guard, the menu entries, and the signals the preview
// box follows.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "console/shell/main_window.h"
#include "console/shell/panel_modes.h"
#include "console/shell/tests/shell_test_application.h"
#include "core/files/small_status_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/services/data_paths.h"

namespace {

class StandInPlayer : public QObject {
    Q_OBJECT
signals:
    void shuttingDown();
    void startedUp();
    void startRendering();
    void fullScreenChanged(bool on);
};

struct Fake {
    std::unique_ptr<StandInPlayer> player;
    int made = 0, shown = 0, hidden = 0;
    bool visible = false, set_up = true, waiting = false;
};
Fake fake;

constexpr uint32_t started_flag = 0x2;

struct EmbeddedPlayerSlotsTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<CvMainWindow> window;
    int opened = 0, closed = 0;
    void SetUp() override {
        shell_test_application();
        reset_core_startup_state();
        ASSERT_TRUE(dir.isValid());
        set_data_folder(dir.path());
        fake.player = std::make_unique<StandInPlayer>();
        fake.made = fake.shown = fake.hidden = 0;
        fake.visible = false;
        fake.set_up = true;
        fake.waiting = false;
        EmbeddedPlayerHooks& h = embedded_player_hooks();
        h.instance = [](bool create) -> QObject* {
            if (create) ++fake.made;
            return fake.player.get();
        };
        h.show_window = [](QObject*) {
            ++fake.shown;
            fake.visible = true;
        };
        h.hide_window = [](QObject*) {
            ++fake.hidden;
            fake.visible = false;
        };
        h.is_shown = [](QObject*) { return fake.visible; };
        h.is_set_up = [](QObject*) { return fake.set_up; };
        h.is_waiting = [](QObject*) { return fake.waiting; };
        static char name[] = "corvane-console";
        static char* argv[] = {name, nullptr};
        window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
        QObject::connect(window.get(), &CvMainWindow::MPOpened, [this] { ++opened; });
        QObject::connect(window.get(), &CvMainWindow::MPClosed, [this] { ++closed; });
        small_status_state.media_server_words[0] = 0;
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        window.reset();
        embedded_player_hooks() = EmbeddedPlayerHooks{};
        fake.player.reset();
        small_status_state = SmallStatusState{};
        reset_panel();
        reset_core_startup_state();
        set_data_folder(QString());
    }
    static std::vector<std::string> said() {
        std::vector<std::string> out;
        for (const CommandLineMessage& m : recent_command_line_messages()) out.push_back((m.error ? "error " : "") + m.text);
        clear_recent_command_line_messages();
        return out;
    }
    QAction* entry(const char* text) {
        for (QAction* a : window->menuBar()->actions())
            if (a->menu())
                for (QAction* e : a->menu()->actions())
                    if (e->text() == text) return e;
        return nullptr;
    }
    bool started() const { return (small_status_state.media_server_words[0] & started_flag) != 0; }
};

}  // namespace

TEST_F(EmbeddedPlayerSlotsTest, ShowingTwiceShowsTheSamePlayerAndSaysSoEachTime) {
    window->ShowMP();
    window->ShowMP();
    EXPECT_EQ(fake.made, 1);
    EXPECT_EQ(fake.shown, 2);
    EXPECT_EQ(said(), (std::vector<std::string>{"Starting Stelmar...", "Stelmar started", "Starting Stelmar...", "Stelmar started"}));
    EXPECT_EQ(opened, 3);   // the new player, then each show
    EXPECT_TRUE(window->isMPRunning());
    // The player's report completes the start: the flag set, the guard gone.
    QFile guard(QDir(dir.path()).filePath(".smr_starting"));
    ASSERT_TRUE(guard.open(QIODevice::WriteOnly));
    guard.close();
    emit fake.player->startedUp();
    EXPECT_TRUE(started());
    EXPECT_FALSE(guard.exists());
    EXPECT_TRUE(entry("&View Media Output")->isChecked());
}

TEST_F(EmbeddedPlayerSlotsTest, TheMenuEntryTogglesAndHidingKeepsThePlayerOutsideWingModeOnly) {
    QAction* view = entry("&View Media Output");
    ASSERT_NE(view, nullptr);
    view->trigger();
    EXPECT_TRUE(fake.visible);
    emit fake.player->startedUp();
    ASSERT_TRUE(started());
    view->trigger();
    EXPECT_FALSE(fake.visible);
    EXPECT_FALSE(started());
    EXPECT_FALSE(view->isChecked());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(window->isMPRunning());   // hidden, not gone
    said();
    // In wing mode the player lives in its console window: only that closes.
    window->ShowMP();
    emit fake.player->startedUp();
    panel_state.wing_mode = halvard_wing_mode;
    const int hidden = fake.hidden;
    window->HideMP();
    EXPECT_EQ(fake.hidden, hidden);
    EXPECT_TRUE(started());
    EXPECT_TRUE(view->isChecked());
    EXPECT_EQ(said().back(), "Stelmar stopped");
    EXPECT_EQ(closed, 2);
    // The player shutting down hides it as the menu does.
    panel_state.wing_mode = 0;
    emit fake.player->shuttingDown();
    EXPECT_FALSE(started());
    EXPECT_EQ(closed, 3);
}

// A player still waiting for the basic media download is shown once it has set itself up, and
// only then said to have started; a player that could not set up is no start.
TEST_F(EmbeddedPlayerSlotsTest, AWaitingPlayerIsShownOnceItHasStartedAndAFailedOneIsNoStart) {
    fake.set_up = false;
    fake.waiting = true;
    window->ShowMP();
    EXPECT_EQ(fake.shown, 0);
    EXPECT_EQ(said(), (std::vector<std::string>{"Starting Stelmar..."}));
    fake.set_up = true;
    fake.waiting = false;
    emit fake.player->startedUp();
    EXPECT_EQ(fake.shown, 1);
    EXPECT_EQ(said(), (std::vector<std::string>{"Starting Stelmar...", "Stelmar started"}));
    emit fake.player->startedUp();   // a later start of the same player shows nothing by itself
    EXPECT_EQ(fake.shown, 1);

    window->HideMP();
    said();
    fake.set_up = false;
    window->ShowMP();
    EXPECT_EQ(fake.shown, 1);
    EXPECT_EQ(said(), (std::vector<std::string>{"Starting Stelmar...", "error Could not start Stelmar"}));
}

#include "embedded_player_slots_test.moc"
