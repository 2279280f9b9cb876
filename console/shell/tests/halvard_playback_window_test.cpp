// The Halvard playback screen: its layout at the designed size with and without the panel band,
// the menu-bar height moving its top, and the main window opening it for panel modes 17 and 18
// and removing it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "console/shell/halvard_playback_window.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_items.h"
#include "console/shell/panel_modes.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/crossfade_status_button.h"
#include "console/windows/panel_layout.h"
#include "console/windows/status_button.h"
#include "console/windows/window_widgets.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_state.h"

#include <QMouseEvent>
#include <QCoreApplication>

// Pure arithmetic, so no window or application is needed. The rectangles built from two QPoints
// include both corners: 0 to 107 is a button 108 pixels wide, and 950 to 1079 is 130 pixels high.
TEST(HalvardPlaybackGeometry, TheDesignedScreenWithAndWithoutThePanelBand) {
    // The buttons start at 1080 - 190 = 890, and the strip lies directly under a menu bar of 20.
    const HalvardPlaybackGeometry g = halvard_playback_geometry(1920, 1080, 20, 60, 190, false);
    EXPECT_EQ(g.strip, QRect(0, 20, 1920, 60));
    // Columns follow each other every 108 pixels, with 20 more after the fifth and the tenth: 432
    // + 108 + 20 = 560 and 992 + 108 + 20 = 1120. The last one ends at 1552 + 107 = 1659, just
    // before the page buttons at 1660.
    const int starts[15] = {0, 108, 216, 324, 432, 560, 668, 776, 884, 992, 1120, 1228, 1336, 1444, 1552};
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(g.top_buttons[i], QRect(QPoint(starts[i], 890), QPoint(starts[i] + 107, 949))) << i;
        EXPECT_EQ(g.bottom_buttons[i], QRect(QPoint(starts[i], 950), QPoint(starts[i] + 107, 1079))) << i;
    }
    EXPECT_EQ(g.button_page, QRect(QPoint(1660, 890), QPoint(1719, 949)));
    EXPECT_EQ(g.fader_page, QRect(QPoint(1660, 950), QPoint(1719, 1079)));
    EXPECT_EQ(g.status, QRect(QPoint(1720, 890), QPoint(1917, 1079)));
    // The container begins on the strip's last pixel row, 20 + 60 - 1 = 79, and ends one row above
    // the buttons.
    EXPECT_EQ(g.container, QRect(QPoint(0, 79), QPoint(1919, 889)));

    // The band takes 260 rows out of the container and moves the top buttons up by as much: 890 -
    // 260 = 630, so the container ends at 629.
    const HalvardPlaybackGeometry band = halvard_playback_geometry(1920, 1080, 20, 60, 190, true);
    EXPECT_EQ(band.top_buttons[0].top(), 630);
    EXPECT_EQ(band.container.bottom(), 629);
    // With no menu-bar height the container's top moves up by the same 20 pixels, from 79 to 59.
    EXPECT_EQ(halvard_playback_geometry(1920, 1080, 0, 60, 190, false).container.top(), 59);
}

TEST(HalvardPlaybackWindow, TheMainWindowOpensItForModes17And18Only) {
    shell_test_application();
    reset_core_startup_state();
    // Panel mode and layout are global and outlive a window, so each test that opens one resets
    // them before it starts and again when it ends.
    reset_panel();
    reset_panel_layout();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
    EXPECT_EQ(window->halvardPlaybackWindow(), nullptr);
    set_panel_mode(16);
    EXPECT_EQ(window->halvardPlaybackWindow(), nullptr);
    set_panel_mode(18);
    ASSERT_NE(window->halvardPlaybackWindow(), nullptr);
    EXPECT_EQ(window->halvardPlaybackWindow()->windowTitle(), "Corvane - Halvard Playback Screen");
    EXPECT_NE(window->monitorContentSize(1), 0u);   // it serves monitor 1
    // A changed menu-bar height moves the strip at once.
    window->halvardPlaybackWindow()->setMainWindowMenubarHeight(33);
    // No events are processed between the call and this check, so the strip has to be moved within
    // the setter itself.
    EXPECT_EQ(window->halvardPlaybackWindow()->strip()->y(), 33);
    set_panel_mode(12);
    EXPECT_EQ(window->halvardPlaybackWindow(), nullptr);
    window.reset();
    reset_panel();
    reset_panel_layout();
}

TEST(HalvardPlaybackWindow, ItTakesOverTheCrossfadeDisplayAndLeavesTheStatusLineOnTheMainWindow) {
    shell_test_application();
    reset_core_startup_state();
    reset_panel();
    reset_panel_layout();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    // The callback fills the main window's panel with both displays, which the other tests leave
    // out by passing nullptr. The panel is their parent.
    auto window = std::make_unique<CvMainWindow>(1, argv, [](QWidget* panel) {
        new StatusButton(panel);
        new StatusButton3(panel);
    }, nullptr);
    // The pointer is kept so that the later checks can tell the very same widget from another one
    // registered under the same id.
    QWidget* status_line = window_widget(status_button_id);
    ASSERT_NE(status_line, nullptr);
    set_panel_mode(17);
    ASSERT_NE(window->halvardPlaybackWindow(), nullptr);
    QWidget* crossfade = window_widget(crossfade_status_button_id);
    ASSERT_NE(crossfade, nullptr);
    EXPECT_NE(dynamic_cast<StatusButton3*>(crossfade), nullptr);
    // The parent shows where the id now leads: to a display on the playback window, not to the one
    // the callback put on the main window's panel.
    EXPECT_EQ(crossfade->parentWidget(), window->halvardPlaybackWindow());
    EXPECT_EQ(window_widget(status_button_id), status_line);
    set_panel_mode(12);
    EXPECT_EQ(window->halvardPlaybackWindow(), nullptr);
    EXPECT_EQ(window_widget(status_button_id), status_line) << "the status line still takes its refreshes";
    window.reset();
    reset_panel();
    reset_panel_layout();
}

TEST(HalvardPlaybackWindow, AClickOnThePlaybackScreenCountsAsTheOperatorsActivity) {
    shell_test_application();
    reset_core_startup_state();
    reset_panel();
    reset_panel_layout();
    // Static, so that the lambda below can read it without a capture and the test can move the
    // clock by assignment.
    static uint32_t tick = 0;
    set_engine_tick_source([] { return tick; }, nullptr);
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
    set_panel_mode(17);
    ASSERT_NE(window->halvardPlaybackWindow(), nullptr);
    // Set only after the screen is open, so that 5000 in the activity tick can come from nothing
    // but the click.
    tick = 5000;
    input_state.last_activity_tick = 0;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the result can be checked at once and the event may
    // live on the stack.
    QCoreApplication::sendEvent(window->halvardPlaybackWindow(), &press);
    EXPECT_EQ(input_state.last_activity_tick, 5000u);
    set_panel_mode(12);
    window.reset();
    // The window is gone by now; the tick source goes back to none so that later tests do not read
    // this test's clock.
    set_engine_tick_source(nullptr, nullptr);
    reset_panel();
    reset_panel_layout();
}

// In mode 18 the wing follows the playback screen: every wing control fits the window's width and
// the band kept free above the playback buttons, whatever size the operator gives the window.
TEST(HalvardPlaybackWindow, TheModeEighteenWingFitsTheBandOfThePlaybackScreensSize) {
    shell_test_application();
    reset_core_startup_state();
    reset_panel();
    reset_panel_layout();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
    set_panel_mode(18);
    HalvardPlaybackWindow* playback = window->halvardPlaybackWindow();
    ASSERT_NE(playback, nullptr);
    // One window goes through all the sizes in turn, smaller and then larger, so the wing has to
    // be laid out anew each time and not just once at opening.
    const struct {
        int width, height;
    } sizes[] = {{1920, 1080}, {1280, 800}, {1024, 768}, {2560, 1440}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        playback->resize(s.width, s.height);
        QCoreApplication::processEvents();
        // The limits below are worked out from the requested size, so they mean something only if
        // the window really took it.
        ASSERT_EQ(playback->size(), QSize(s.width, s.height));
        // The band is the 260 rows above the lower row. With a lower row of 190, a height of 1080
        // gives 630, as in the geometry test, and a height of 768 gives 318.
        const int band_top = s.height - panel_metrics.lower_row_height - 260;
        int wing_items = 0, rightmost = 0;
        for (int i = 0; i < panel_item_table.count; ++i) {
            const PanelItem& it = panel_item_table.items[i];
            // The table also holds items that are not on the playback window; the style bit picks
            // out those that are.
            if (!(it.style & panel_style_playback_window)) continue;
            ++wing_items;
            rightmost = std::max(rightmost, it.x + it.width);
            EXPECT_GE(it.y, band_top) << it.kind << " " << it.number;
            EXPECT_LE(it.y + it.height, band_top + 260) << it.kind << " " << it.number;
            // What the operator clicks on the playback screen is that control.
            EXPECT_EQ(find_panel_item(it.x + it.width / 2, it.y + it.height / 2, 1), &it) << it.kind << " " << it.number;
        }
        // 90 + 2 + 5 = 97 items. The count also keeps the loop from passing with no item checked.
        EXPECT_EQ(wing_items, 15 * 6 + 2 + 5);   // fifteen columns, two faders, five crossfade keys
        EXPECT_LE(rightmost, s.width);
        // Together with the limit above, this holds the right edge to the last tenth of the width:
        // at 1920 it must lie beyond 1728 and at most at 1920. A wing that kept a small fixed
        // width would fail in the larger windows.
        EXPECT_GT(rightmost, s.width * 9 / 10) << "the wing spreads over the window";
    }
    // Leaving mode 18 closes the playback screen, so the pointer taken above must not be used from
    // here on.
    set_panel_mode(12);
    window.reset();
    reset_panel();
    reset_panel_layout();
}
