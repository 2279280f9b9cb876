/*
 * Checks the geometry and visibility that the panel layout gives to widgets registered by id, at
 * 1024x768 and 1920x1080. A test registers plain QWidgets in the window widget table, sets options
 * or hooks, computes the metrics, runs the layout and compares the resulting rectangles. The order
 * matters, because the layout step works from metrics already computed. The widget table, metrics,
 * hooks and setup values are global, so the fixture clears them after each test.
 */
#include "console/windows/panel_widgets.h"

#include <QPointer>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "console/windows/panel_layout.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_widgets.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

class PanelWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        reset_panel_layout();
        reset_window_placement();
    }
    void TearDown() override {
        // The table holds raw pointers, so its entries are emptied before the widgets they point
        // to are destroyed.
        for (auto& [id, widget] : widgets_) set_window_widget(id, nullptr);
        widgets_.clear();
        reset_panel_layout();
        reset_window_placement();
        reset_subsystem_hooks();
        reset_setup_values();
    }
    // Both ends are included: (200, 211) makes twelve widgets.
    void give_widgets(int first, int last) {
        for (int id = first; id <= last; ++id) {
            widgets_[id] = std::make_unique<QWidget>(&panel_);
            set_window_widget(id, widgets_[id].get());
        }
    }
    // Relative to panel_. An id that was never given throws std::out_of_range.
    QRect at(int id) { return widgets_.at(id)->geometry(); }

    QApplication& application_ = widget_test_application();  // before any widget
    QWidget panel_;
    // Declared after panel_ and so destroyed before it; a panel dying first would delete its
    // children, and these pointers would then delete them again.
    std::map<int, std::unique_ptr<QWidget>> widgets_;
};

TEST_F(PanelWidgets, NormalLayoutPlacesEveryButtonFromTheMetrics) {
    give_widgets(200, 211);
    give_widgets(300, 309);
    give_widgets(400, 407);
    give_widgets(102, 103);
    compute_layout_metrics(1024, 768, {});
    layout_soft_buttons();
    const int X = 20;
    EXPECT_EQ(at(200), QRect(X, 0, 85, 50));
    EXPECT_EQ(at(211), QRect(X + 11 * 85, 0, 85, 50));
    EXPECT_EQ(at(300), QRect(X, 703, 102, 65));
    EXPECT_EQ(at(308), QRect(X + 8 * 102, 703, 102, 65));
    EXPECT_EQ(at(309), QRect(X + 9 * 102, 703, 1020 - 9 * 102, 65));  // the last takes the rest
    EXPECT_EQ(at(400), QRect(X, 50, 85, 163));
    EXPECT_EQ(at(403), QRect(X, 50 + 3 * 163, 85, 163));
    // The right column starts at 20 + 1020 - 85 = 955, directly under button 211.
    EXPECT_EQ(at(404), QRect(X + 1020 - 85, 50, 85, 163));
    EXPECT_EQ(at(103), QRect(X + 87, 664, 421, 36));
    EXPECT_EQ(at(102), QRect(X + 512, 664, 420, 36));
}

TEST_F(PanelWidgets, LayoutButtonStripPushesTheSoftButtonsDown) {
    give_widgets(200, 200);
    give_widgets(500, 501);
    // Set before the metrics, which get no explicit options here and so pick the setting up. The
    // strip's 18 pixels and a gap of 2 move the soft buttons from y 0 to 20.
    set_setup_value(47, 1);
    compute_layout_metrics(1024, 768);
    layout_soft_buttons();
    EXPECT_EQ(at(500), QRect(20, 0, 85, 18));
    EXPECT_EQ(at(501), QRect(105, 0, 85, 18));
    EXPECT_EQ(at(200), QRect(20, 20, 85, 50));
}

TEST_F(PanelWidgets, ExecuteOnlyModeMovesTheLowerRowBelowThePanel) {
    give_widgets(300, 300);
    compute_layout_metrics(1024, 768, {});
    // Set after the metrics, so the move comes from the layout step: y goes from 703 to 768, the
    // first line below the screen.
    execute_only_mode = 1;
    layout_soft_buttons();
    EXPECT_EQ(at(300).y(), 768);
}

int panel_mode_17(const HookArgs&) { return 17; }

TEST_F(PanelWidgets, HalvardLayoutPutsLayoutButtonsLeftAndEncodersRight) {
    give_widgets(500, 511);
    give_widgets(400, 407);
    give_widgets(200, 215);
    give_widgets(110, 110);
    set_subsystem_hook(SubsystemHook::panel_mode, &panel_mode_17);
    compute_layout_metrics(1920, 1080);
    // Has to precede the layout, which takes its x positions from here; the rectangles below count
    // from 0.
    panel_metrics.origin_x = 0;
    layout_soft_buttons();
    // 830 - 2 = 828 = 12 x 69: no spare pixels.
    EXPECT_EQ(at(500), QRect(0, 60, 120, 69));
    EXPECT_EQ(at(511), QRect(0, 60 + 11 * 69, 120, 69));
    // (1080 - 60 - 190 + 70) = 900, 4 x 225.
    EXPECT_EQ(at(400), QRect(1800, 60, 120, 225));
    EXPECT_EQ(at(403), QRect(1800, 60 + 3 * 225, 120, 225));
    EXPECT_EQ(at(215), QRect(15 * 120, 0, 120, 60));
    // Encoder strip: a = 480, w = (1440 - 120) / 5 = 264, below the status row.
    EXPECT_EQ(at(407), QRect(480, 890 + 72, 264, 118));
    EXPECT_EQ(at(404), QRect(480 + 4 * 264, 890 + 72, 264, 118));
    EXPECT_EQ(at(110), QRect(0, 891, 478, 189));
}

TEST_F(PanelWidgets, PanelMode16HidesTheWideHalvardStatusButton) {
    give_widgets(110, 110);
    // A child counts as visible only while its parent is shown, so without this the last check
    // could not pass.
    panel_.show();
    compute_layout_metrics(1920, 1080, {halvard_layout_kind, 16, false});
    EXPECT_FALSE(widgets_.at(110)->isVisible());
    compute_layout_metrics(1920, 1080, {halvard_layout_kind, 17, false});
    EXPECT_TRUE(widgets_.at(110)->isVisible());
}

TEST_F(PanelWidgets, PlacingAnIdWithoutAWidgetDoesNothing) {
    // These three calls pass by returning normally; only the later call, with a widget registered,
    // has a geometry to compare.
    place_widget(250, 1, 2, 3, 4);
    place_widget(-5, 1, 2, 3, 4);
    place_widget(5000, 1, 2, 3, 4);
    give_widgets(250, 250);
    place_widget(250, 10, 20, -3, 40);  // a negative size is no size
    EXPECT_EQ(at(250), QRect(10, 20, 0, 40));
}

TEST_F(PanelWidgets, ShowAllSoftButtonsHidesAndShowsTheBank) {
    give_widgets(200, 201);
    give_widgets(500, 500);
    panel_.show();
    // Showing the panel also showed this child, so it is hidden by hand to tell whether the next
    // calls show it.
    widgets_.at(500)->hide();
    show_all_soft_buttons(0);
    EXPECT_FALSE(widgets_.at(200)->isVisible());
    EXPECT_FALSE(widgets_.at(201)->isVisible());
    show_all_soft_buttons(1);
    EXPECT_TRUE(widgets_.at(200)->isVisible());
    EXPECT_TRUE(widgets_.at(201)->isVisible());
    EXPECT_FALSE(widgets_.at(500)->isVisible());  // layout buttons only with their option
    set_setup_value(47, 1);
    show_all_soft_buttons(1);
    EXPECT_TRUE(widgets_.at(500)->isVisible());
}

TEST_F(PanelWidgets, LayoutButtonRowFollowsItsOptionOnlyWhenItChanges) {
    give_widgets(500, 500);
    give_widgets(200, 200);
    panel_.show();
    compute_layout_metrics(1024, 768);
    // A nonzero argument applies the setting even if it has not changed; 0 acts only on a change.
    update_layout_button_row(1);
    EXPECT_FALSE(widgets_.at(500)->isVisible());
    EXPECT_EQ(panel_metrics.window_top, 50);

    set_setup_value(47, 1);
    update_layout_button_row(0);
    EXPECT_TRUE(widgets_.at(500)->isVisible());
    EXPECT_EQ(panel_metrics.window_top, 70);
    EXPECT_EQ(at(200).y(), 20);

    // The 1 is a marker that a recomputation would overwrite with 70, as the forced call below
    // does.
    panel_metrics.window_top = 1;  // unchanged setting: nothing is recomputed
    update_layout_button_row(0);
    EXPECT_EQ(panel_metrics.window_top, 1);
    update_layout_button_row(1);
    EXPECT_EQ(panel_metrics.window_top, 70);
}

TEST_F(PanelWidgets, DestroyingTheButtonsLeavesTheStatusRow) {
    give_widgets(200, 200);
    give_widgets(300, 300);
    give_widgets(500, 500);
    give_widgets(102, 102);
    // Becomes null when the button is destroyed, which shows that the deletion happened within the
    // call, as no event loop runs here.
    QPointer<QWidget> button = widgets_.at(200).get();
    // destroy_soft_buttons() deletes the widgets itself, so the fixture gives up ownership first
    // to avoid a second delete.
    widgets_.at(200).release();
    widgets_.at(300).release();
    widgets_.at(500).release();
    destroy_soft_buttons();
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(window_widget(200), nullptr);
    EXPECT_EQ(window_widget(300), nullptr);
    EXPECT_EQ(window_widget(500), nullptr);
    EXPECT_EQ(window_widget(102), widgets_.at(102).get());
    widgets_.erase(200);
    widgets_.erase(300);
    widgets_.erase(500);
}

TEST_F(PanelWidgets, ResetWindowTableEmptiesTheRecordsAndGivesEachWindowItsWidget) {
    set_panel_widget(&panel_);
    ConsoleWindow& w = console_window_table[5];
    w.id = 5;
    std::strcpy(w.title, "old");
    ASSERT_EQ(allocate_window_cells(5, 4), 1);
    // The flags are indexed by id - 1, so entry 4 belongs to window 5.
    window_dirty_flags[4] = 1;
    window_placement_state[5] = window_placement_floating;

    reset_window_table();
    EXPECT_EQ(w.cells, nullptr);
    EXPECT_STREQ(w.title, "");
    EXPECT_EQ(window_dirty_flags[4], 0);
    EXPECT_EQ(window_placement_state[5], window_placement_panel);
    ASSERT_NE(window_widget(5), nullptr);
    EXPECT_EQ(window_widget(5)->parentWidget(), &panel_);
    EXPECT_EQ(window_widget(36), nullptr);
    EXPECT_EQ(window_widget(42), nullptr);

    // The reset made these widgets, so widgets_ does not know them and TearDown would leave their
    // table entries behind. Ids without a widget, such as 36, are harmless because deleting null
    // does nothing.
    for (int id = 1; id <= last_console_window_id; ++id) {
        delete window_widget(id);
        set_window_widget(id, nullptr);
        clear_window_record(id);
    }
    set_panel_widget(nullptr);
}

}  // namespace
