/*
 * Checks how a window's position code, its screen and the setup options become pixel sizes in its
 * record, and how `place_window` carries that record over to a widget. Most tests open a record,
 * call a geometry or position function and read the fields back through the reference `open`
 * returned, which stays bound to the live record. The expected numbers follow from the 1024 by 768
 * panel laid out in SetUp, whose window area is 850 by 613 pixels and starts at x 105, y 50.
 * Layout, screens, options, keys and hooks are global, so TearDown resets them.
 */
#include "console/windows/window_geometry.h"

#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "console/windows/panel_layout.h"
#include "console/windows/screen_table.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/tests/placed_windows_fixture.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"

namespace {

class WindowGeometry : public PlacedWindowsTest {
protected:
    void SetUp() override {
        widget_test_application();
        reset_panel_layout();
        compute_layout_metrics(1024, 768, {});
        // One screen is the starting point; a test that needs monitors records a longer list
        // itself.
        record_screen_areas({QRect(0, 0, 1024, 768)});
        reset_window_placement();
    }
    void TearDown() override {
        clear_placed_windows();
        reset_window_manager();
        reset_window_placement();
        reset_panel_layout();
        record_screen_areas({});
        // The cycling test leaves shift held down, which would reverse the cycling in later tests.
        set_key_down(key_shift, 0);
        reset_subsystem_hooks();
        reset_setup_values();
        clear_command_line();
        clear_recent_command_line_messages();
    }
};

struct SplitCase {
    int code;
    WindowRect expected;
};

TEST_F(WindowGeometry, PositionCodesSplitTheArea) {
    // The odd size shows the rounding: 401 / 2 gives 200 and 301 / 2 gives 150, so the second
    // halves start at 10 + 200 = 210 and 20 + 150 = 170, and the last pixel column or row stays
    // uncovered. Code 17, past the last valid one, yields the whole area like code 0.
    const WindowRect area{10, 20, 401, 301};
    const SplitCase cases[] = {
        {0, {10, 20, 401, 301}},  {1, {10, 20, 401, 150}},  {2, {10, 170, 401, 150}},
        {3, {10, 20, 200, 301}},  {4, {210, 20, 200, 301}}, {5, {10, 20, 200, 150}},
        {6, {210, 20, 200, 150}}, {7, {10, 170, 200, 150}}, {8, {210, 170, 200, 150}},
        {17, {10, 20, 401, 301}},
        // Without a record the stack codes take fixed quarters of their half.
        {9, {10, 20, 200, 75}},   {11, {10, 170, 200, 75}}, {14, {210, 95, 200, 75}},
        {16, {210, 245, 200, 75}},
    };
    for (const SplitCase& c : cases) {
        const WindowRect r = split_by_position(nullptr, area, c.code);
        SCOPED_TRACE(c.code);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST_F(WindowGeometry, StackedWindowsShareTheirHalfByTheCodesInUse) {
    // Codes 9, 11 and 12 are in use in the left column of screen 0, so each gets 300 / 3 = 100
    // pixels. Only code 9 is below 11, which puts window 6 at y 100.
    open(3, 9);
    open(4, 12);
    open(5, 10, 1);  // another screen does not count
    ConsoleWindow& w = open(6, 11);
    const WindowRect r = split_by_position(&w, {0, 0, 400, 300}, 11);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 100);  // three codes in use
    EXPECT_EQ(r.y, 100);       // one of them lower

    // Code 13 belongs to the right column, where nothing else is open, so the three windows on the
    // left do not shrink it.
    ConsoleWindow& alone = open(7, 13);
    const WindowRect whole = split_by_position(&alone, {0, 0, 400, 300}, 13);
    EXPECT_EQ(whole.x, 200);
    EXPECT_EQ(whole.y, 0);
    EXPECT_EQ(whole.height, 300);
}

int panel_mode_17_boxes(const HookArgs&) { return 17; }

TEST_F(WindowGeometry, MainScreenWindowFillsItsPartOfTheWindowArea) {
    ConsoleWindow& w = open(8, 4);
    // Code 4 is the right half: 850 / 2 = 425 wide, starting at 105 + 425 = 530.
    compute_window_geometry(8, false);
    // The 1024 by 768 panel: the area starts after the 85-pixel encoders, below the buttons.
    EXPECT_EQ(w.x, 20 + 85 + 425);
    EXPECT_EQ(w.y, 50);
    EXPECT_EQ(w.width, 425);
    EXPECT_EQ(w.height, 613);
    EXPECT_EQ(w.scroll_bar_width, 10);
    // Besides the scroll bar, 5 more pixels come off the width, leaving 410.
    EXPECT_EQ(w.client_width, 425 - 10 - 5);
    EXPECT_EQ(w.widget_width, 425);
    EXPECT_EQ(w.box_columns, 5);  // halved for a half-width code
    EXPECT_EQ(w.repaint_all, 1);

    set_setup_value(159, 12);  // "Screen 1 fixed number of boxs"
    // Changing the position recomputes the geometry by itself, so the option shows without another
    // call. Code 0 has the full width, so the 12 columns are not halved.
    set_window_position(8, 0);
    EXPECT_EQ(w.box_columns, 12);
    EXPECT_EQ(w.previous_position, 4);
    w.nominal_columns = 8;  // not the standard count: the option leaves it
    compute_window_geometry(8, false);
    EXPECT_EQ(w.box_columns, 8);
}

TEST_F(WindowGeometry, ShowingAnotherConsolesWindowsLeavesTheWidgetSize) {
    struct Case {
        bool remote;
        uint16_t widget_width, widget_height;
    } cases[] = {{false, 425, 613}, {true, 300, 200}};
    for (const Case& c : cases) {
        ConsoleWindow& w = open(8, 4);
        // The sizes start at values the geometry would not produce, so a kept size can be told
        // from a rewritten one.
        w.widget_width = 300;
        w.widget_height = 200;
        if (c.remote) set_subsystem_hook(SubsystemHook::remote_display_active, [](const HookArgs&) { return 1; });
        compute_window_geometry(8, false);
        EXPECT_EQ(w.width, 425) << "remote " << c.remote;
        EXPECT_EQ(w.widget_width, c.widget_width) << "remote " << c.remote;
        EXPECT_EQ(w.widget_height, c.widget_height) << "remote " << c.remote;
        // Removes the hook within the loop, so a case added after the remote one would start as
        // local again.
        set_subsystem_hook(SubsystemHook::remote_display_active, nullptr);
    }
}

TEST_F(WindowGeometry, HalvardWindowsHaveTwentyBoxColumns) {
    set_subsystem_hook(SubsystemHook::panel_mode, &panel_mode_17_boxes);
    ConsoleWindow& w = open(8, 0);
    w.nominal_columns = 8;
    compute_window_geometry(8, false);
    // The layout's 20 columns replace even a nominal count of 8, and the half-width code 3 below
    // halves them to 10.
    EXPECT_EQ(w.box_columns, 20);
    set_window_position(8, 3);
    EXPECT_EQ(w.box_columns, 10);
}

TEST_F(WindowGeometry, UnlaidPanelGivesOnePixelWindows) {
    compute_layout_metrics(1024, 100, {});  // too short: a window area one pixel high
    ConsoleWindow& w = open(8, 0);
    compute_window_geometry(8, false);
    EXPECT_EQ(w.width, 1);
    EXPECT_EQ(w.height, 1);
    EXPECT_EQ(w.client_width, 1);
    EXPECT_EQ(w.client_height, 1);
}

// A window narrower than its scroll bar has no client area rather than a wrapped 16-bit one.
TEST_F(WindowGeometry, WindowNarrowerThanItsScrollBarHasAnEmptyClientArea) {
    // Set directly, because the layout computation is not needed for this: half of 12 is 6 pixels,
    // and 6 - 10 - 5 = -9 would wrap to 65527 in an unsigned 16-bit field.
    panel_metrics.window_area_width = 12;
    panel_metrics.window_area_height = 40;
    ConsoleWindow& w = open(8, 4);
    compute_window_geometry(8, false);
    EXPECT_EQ(w.width, 6);
    EXPECT_EQ(w.client_width, 0);
    EXPECT_LT(w.client_height, 40);
}

TEST_F(WindowGeometry, PositionCodesAboveSixteenAreRefused) {
    ConsoleWindow& w = open(8, 3);
    // Here 17 is refused with 0 and the record keeps its code, whereas `split_by_position` accepts
    // 17 and returns the whole area.
    EXPECT_EQ(set_window_position(8, 17), 0);
    EXPECT_EQ(w.position, 3);
    EXPECT_EQ(set_window_position(99, 1), 0);
}

int panel_mode_17(const HookArgs&) { return 17; }

TEST_F(WindowGeometry, CyclingPositionsWrapsAtEightOrSixteenInTheHalvardLayout) {
    ConsoleWindow& w = open(8, 8);
    cycle_window_position(8);
    EXPECT_EQ(w.position, 0);
    cycle_window_position(8);
    EXPECT_EQ(w.position, 1);

    // With shift held the cycle runs backwards, so stepping down from 0 lands on the highest code:
    // 8 normally, 16 in panel mode 17.
    set_key_down(key_shift, 1);
    w.position = 0;
    cycle_window_position(8);
    EXPECT_EQ(w.position, 8);
    set_subsystem_hook(SubsystemHook::panel_mode, &panel_mode_17);
    w.position = 0;
    cycle_window_position(8);
    EXPECT_EQ(w.position, 16);
}

TEST_F(WindowGeometry, EnlargingAndRestoringKeepsTheCode) {
    ConsoleWindow& w = open(8, 6);
    enlarge_window_temporarily(8);
    // Enlarging really switches the record to code 0, giving the full 850 pixels, so the old code
    // 6 has to be remembered elsewhere for the restore.
    EXPECT_EQ(w.position, 0);
    EXPECT_EQ(w.width, 850);
    restore_window_size(8);
    EXPECT_EQ(w.position, 6);
    EXPECT_EQ(w.width, 425);
}

TEST_F(WindowGeometry, ForcedWindowKeepsTheReservedMonitor) {
    // Window 26 becomes the forced window, and screen 1 is kept for it once that screen exists.
    set_setup_value(opt_force_external_window, 26);
    ConsoleWindow& other = open(14, 0);
    set_window_screen(14, 1);
    EXPECT_EQ(other.screen, 0);  // no screen 2 on a one-screen console

    record_screen_areas({QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024), QRect(2304, 0, 1280, 1024)});
    // Window 14 asks for screen 1 but is moved on to 2, as 1 is reserved.
    set_window_screen(14, 1);
    EXPECT_EQ(other.screen, 2);
    EXPECT_TRUE(other.state & window_off_main_screen);
    EXPECT_TRUE(other.flags & window_flag_external_monitor);

    ConsoleWindow& forced = open(26, 0);
    // The forced window asks for the main screen and still ends up on 1.
    set_window_screen(26, 0);
    EXPECT_EQ(forced.screen, 1);
}

// A window changing screens blanks the soft buttons (the windows load them again) and has the
// windows off the main screen sent again to the console links, not to a visualiser.
TEST_F(WindowGeometry, ScreenChangeBlanksTheLegendsAndResendsExternalWindowsToConsoleLinks) {
    record_screen_areas({QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)});
    ConsoleWindow& moved = open(8, 0);
    ConsoleWindow& outside = open(9, 0, 1);
    outside.state |= window_off_main_screen;
    ConsoleWindow& inside = open(10, 0);
    // Pushing to the front reverses the order, so the list reads 8, 9, 10.
    for (int id : {10, 9, 8}) window_list_push_front(id);
    widgets_.push_back(std::make_unique<SoftButton>(&panel_, 200, soft_button_kind_bank));
    set_window_widget(200, widgets_.back().get());
    set_soft_button(200, "GO", "", "", 0, 0, 0);
    comms_links[0].socket = 7;                       // a console
    comms_links[2].socket = 8;                       // the visualiser
    comms_links[2].link_flags = link_visualiser;
    // Makes sure the legend is there beforehand; otherwise the empty text checked below would
    // prove nothing.
    ASSERT_STREQ(soft_button_widget(200)->faces[face_normal].text[0], "GO");

    set_window_screen(8, 1);
    EXPECT_EQ(moved.screen, 1);
    EXPECT_EQ(moved.resend_mask, 0xFFFF);
    // The mask has one bit per link: bit 0 is the console on link 0. Had the visualiser on link 2
    // been included, the value would be 0x5.
    EXPECT_EQ(outside.resend_mask, 0x1);
    EXPECT_EQ(inside.resend_mask, 0);
    EXPECT_STREQ(soft_button_widget(200)->faces[face_normal].text[0], "");
    // TearDown does not touch the links, so the test clears the ones it filled.
    comms_links[0] = CommsLink{};
    comms_links[2] = CommsLink{};
}

TEST_F(WindowGeometry, CyclingScreensNeedsAMonitor) {
    ConsoleWindow& w = open(8, 0);
    EXPECT_EQ(cycle_window_screen(8), 0);
    EXPECT_EQ(w.screen, 0);
    // An ASSERT, because calling `back()` on an empty list is undefined.
    ASSERT_FALSE(recent_command_line_messages().empty());
    EXPECT_EQ(recent_command_line_messages().back().text,
              "Enable external monitors in Setup, View System, View Monitors");
    EXPECT_TRUE(recent_command_line_messages().back().error);
}

TEST_F(WindowGeometry, TypedScreenNumberChoosesTheScreenAndClearsTheCommandLine) {
    record_screen_areas({QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024), QRect(2304, 0, 800, 600)});
    ConsoleWindow& w = open(8, 0);
    // The typed number counts from one while `screen` counts from zero, so 3 selects screen 2.
    set_command_line_text("3");
    EXPECT_EQ(cycle_window_screen(8), 1);
    EXPECT_EQ(w.screen, 2);
    EXPECT_STREQ(command_line_text, "");
    // Screen geometry on a monitor: its own size, from its corner.
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);

    // With the command line now empty the call steps to the next screen instead of reading a
    // number.
    cycle_window_screen(8);
    EXPECT_EQ(w.screen, 0);  // past the last screen wraps to the main one
    EXPECT_FALSE(w.state & window_off_main_screen);
}

TEST_F(WindowGeometry, PlacementMovesAndSizesTheWidget) {
    set_panel_widget(&panel_);
    QWidget* widget = give_widget(8);
    ConsoleWindow& w = open(8, 2);
    // The geometry must be computed first, since `place_window` takes the rectangle from the
    // record.
    compute_window_geometry(8, false);
    place_window(8);
    EXPECT_EQ(widget->geometry(), QRect(w.x, w.y, w.width, w.height));
    EXPECT_EQ(widget->parentWidget(), &panel_);
    EXPECT_EQ(w.resend_mask, 0xFFFF);

    // A window never shown yet waits at its corner with no size.
    w.state = window_shown;
    // Assigning the whole state drops `window_placed`, which is what marks the window as not yet
    // shown.
    place_window(8);
    EXPECT_EQ(widget->size(), QSize(0, 0));

    // A screen without its monitor window leaves the window off-screen.
    record_screen_areas({QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)});
    w.state = window_shown | window_placed | window_off_main_screen;
    // Screen 1 has a recorded area but no container set for it, so there is no parent to put the
    // widget in.
    w.screen = 1;
    place_window(8);
    EXPECT_EQ(widget->y(), -40);
    EXPECT_EQ(widget->size(), QSize(0, 0));
    // The panel belongs to the fixture and TearDown does not unregister it, so the global pointer
    // is cleared here before the panel is destroyed.
    set_panel_widget(nullptr);
}

TEST_F(WindowGeometry, FrontWindowOfAScreenFollowsTheCurrentWindowList) {
    open(3, 0, 1);
    open(4, 0, 1).flags = window_flag_external_monitor;
    open(5, 0, 0);
    ConsoleWindow& unplaced = open(6, 0, 1);
    unplaced.state = window_shown;
    window_list_push_front(3);
    window_list_push_front(4);
    window_list_push_front(5);
    window_list_push_front(6);
    // From the front the list is 6, 5, 4, 3. Window 6 is not placed, 5 is on another screen and 4
    // carries the external monitor flag, which counts only when the second argument is true, so 3
    // is found.
    EXPECT_EQ(front_window_on_monitor(1, false), 3);
    EXPECT_EQ(front_window_on_monitor(1, true), 4);
    EXPECT_EQ(front_window_on_monitor(0, false), 5);
    EXPECT_EQ(front_window_on_monitor(2, false), 0);
    EXPECT_EQ(front_window_on_monitor(8, false), 0);
    window_list_push_front(3);
    open(7, 0, 1);
    window_list_push_front(7);
    EXPECT_EQ(front_window_on_monitor(1, false), 7);
}

TEST_F(WindowGeometry, MonitorWindowContentSizesWindowsOnItsScreen) {
    record_screen_areas({QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)});
    QWidget container;
    // Smaller than the recorded 1280 by 1024 on purpose: the expected 500 by 700 is the left half
    // of this container, not of the screen.
    container.resize(1000, 700);
    set_monitor_container(1, &container);
    ConsoleWindow& w = open(8, 3, 1);
    w.state |= window_off_main_screen;
    compute_window_geometry(8, true);
    EXPECT_EQ(w.frame_width, 500);
    EXPECT_EQ(w.frame_height, 700);
    EXPECT_EQ(w.client_height, 700 - 22);

    QWidget* widget = give_widget(8);
    w.band_height = 22;
    place_window(8);
    EXPECT_EQ(widget->parentWidget(), &container);
    // The position is relative to the container, so it is 0, 0 although the screen itself starts
    // at x 1024.
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 500, 700));
    widget->setParent(&panel_);  // the container goes first and would take the widget with it
    set_window_widget(8, nullptr);
    // The container is a local object, so its registration must end before it goes out of scope.
    set_monitor_container(1, nullptr);
}

}  // namespace
