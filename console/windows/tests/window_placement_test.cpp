/*
 * Checks where console windows end up on the panel and the monitors, and who is told when the
 * focus changes. The tests fill window records and the front-first list directly, call one
 * placement or focus function, and then read the records, the widget's parent or the messages
 * noted by a recording window procedure. Panel modes and modules are simulated through subsystem
 * hooks. The last tests inject touches and look at the mouse events a real widget receives, which
 * arrive only once the Qt event queue is processed. Nearly everything touched is global state, so
 * the fixture resets it around each test.
 */
#include "console/windows/window_placement.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "console/windows/boxs.h"
#include "console/windows/panel_layout.h"
#include "console/windows/screen_table.h"
#include "console/windows/soft_button.h"
#include "console/windows/tests/placed_windows_fixture.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

class WindowPlacement : public PlacedWindowsTest {
protected:
    void SetUp() override {
        widget_test_application();
        reset_panel_layout();
        compute_layout_metrics(1024, 768, {});
        // The second screen starts at x 1920 although the first ends at 1024, so the two are not
        // adjacent on this desktop.
        record_screen_areas({QRect(0, 0, 1024, 768), QRect(1920, 0, 1280, 1024)});
        reset_window_placement();
        set_panel_widget(&panel_);
    }
    void TearDown() override {
        // The windows go first, while the panel and the containers they may refer to are still
        // registered.
        clear_placed_windows();
        set_panel_widget(nullptr);
        for (int s = 0; s < screen_table_size; ++s) set_monitor_container(s, nullptr);
        reset_window_manager();
        clear_window_messages();
        reset_window_placement();
        reset_panel_layout();
        record_screen_areas({});
        reset_subsystem_hooks();
        reset_setup_values();
    }
};

struct DropCase {
    int x, y, code;
};

TEST_F(WindowPlacement, PointsOfTheAreaGiveTheirPositionCodes) {
    // Fifths of 500 are 100 wide, quarters of 400 are 100 high.
    const DropCase cases[] = {
        {0, 0, 9},     {499, 399, 16}, {250, 150, 0},  {250, 250, 0},  {250, 50, 1},
        {250, 350, 2}, {150, 150, 3},  {350, 250, 4},  {150, 50, 5},   {350, 50, 6},
        {150, 350, 7}, {350, 350, 8},  {50, 150, 10},  {50, 250, 11},  {50, 350, 12},
        {450, 0, 13},  {450, 150, 14}, {450, 250, 15}, {99, 99, 9},    {100, 100, 3},
    };
    for (const DropCase& c : cases) EXPECT_EQ(position_code_at(c.x, c.y, 500, 400), c.code) << c.x << "," << c.y;
    // An empty area gives a corner code and no crash.
    EXPECT_EQ(position_code_at(0, 0, 0, 0), 16);
}

TEST_F(WindowPlacement, DroppingInTheCentreFillsTheArea) {
    ConsoleWindow& w = open(8, 9);
    clear_window_messages();
    // Setting the id by hand stands for a drag in progress; the drop reads it and resets it to 0.
    dragged_window_id = 8;
    // Area: x from 20 + 85, y from 0 + 50, 850 by 613; centre fifth, second quarter.
    EXPECT_TRUE(drop_dragged_window_at(105 + 425, 50 + 200));
    EXPECT_EQ(w.position, 0);
    EXPECT_EQ(dragged_window_id, 0);
    EXPECT_NE(window_dirty_flags[8 - 1], 0);

    dragged_window_id = 8;
    // 400 lies in the third quarter, which also gives code 0. The result is false because nothing
    // changes, but the drag is over all the same.
    EXPECT_FALSE(drop_dragged_window_at(105 + 425, 50 + 400));  // same code again
    EXPECT_EQ(dragged_window_id, 0);
    EXPECT_FALSE(drop_dragged_window_at(0, 0));                 // nothing dragged
}

TEST_F(WindowPlacement, DroppingPastTheFirstScreenMovesTheWindowToScreenOne) {
    ConsoleWindow& w = open(8, 0);
    dragged_window_id = 8;
    // x 2000 is 80 pixels into the second screen. A fifth of its 1280 is 256, so the point lies in
    // the leftmost column, and y 10 is in the top row.
    EXPECT_TRUE(drop_dragged_window_at(2000, 10));
    EXPECT_EQ(w.screen, 1);
    EXPECT_EQ(w.position, 9);  // the top-left of screen 1
    EXPECT_TRUE(w.state & window_off_main_screen);
}

TEST_F(WindowPlacement, WidgetMovesBetweenPanelMonitorAndTopLevel) {
    EXPECT_EQ(place_window_widget(8, false, 0), 0);  // no widget yet
    QWidget* widget = give_widget(8);
    ConsoleWindow& w = open(8, 0);

    // Monitor 1 is asked for but has no container yet, so the widget becomes a top-level window
    // and loses its title band.
    EXPECT_EQ(place_window_widget(8, true, 1), window_placement_floating);  // no monitor window
    EXPECT_TRUE(widget->isWindow());
    EXPECT_EQ(w.band_height, 0);

    QWidget container;
    set_monitor_container(1, &container);
    // The same call succeeds now that a container is registered, and the band is back at 22.
    EXPECT_EQ(place_window_widget(8, true, 1), window_placement_monitor);
    EXPECT_EQ(widget->parentWidget(), &container);
    EXPECT_FALSE(widget->isWindow());
    EXPECT_EQ(w.band_height, 22);
    EXPECT_EQ(window_screen_memory[8], 1);

    // The move back matters for ownership too: the container is a local object, and Qt would
    // delete a child still inside it.
    EXPECT_EQ(place_window_widget(8, false, 0), window_placement_panel);
    EXPECT_EQ(widget->parentWidget(), &panel_);
    EXPECT_EQ(window_placement_state[8], window_placement_panel);
    EXPECT_EQ(window_screen_memory[8], 0);
}

TEST_F(WindowPlacement, WithoutAPanelAWindowKeepsItsParent) {
    QWidget* widget = give_widget(8);
    open(8, 0);
    set_panel_widget(nullptr);
    // The result still says panel although there is none to move to. The widget must stay where it
    // was and not turn into a top-level window.
    EXPECT_EQ(place_window_widget(8, false, 0), window_placement_panel);
    EXPECT_EQ(widget->parentWidget(), &panel_);
    EXPECT_FALSE(widget->isWindow());
}

TEST_F(WindowPlacement, CollapsedWindowsShowOnlyTheirTitleBar) {
    QWidget* widget = give_widget(8);
    open(8, 0);
    compute_window_geometry(8, false);
    // A size that differs from the computed one tells the two steps apart: collapsing keeps the
    // present width of 300, while expanding goes back to the computed 850 by 613 and not to 300 by
    // 200.
    widget->setFixedSize(300, 200);
    collapse_windows(1);
    EXPECT_EQ(widget->size(), QSize(300, 22));
    collapse_windows(0);
    EXPECT_EQ(widget->size(), QSize(850, 613));
}

std::vector<std::pair<int, int>> procedure_calls;
// Only the window id and the message are kept, in the order of the calls, so a test can check who
// was told and who came first.
int record_procedure(int id, int message, uint16_t, int) {
    procedure_calls.push_back({id, message});
    return 0;
}

// A window with a box of its own, placed and shown, whose procedure records what it is sent.
ConsoleWindow& boxed_window(QWidget& panel, std::vector<std::unique_ptr<QWidget>>& widgets, int id, int screen) {
    // The vector owns the box, and the window table gets a plain pointer to it.
    widgets.push_back(std::make_unique<Boxs>(&panel, id));
    set_window_widget(id, widgets.back().get());
    ConsoleWindow& w = console_window_table[id];
    w.id = uint16_t(id);
    // The record is written directly and not through an opening call, so the window is not in the
    // list yet. The caller has to push it there.
    w.state = window_shown | window_placed;
    w.screen = uint16_t(screen);
    w.callbacks.windowProc = &record_procedure;
    return w;
}

int panel_mode_17(const HookArgs&) { return 17; }
// Answers yes for module 16 only, so a question about any other module gets a no.
int wide_module_present(const HookArgs& a) { return a.a == 16; }

TEST_F(WindowPlacement, FocusGoesToTheCurrentWindow) {
    boxed_window(panel_, widgets_, 8, 0);
    boxed_window(panel_, widgets_, 9, 0);
    // Each push goes to the front, so pushing 9 and then 8 makes 8 the current window.
    window_list_push_front(9);
    window_list_push_front(8);
    procedure_calls.clear();
    refresh_window_focus();
    EXPECT_EQ(procedure_calls, (std::vector<std::pair<int, int>>{{8, 7}}));

    // With this option on, the same refresh tells no window at all.
    set_setup_value(31, 1);  // "Encoder mode"
    procedure_calls.clear();
    refresh_window_focus();
    EXPECT_TRUE(procedure_calls.empty());
}

TEST_F(WindowPlacement, HalvardFocusAlsoReachesThePanelsWindowWhenTheCurrentIsFurtherOut) {
    set_subsystem_hook(SubsystemHook::panel_mode, &panel_mode_17);
    boxed_window(panel_, widgets_, 8, 2);
    boxed_window(panel_, widgets_, 9, 3);
    boxed_window(panel_, widgets_, 10, 1).state = window_placed;  // not shown
    boxed_window(panel_, widgets_, 11, 1);
    // Pushed from last to first, so the list reads 8, 9, 10, 11.
    for (int id : {11, 10, 9, 8}) window_list_push_front(id);
    procedure_calls.clear();
    refresh_window_focus();
    // Window 8 is current but on screen 2. The search for the panel's window passes 9 on screen 3
    // and 10, which is not shown, and finds 11 on screen 1. It is told before the current window.
    EXPECT_EQ(procedure_calls, (std::vector<std::pair<int, int>>{{11, 7}, {8, 7}}));
}

TEST_F(WindowPlacement, WithTheWidePanelModuleEveryShownWindowRepaintsItsTitle) {
    set_subsystem_hook(SubsystemHook::panel_module_detected, &wide_module_present);
    ConsoleWindow& current = boxed_window(panel_, widgets_, 8, 0);
    ConsoleWindow& other = boxed_window(panel_, widgets_, 9, 0);
    window_list_push_front(9);
    window_list_push_front(8);
    procedure_calls.clear();
    refresh_window_focus();
    // Both titles are marked for repainting, but the focus message still goes to the current
    // window alone.
    EXPECT_TRUE(current.flags & window_flag_title);
    EXPECT_TRUE(other.flags & window_flag_title);
    EXPECT_EQ(procedure_calls, (std::vector<std::pair<int, int>>{{8, 7}}));
}

// The framework refreshes the focus display itself: when a window is raised and when the current
// window moves to another screen (with the wide module every shown window redraws its title).
TEST_F(WindowPlacement, RaisingAndMovingTheCurrentWindowRefreshTheFocusDisplay) {
    const struct {
        const char* trigger;
        void (*run)();
    } cases[] = {
        {"raise", [] { raise_window(9); }},
        {"move to screen 1", [] { set_window_screen(8, 1); }},
    };
    for (const auto& c : cases) {
        set_subsystem_hook(SubsystemHook::panel_module_detected, &wide_module_present);
        ConsoleWindow& current = boxed_window(panel_, widgets_, 8, 0);
        ConsoleWindow& other = boxed_window(panel_, widgets_, 9, 0);
        window_list_push_front(9);
        window_list_push_front(8);
        // Cleared just before the trigger, so that a title flag found afterwards must come from
        // it.
        current.flags &= ~window_flag_title;
        other.flags &= ~window_flag_title;
        c.run();
        EXPECT_TRUE(current.flags & window_flag_title) << c.trigger;
        EXPECT_TRUE(other.flags & window_flag_title) << c.trigger;
        // The next round builds the same two windows again and needs an empty list to start from.
        clear_placed_windows();
        reset_window_manager();
    }
}

// A bank on a monitor (a wing's encoders 700, the Halvard top strip 220) serves that monitor's front
// window: it hears the focus as well, and when it is the current window the panel's front one does.
TEST_F(WindowPlacement, FocusAlsoReachesTheFrontWindowOfTheMonitorABankShowsOn) {
    struct Case {
        bool halvard;
        int bank, current;
        std::vector<std::pair<int, int>> expected;
    };
    // The current window is told last. When it is 8 on the panel, the monitor's front window 9
    // comes before it. When it is 9, the panel's front window 8 takes that place with bank 700,
    // while with bank 220 window 9 is told alone.
    const Case cases[] = {
        {false, 700, 8, {{9, 7}, {8, 7}}},
        {false, 700, 9, {{8, 7}, {9, 7}}},
        {true, 220, 8, {{9, 7}, {8, 7}}},
        {true, 220, 9, {{9, 7}}},
    };
    for (const Case& c : cases) {
        // The rounds use different hooks, so the one from the round before has to go first.
        reset_subsystem_hooks();
        if (c.halvard)
            set_subsystem_hook(SubsystemHook::panel_mode, &panel_mode_17);
        else
            set_subsystem_hook(SubsystemHook::panel_module_detected, &wide_module_present);
        boxed_window(panel_, widgets_, 8, 0);
        boxed_window(panel_, widgets_, 9, 1).state |= window_off_main_screen;
        const int monitor = monitor_for_screen(1);
        // 0 stands for the panel in the searches below, so a real monitor needs a number above it.
        ASSERT_GT(monitor, 0);
        widgets_.push_back(std::make_unique<SoftButton>(&panel_, c.bank, soft_button_kind_encoder));
        auto* bank = static_cast<SoftButton*>(widgets_.back().get());
        bank->setMonitor(monitor);
        set_window_widget(c.bank, bank);
        // The other window is pushed first and the current one after it, which leaves the current
        // one in front.
        window_list_push_front(c.current == 8 ? 9 : 8);
        window_list_push_front(c.current);
        EXPECT_EQ(find_window_on_screen(monitor, true), 9);
        EXPECT_EQ(find_window_on_screen(0, false), 8);
        // 8 is used here as a screen number that no window is on, so the search returns 0.
        EXPECT_EQ(find_window_on_screen(8, false), 0);
        procedure_calls.clear();
        refresh_window_focus();
        EXPECT_EQ(procedure_calls, c.expected) << c.bank << " current " << c.current;
        clear_placed_windows();
        reset_window_manager();
    }
}

// Records the mouse events a widget receives.
class TouchTarget : public QWidget {
public:
    struct Seen {
        QEvent::Type type;
        // In Qt, button is the one that caused the event and buttons are those held after it. A
        // release therefore shows the left button in the first and none in the second.
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        QPoint local;
    };
    std::vector<Seen> seen;

protected:
    void mousePressEvent(QMouseEvent* e) override { note(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { note(e); }
    void mouseMoveEvent(QMouseEvent* e) override { note(e); }

private:
    void note(QMouseEvent* e) { seen.push_back({e->type(), e->button(), e->buttons(), e->pos()}); }
};

TEST_F(WindowPlacement, TouchPressesOnceMovesHeldAndReleasesOnce) {
    TouchTarget target;
    target.setGeometry(100, 100, 200, 100);
    // Without tracking, Qt delivers moves only while a button is held, and the first move of a
    // touch would never arrive.
    target.setMouseTracking(true);
    target.show();
    QApplication::processEvents();
    if (QApplication::widgetAt(QPoint(150, 150)) != &target) GTEST_SKIP() << "the platform does not find top-level widgets by point";

    // Three calls give four events: the first gives a move and a press, the second a move with the
    // button held, the third a release without another move.
    inject_pointer(150, 150, 1);
    inject_pointer(160, 150, 1);
    EXPECT_TRUE(target.seen.empty());  // posted, not delivered at once
    inject_pointer(160, 150, 0);
    QApplication::processEvents();

    // A touch coming down first moves the pointer there with nothing held, then presses.
    ASSERT_EQ(target.seen.size(), 4u);
    EXPECT_EQ(target.seen[0].type, QEvent::MouseMove);
    EXPECT_EQ(target.seen[0].buttons, Qt::NoButton);
    // The widget starts at (100, 100), so the desktop point (150, 150) is (50, 50) inside it.
    EXPECT_EQ(target.seen[0].local, QPoint(50, 50));
    EXPECT_EQ(target.seen[1].type, QEvent::MouseButtonPress);
    EXPECT_EQ(target.seen[1].button, Qt::LeftButton);
    EXPECT_EQ(target.seen[2].type, QEvent::MouseMove);
    EXPECT_EQ(target.seen[2].buttons, Qt::LeftButton);
    EXPECT_EQ(target.seen[2].local, QPoint(60, 50));
    EXPECT_EQ(target.seen[3].type, QEvent::MouseButtonRelease);
    EXPECT_EQ(target.seen[3].button, Qt::LeftButton);
    EXPECT_EQ(target.seen[3].buttons, Qt::NoButton);
}

// A touch monitor's point is on its own screen: the pointer lands at that screen's place on the
// desktop, and a monitor without a fitted screen gets nothing.
TEST_F(WindowPlacement, AMonitorTouchLandsAtItsScreensPlaceOnTheDesktop) {
    TouchTarget target;
    target.setGeometry(100, 100, 200, 100);
    target.setMouseTracking(true);
    target.show();
    QApplication::processEvents();
    if (QApplication::widgetAt(QPoint(150, 150)) != &target) GTEST_SKIP() << "the platform does not find top-level widgets by point";

    const ScreenEntry kept = screen_table[2];
    // The screen lies at (90, 80) on the desktop, so its point (30, 40) becomes (120, 120), which
    // is (20, 20) in the target.
    screen_table[2] = ScreenEntry{90, 80, 400, 300, monitor_fitted};
    EXPECT_EQ(inject_monitor_touch(2, 30, 40, 1), 1);
    EXPECT_EQ(inject_monitor_touch(2, 30, 40, 0), 1);
    screen_table[2].flags = 0;
    EXPECT_EQ(inject_monitor_touch(2, 30, 40, 1), 0);
    // The entry is restored before the assertions, because a failed ASSERT leaves the test at once
    // and would skip it.
    screen_table[2] = kept;
    QApplication::processEvents();

    // A move, a press and a release from the two accepted calls; the refused touch must not add a
    // fourth event.
    ASSERT_EQ(target.seen.size(), 3u);
    EXPECT_EQ(target.seen[1].type, QEvent::MouseButtonPress);
    EXPECT_EQ(target.seen[1].local, QPoint(20, 20));
    EXPECT_EQ(target.seen[2].type, QEvent::MouseButtonRelease);
}

}  // namespace
