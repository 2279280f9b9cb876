// The connected console's system windows: the start mode opens HELP on its splash, SETUP's file
// manager action opens the FILE MANAGER on the show folder, and board-test mode opens BOARD TEST.
#include "apps/corvane-console/console_wiring.h"
#include "core/input/board_test.h"
#include "core/input/core_startup.h"
#include "core/engine/engine_clock.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/page_changes.h"
#include "core/show/page_table.h"
#include "core/services/data_paths.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "apps/corvane-console/tests/connected_console.h"
#include "console/setup/board_test_window.h"
#include "console/setup/file_manager.h"
#include "console/setup/help_window.h"
#include "console/setup/input_log_playback.h"
#include "console/setup/setup_window.h"
#include "console/windows/boxs.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int opened[] = {help_window_id, FILE_MANAGER_WINDOW, board_test_window_id, setup_window_id};

class SetupWindowsWiring : public ::testing::Test {
protected:
    void SetUp() override {
        // No widget an earlier test left behind: each window is made afresh.
        for (int id : opened) {
            delete window_widget(id);
            set_window_widget(id, nullptr);
        }
        start_connected_console();
        init_window_records();
        clear_window_messages();
        reset_help_state();
        reset_file_manager_state();
    }
    void TearDown() override {
        reset_board_test_state();
        for (int id : opened) {
            delete window_widget(id);
            set_window_widget(id, nullptr);
        }
        reset_help_state();
        reset_file_manager_state();
        init_window_records();
        clear_window_messages();
        reset_subsystem_hooks();
    }
    static void deliver() {
        for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
    }
};

TEST_F(SetupWindowsWiring, TheSplashStartModeOpensHelpOnItsSplash) {
    // A console of its own, started normally, whatever an earlier test left: the splash stays
    // up at the start, before the engine has run (an earlier test's ticks would let a focus
    // message end it).
    console_role = 0;
    start_flags = StartFlags{};
    reset_engine_tick();
    engine::engine_tick = 0;
    set_setup_value(opt_start_mode, 0);
    apply_start_mode();
    deliver();
    EXPECT_TRUE(window_is_shown(help_window_id));
    EXPECT_TRUE(help_state().splash);
}

TEST_F(SetupWindowsWiring, SetupsFileManagerActionOpensTheManagerOnTheShowFolder) {
    run_setup_action(0x4003D, 1, 0);
    deliver();
    ASSERT_TRUE(window_is_shown(FILE_MANAGER_WINDOW));
    EXPECT_EQ(file_manager_state().caller_window, setup_window_id);
    EXPECT_EQ(file_manager_state().mode_flags, chooser_manager_mode);
    const ConsoleWindow* w = console_window(FILE_MANAGER_WINDOW);
    file_manager_title(FILE_MANAGER_WINDOW);
    EXPECT_EQ(std::string(w->title), std::string("FILE MANAGER (hard drive: ") + show_dir_path() + ")");
}

// The debug keys before the window was ever opened: the window made at that opening keeps the
// traffic monitor the keys chose.
TEST_F(SetupWindowsWiring, TheDebugKeysOpenTheBoardTestWindowOnItsDebugView) {
    ASSERT_EQ(window_box(board_test_window_id), nullptr) << "the window is made at this opening";
    open_debug_window();
    deliver();
    ASSERT_TRUE(window_is_shown(board_test_window_id));
    EXPECT_EQ(board_test_state.view, board_view_debug);
}

TEST_F(SetupWindowsWiring, BoardTestModeOpensTheBoardTestWindowOnItsTestView) {
    set_board_test(true);
    deliver();
    ASSERT_TRUE(window_is_shown(board_test_window_id));
    EXPECT_EQ(board_test_state.view, board_view_test);
    EXPECT_STREQ(console_window(board_test_window_id)->type_name, "BOARD TEST : PRESS CTRL + SHIFT to exit");
    // The debug keys turn it to the traffic monitor; entering the mode again turns it back.
    open_debug_window();
    deliver();
    EXPECT_EQ(board_test_state.view, board_view_debug);
    set_board_test(true);
    deliver();
    EXPECT_EQ(board_test_state.view, board_view_test);
    set_board_test(false);
    deliver();
    EXPECT_FALSE(window_is_shown(board_test_window_id));
}

uint32_t replay_tick = 0;

// Page changes as the console's log records them (tick, type 17, group, page): the main
// playbacks' group 0 and a wing's group each come back on their own group, never on the group
// next to it.
TEST_F(SetupWindowsWiring, AReplayedLogChangesThePagesOfTheGroupsItRecorded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/pages.log";
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("00000002,0011,0000,00000003,00000000,\n"
              "00000004,0011,0002,00000004,00000000,\n"
              "00000006,0011,0001,00000004,00000000,\n");
    log.close();
    reset_page_changes();
    for (uint16_t& page : current_pages) page = 1;
    current_pages[1] = 4;
    replay_tick = 0;
    set_engine_tick_source([] { return replay_tick; }, [] { replay_tick = 0; });
    ASSERT_EQ(replay_log_file(path.toUtf8().constData(), 0, 5), 1);
    for (replay_tick = 0; replay_tick < 20 && log_playback_running(); ++replay_tick) run_log_playback();
    set_engine_tick_source(nullptr, nullptr);
    EXPECT_FALSE(log_playback_running());
    EXPECT_EQ(current_pages[0], 3) << "the main playbacks' page change was not replayed";
    EXPECT_EQ(current_pages[2], 4);
    EXPECT_EQ(current_pages[1], 4) << "a wing took another group's page";
    reset_page_changes();
    for (uint16_t& page : current_pages) page = 1;
}

}  // namespace
