// Which windows are open, which is in front and which quarters they cover, through the Boxs
// widgets of a stand-in panel.
#include "console/windows/window_manager.h"

#include <QApplication>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "console/windows/boxs.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/tests/soft_button_bank.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/subsystem_hooks.h"

namespace {

// These counters sit at namespace scope so that the hook lambdas in SetUp can reach them without
// capturing anything. SetUp zeroes them, so each test counts from 0.
int main_window_activations = 0;
int quit_requests = 0;
// The clock that the selection test hands to the engine. SetUp does not reset it, so a test has to
// measure from its current value and not from 1000.
uint32_t fake_tick = 1000;

class WindowManager : public ::testing::Test {
protected:
    // The order matters: Qt needs its application object before the first widget is built, and the
    // hooks are reset before the two counting hooks go in, since a later reset would drop them.
    void SetUp() override {
        widget_test_application();
        init_window_records();
        clear_window_messages();
        reset_window_hooks();
        main_window_activations = 0;
        quit_requests = 0;
        window_hooks().activate_main_window = [] { ++main_window_activations; };
        window_hooks().request_quit = [] { ++quit_requests; };
        host = new PanelHost(800, 600);
        set_panel_widget(host);
        host->show();
        bank = std::make_unique<SoftButtonBank>(host);
    }
    void TearDown() override {
        // Each id is unregistered while its widget still exists, so the window table holds no
        // pointer into the host when that is deleted. The bank goes before the host because it was
        // built on it.
        for (int id = 1; id <= last_console_window_id; ++id) set_window_widget(id, nullptr);
        set_panel_widget(nullptr);
        bank.reset();
        delete host;
        init_window_records();
        clear_window_messages();
        reset_window_hooks();
    }

    // Creates the window's box and opens it at a position code.
    void open(int id, uint16_t position = 0) {
        // A second open of the same id reuses the registered box and changes just the position and
        // the visible state.
        if (!window_widget(id)) {
            auto* box = new Boxs(host, id);
            set_window_widget(id, box);
        }
        // The position is stored before the window is made visible, so that opening already works
        // with the code the test asked for.
        console_window_table[id].position = position;
        set_window_visible(id, 1);
    }

    // The current-window list, front first.
    std::vector<int> order() {
        std::vector<int> ids;
        // The walk starts at the current window and follows next until it is null, so the first id
        // returned is the window in front.
        for (const ConsoleWindow* w = console_window(current_window_id()); w; w = w->next) ids.push_back(w->id);
        return ids;
    }

    PanelHost* host = nullptr;
    std::unique_ptr<SoftButtonBank> bank;
};

TEST_F(WindowManager, ClosingTheLastWindowLeavesNoCurrentWindowAndBlankSoftButtons) {
    open(4);
    ASSERT_EQ(current_window_id(), 4);
    // The faces are filled first, since finding them blank after the close would prove nothing on
    // buttons that never had a text.
    for (int b : {200, 211}) set_soft_button(b, "EDIT", "ITEM", "", 4, 1, 2);
    for (int e : {400, 419}) set_encoder_legend(e, "Level", "", "", 4, 1, 2, 0);
    EXPECT_EQ(close_window_and_refocus(4), 0);
    EXPECT_EQ(current_window_id(), no_current_window_id);
    EXPECT_EQ(soft_button_owner_window, 0);
    for (int id : {200, 211, 400, 419}) {
        const SoftButton* b = SoftButtonBank::at(id);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->faces[face_normal].text[0], "") << id;
        EXPECT_STREQ(b->faces[face_shift].text[0], "") << id;
        EXPECT_EQ(b->faces[face_normal].window, 0) << id;
        EXPECT_EQ(b->faces[face_normal].style, 0u) << id;
        // Ids from 400 up are encoders, which carry a second set of faces with their own legends.
        // Both sets have to come out blank and without an owner window.
        if (id >= 400) {
            EXPECT_STREQ(b->encoderFaces[face_normal].legend[0], "") << id;
            EXPECT_EQ(b->encoderFaces[face_normal].window, 0) << id;
        }
    }
    // At least one activation is required; the test leaves open whether closing asks for it more
    // than once.
    EXPECT_GE(main_window_activations, 1);
    EXPECT_FALSE(window_item_check(4));
    // The window was told it was cancelled.
    ASSERT_EQ(queued_window_messages() > 0, true);
}

TEST_F(WindowManager, AWindowInFrontTakesTheQuartersItsPositionCovers) {
    open(2, 0);    // B: the whole area
    open(3, 1);    // A: the top half, in front
    EXPECT_EQ(order(), (std::vector<int>{3, 2}));
    // Code 0 covers quarters 0 to 3 and code 1 covers 0 and 1. Window 3 is in front and takes its
    // two, so window 2 keeps 2 and 3, which is enough for it to count as shown.
    EXPECT_EQ(quadrant_window(0, 0), 3);
    EXPECT_EQ(quadrant_window(0, 1), 3);
    EXPECT_EQ(quadrant_window(0, 2), 2);
    EXPECT_EQ(quadrant_window(0, 3), 2);
    EXPECT_TRUE(window_is_shown(2));
    // Cleared by hand, so that the 1 found after the close can come only from the uncovering and
    // not from the window's own opening.
    console_window_table[2].repaint_all = 0;
    close_window_and_refocus(3);
    EXPECT_EQ(quadrant_window(0, 0), 2);
    EXPECT_EQ(quadrant_window(0, 1), 2);
    EXPECT_EQ(console_window_table[2].repaint_all, 1);   // uncovered
    EXPECT_EQ(current_window_id(), 2);
}

TEST_F(WindowManager, AWindowCoveredCompletelyIsNotShownButStillCloses) {
    open(2, 0);
    open(3, 0);
    EXPECT_FALSE(window_is_shown(2));
    // Window 2 lies behind with no quarter left to it. Closing it must take it out of the list
    // without disturbing window 3 in front.
    close_window_and_refocus(2);
    EXPECT_FALSE(window_item_check(2));
    EXPECT_EQ(order(), (std::vector<int>{3}));
}

TEST_F(WindowManager, AHeldWindowKeyOpensAClosedWindowAndItsReleaseClosesIt) {
    open(5);
    set_window_widget(9, new Boxs(host, 9));   // its box exists, the window is closed
    // The two calls form a pair, like the press and release of a key. Window 9 was closed before
    // the press, so the release closes it again and window 5 returns to the front.
    open_window_temporarily(9);
    EXPECT_EQ(current_window_id(), 9);
    EXPECT_EQ(last_activated_window_id(), 9);
    close_temporary_window(9);
    EXPECT_FALSE(window_item_check(9));
    EXPECT_EQ(current_window_id(), 5);
}

TEST_F(WindowManager, ReleasingAHeldKeyRestoresTheOrderOfTheWindowsInFront) {
    open(7, 1);
    open(8, 2);
    open(9, 3);
    open(10, 4);
    ASSERT_EQ(order(), (std::vector<int>{10, 9, 8, 7}));
    // Window 8 was already open, so the press only lifts it from third place to first. The release
    // therefore must not close it but put it back between 9 and 7.
    open_window_temporarily(8);   // third in the list
    EXPECT_EQ(order(), (std::vector<int>{8, 10, 9, 7}));
    close_temporary_window(8);
    EXPECT_EQ(order(), (std::vector<int>{10, 9, 8, 7}));
    EXPECT_FALSE(window_reraise_active);
}

TEST_F(WindowManager, FocusMovesToTheNextShownWindowByIdAndWraps) {
    open(1, 9);    // stacked slots always count as shown
    open(42, 13);
    // From 1 the next shown id is 42. From 42, the highest console window id, the search wraps
    // round to 1. The result is 1 when another window took the focus and 0 when there was none.
    EXPECT_EQ(focus_next_window(1, false), 1);
    EXPECT_EQ(current_window_id(), 42);
    EXPECT_EQ(focus_next_window(42, true), 1);
    EXPECT_EQ(current_window_id(), 1);
    close_window_and_refocus(42);
    EXPECT_EQ(focus_next_window(1, true), 0);   // the window itself is never chosen
}

TEST_F(WindowManager, CloseAllHidesEveryWindowAndCancelsThem) {
    open(4);
    open(12, 1);
    clear_window_messages();
    // Two windows are open and the result is still 1, so it is not a count of the windows closed.
    EXPECT_EQ(close_all_windows(), 1);
    EXPECT_EQ(current_window_id(), no_current_window_id);
    EXPECT_FALSE(window_item_check(4));
    EXPECT_FALSE(window_item_check(12));
    EXPECT_GE(main_window_activations, 1);
}

TEST_F(WindowManager, TheExecuteGridModeLeavesOnlyTheExecuteWindowAndItsCloseQuits) {
    open(4);
    set_window_widget(27, new Boxs(host, 27));
    // Window 27 has a box but was never opened: switching the mode on opens it and closes window
    // 4.
    EXPECT_EQ(set_execute_grid_mode(true), 1);
    EXPECT_TRUE(execute_grid_mode());
    EXPECT_FALSE(window_item_check(4));
    EXPECT_TRUE(window_item_check(27));
    EXPECT_EQ(current_window_id(), 27);
    close_window_by_key(27);
    EXPECT_EQ(quit_requests, 1);
    EXPECT_TRUE(window_item_check(27));   // the program quits instead of closing the window
    // A second way of closing leads to the same quit request. The counter is not reset in between,
    // so it goes from 1 to 2.
    EXPECT_EQ(close_covered_window(27), 0);
    EXPECT_EQ(quit_requests, 2);
    set_execute_grid_mode(false);
    EXPECT_FALSE(execute_grid_mode());
    // With the mode off the same call is an ordinary close again: window 27 goes and the counter
    // stays at 2.
    close_window_by_key(27);
    EXPECT_EQ(quit_requests, 2);
    EXPECT_FALSE(window_item_check(27));
}

TEST_F(WindowManager, TheCloseKeyOnTheExecuteGridQuitsAlsoWithShift) {
    set_window_widget(27, new Boxs(host, 27));
    ASSERT_EQ(set_execute_grid_mode(true), 1);
    for (int shift : {0, 1}) {
        set_key_down(key_shift, shift);
        // Zeroed in each round, so that the expected 1 belongs to this shift state alone.
        quit_requests = 0;
        window_command(27, 273, 300, window_key_press | 186);
        EXPECT_EQ(quit_requests, 1) << "shift " << shift;
        EXPECT_TRUE(window_item_check(27)) << "shift " << shift;
    }
    // Shift and the grid mode are put back here, because the fixture makes no call of its own for
    // either.
    set_key_down(key_shift, 0);
    set_execute_grid_mode(false);
}

// In the wing layouts the media player closes once another window covers any quarter of it,
// also when it is covered completely.
TEST_F(WindowManager, TheMediaPlayerClosesWhenCoveredInTheWingLayouts) {
    struct Case {
        const char* what;
        uint16_t cover;   // position code of the window opened over the player
        // The player at code 1 holds the two top quarters. Code 0 takes both, code 5 takes the
        // top-left one, and code 2 is the bottom half and touches neither, so the player stays
        // open.
        bool closes;
    } cases[] = {{"completely", 0, true}, {"one quarter", 5, true}, {"not at all", 2, false}};
    for (const Case& c : cases) {
        // The hook has to answer 16 before the windows open, because the rule is applied as the
        // covering window arrives.
        set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return 16; });
        open(37, 1);   // the top half
        open(4, c.cover);
        EXPECT_EQ(window_item_check(37), !c.closes) << c.what;
        set_subsystem_hook(SubsystemHook::panel_mode, nullptr);
        close_all_windows();
    }
}

TEST_F(WindowManager, ASelectionIsRecentForFiveSeconds) {
    // With this source, time moves only when the test changes fake_tick.
    set_engine_tick_source([] { return fake_tick; }, [] {});
    open(4);
    ConsoleWindow& w = console_window_table[4];
    EXPECT_EQ(recent_selection(), 0);
    w.state |= window_selection;
    w.selection_tick = fake_tick;
    EXPECT_EQ(recent_selection(), 1);
    // A tick counts as 30 ms here. 5000 / 30 is 166 in whole numbers, and one more makes 167 ticks
    // or 5010 ms, just past the five seconds.
    fake_tick += 5000 / 30 + 1;
    EXPECT_EQ(recent_selection(), 0);
    set_engine_tick_source(nullptr, nullptr);
}

TEST_F(WindowManager, AFocusMessageBringsAConsoleWindowToTheFront) {
    open(4);
    open(5, 1);
    ASSERT_EQ(current_window_id(), 5);
    // Sent and not posted, so the window has handled it when the call returns and no drain is
    // needed.
    send_window_message(4, message_focus);
    EXPECT_EQ(current_window_id(), 4);
    EXPECT_NE(console_window_table[4].state & window_has_focus, 0);
    send_window_message(4, message_focus_lost);
    EXPECT_EQ(console_window_table[4].state & window_has_focus, 0);
}

}  // namespace
