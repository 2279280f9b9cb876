/*
 * Checks the pixel metrics and soft button widths that compute_layout_metrics derives from a panel
 * size and a layout choice. The results land in the globals panel_metrics and soft_button_widths,
 * so a test reads them after its call and the fixture resets them before and after. The tests hand
 * the choice over themselves, except the last one, where it comes from a setup option and the
 * panel mode hook. The sizes covered run from ordinary panels through one with fixed metrics to
 * panels too short or too narrow for their rows.
 */
#include "console/windows/panel_layout.h"

#include <gtest/gtest.h>

#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

class PanelLayout : public ::testing::Test {
protected:
    void SetUp() override { reset_panel_layout(); }
    void TearDown() override {
        reset_panel_layout();
        // The last test installs a panel mode hook and sets an option; left in place, they would
        // steer any later call made without an explicit choice.
        reset_subsystem_hooks();
        reset_setup_values();
    }
};

// The fields of a choice are the layout kind, the panel mode and whether the strip of layout
// buttons is shown.
LayoutChoice normal(bool layout_buttons = false) { return {0, 0, layout_buttons}; }
LayoutChoice halvard(int panel_mode = 17) { return {halvard_layout_kind, panel_mode, false}; }

// Checks only the first columns, as many as the layout uses; what later entries hold is left open.
void expect_widths(int count, int32_t width) {
    for (int i = 0; i < count; ++i) EXPECT_EQ(soft_button_widths[i], width) << "column " << i;
}

TEST_F(PanelLayout, NormalLayoutAt1024By768NarrowsThePanelToWholeColumns) {
    compute_layout_metrics(1024, 768, normal());
    const PanelMetrics& m = panel_metrics;
    // 1024 / 12 columns gives 85 whole pixels, and 12 x 85 = 1020 becomes the panel width. The
    // window area is what the two side columns leave: 1020 - 2 x 85 = 850.
    EXPECT_EQ(m.side_width, 85);
    EXPECT_EQ(m.left_encoder_width, 85);
    EXPECT_EQ(m.right_encoder_width, 85);
    EXPECT_EQ(m.button_area_width, 1020);
    EXPECT_EQ(m.panel_width, 1020);
    EXPECT_EQ(m.panel_height, 768);
    EXPECT_EQ(m.window_area_width, 850);
    EXPECT_EQ(m.window_top, 50);
    EXPECT_EQ(m.status_row_y, 663);
    // The window area runs from window_top down to the status row: 663 - 50 = 613.
    EXPECT_EQ(m.window_area_height, 613);
    EXPECT_EQ(m.lower_row_y, 703);
    // The value agrees with a quarter of the height between window_top and the lower row: (703 -
    // 50) / 4 = 163, fraction dropped.
    EXPECT_EQ(m.encoder_height, 163);
    EXPECT_EQ(m.status_x, 87);
    EXPECT_EQ(m.command_x, 512);
    EXPECT_EQ(m.command_width, 420);
    EXPECT_EQ(m.status_width, 421);
    expect_widths(12, 85);
}

TEST_F(PanelLayout, LayoutButtonStripLowersTheWindowArea) {
    compute_layout_metrics(1024, 768, normal(true));
    // The strip costs 20 pixels at the top. The status row stays at 663, so the window area
    // shrinks by the same amount, from 613 to 593.
    EXPECT_EQ(panel_metrics.window_top, 70);
    EXPECT_EQ(panel_metrics.window_area_height, 593);
    EXPECT_EQ(panel_metrics.encoder_height, 158);
}

TEST_F(PanelLayout, HalvardLayoutAt1920By1080) {
    compute_layout_metrics(1920, 1080, halvard());
    const PanelMetrics& m = panel_metrics;
    // Sixteen columns here: 1920 / 16 = 120. The lower row starts at 1080 - 190 = 890, and the
    // window area is 890 - 60 = 830 high.
    EXPECT_EQ(m.side_width, 120);
    EXPECT_EQ(m.button_row_height, 60);
    EXPECT_EQ(m.lower_row_height, 190);
    EXPECT_EQ(m.lower_row_y, 890);
    EXPECT_EQ(m.status_row_y, 890);
    EXPECT_EQ(m.window_area_height, 830);
    EXPECT_EQ(m.window_area_width, 1680);
    EXPECT_EQ(m.encoder_height, 225);
    EXPECT_EQ(m.status_width, 660);
    EXPECT_EQ(m.command_width, 660);
    EXPECT_EQ(m.status_x, 480);
    EXPECT_EQ(m.command_x, 1140);
    expect_widths(16, 120);

    // Mode 16 starts the status field at 960 instead of 480. Both fields get narrower and still
    // end where they did: 960 + 2 x 420 = 1800, as 480 + 2 x 660.
    compute_layout_metrics(1920, 1080, halvard(16));
    EXPECT_EQ(panel_metrics.status_x, 960);
    EXPECT_EQ(panel_metrics.status_width, 420);
    EXPECT_EQ(panel_metrics.command_width, 420);
    EXPECT_EQ(panel_metrics.command_x, 1380);
}

TEST_F(PanelLayout, HalvardLayoutUsesAtMost1920Pixels) {
    compute_layout_metrics(3840, 1080, halvard());
    EXPECT_EQ(panel_metrics.button_area_width, 1920);
    // Still 1920 / 16; without the cap a column would be 3840 / 16 = 240 wide.
    EXPECT_EQ(panel_metrics.side_width, 120);
}

TEST_F(PanelLayout, ThirdLayoutKindHasTwentyColumnsAndALowerRowOf130) {
    compute_layout_metrics(1920, 1080, {5, 0, false});
    EXPECT_EQ(panel_metrics.lower_row_height, 130);
    // 1920 / 20 columns = 96.
    EXPECT_EQ(panel_metrics.side_width, 96);
    expect_widths(20, 96);
}

TEST_F(PanelLayout, Panel800By575TakesTheFixedMetrics) {
    // Fills the globals with other values, so a field the fixed metrics failed to set would show
    // up below.
    compute_layout_metrics(1024, 768, normal());  // something else first
    compute_layout_metrics(800, 575, normal());
    const PanelMetrics& m = panel_metrics;
    EXPECT_EQ(m.panel_height, 575);
    EXPECT_EQ(m.panel_width, 800);
    EXPECT_EQ(m.button_area_width, 800);
    EXPECT_EQ(m.left_encoder_width, 67);
    EXPECT_EQ(m.right_encoder_width, 66);
    EXPECT_EQ(m.encoder_height, 115);
    EXPECT_EQ(m.side_width, 68);
    EXPECT_EQ(m.window_top, 50);
    EXPECT_EQ(m.window_area_width, 664);
    EXPECT_EQ(m.window_area_height, 418);
    EXPECT_EQ(m.status_row_y, 470);
    EXPECT_EQ(m.lower_row_y, 510);
    EXPECT_EQ(m.command_x, 402);
    EXPECT_EQ(m.status_x, 69);
    EXPECT_EQ(m.command_width, 330);
    EXPECT_EQ(m.status_width, 328);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(soft_button_widths[i], default_soft_button_widths[i]);
}

TEST_F(PanelLayout, Panel800By600IsComputedWithTheDefaultWidths) {
    compute_layout_metrics(1024, 768, normal());
    // The same width as the fixed case but 25 pixels higher, and the metrics are computed: 800 /
    // 12 = 66, which leaves 800 - 2 x 66 = 668 for the window area.
    compute_layout_metrics(800, 600, normal());
    EXPECT_EQ(panel_metrics.side_width, 66);
    EXPECT_EQ(panel_metrics.button_area_width, 800);  // 800 keeps its width, 12 x 66 would be 792
    EXPECT_EQ(panel_metrics.window_area_width, 668);
    EXPECT_EQ(panel_metrics.panel_height, 600);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(soft_button_widths[i], default_soft_button_widths[i]);
}

TEST_F(PanelLayout, Panel1280WideKeepsTheDefaultWidths) {
    compute_layout_metrics(1280, 1024, normal());
    EXPECT_EQ(panel_metrics.button_area_width, 1280);
    // The side column is computed, 1280 / 12 = 106, but the button area is not cut to 12 x 106 =
    // 1272 and the soft buttons keep their default widths.
    EXPECT_EQ(panel_metrics.side_width, 106);
    EXPECT_EQ(soft_button_widths[0], 67);
    EXPECT_EQ(soft_button_widths[2], 66);
}

TEST_F(PanelLayout, ShortPanelGivesZeroWidthButtonsAndAWindowArea100Wide) {
    compute_layout_metrics(1024, 100, normal());
    EXPECT_EQ(panel_metrics.panel_height, 100);
    // The window area keeps a token size of 100 by 1 here, while the soft buttons get no width at
    // all.
    EXPECT_EQ(panel_metrics.window_area_width, 100);
    EXPECT_EQ(panel_metrics.window_area_height, 1);
    EXPECT_EQ(panel_metrics.status_row_y, 0);
    EXPECT_EQ(panel_metrics.command_width, 2);
    expect_widths(12, 0);

    // With panel mode 8 the same short panel does get usable fields: the status ends at 2 + 508 =
    // 510, before the command field at 514, which ends at 1021 within the 1024.
    compute_layout_metrics(1024, 100, {0, 8, false});
    EXPECT_EQ(panel_metrics.status_x, 2);
    EXPECT_EQ(panel_metrics.command_x, 514);
    EXPECT_EQ(panel_metrics.command_width, 507);
    EXPECT_EQ(panel_metrics.status_width, 508);
    EXPECT_EQ(panel_metrics.lower_row_y, 40);
}

TEST_F(PanelLayout, SingleWindowModeFillsThePanel) {
    compute_layout_metrics(1024, 768, {0, 9, false});
    // The side columns and the lower row drop to 0 and their space goes to the window: 768 - 50 =
    // 718 high and 1020 - 2 = 1018 wide. The soft button widths are still computed.
    EXPECT_EQ(panel_metrics.window_area_width, 1018);
    EXPECT_EQ(panel_metrics.window_area_height, 718);
    EXPECT_EQ(panel_metrics.lower_row_height, 0);
    EXPECT_EQ(panel_metrics.side_width, 0);
    EXPECT_EQ(panel_metrics.window_top, 50);
    expect_widths(12, 85);
}

// A panel just tall enough to be laid out has no room for a window area; the 16-bit sizes must
// then be 0, not wrap round to tens of thousands of pixels.
TEST_F(PanelLayout, PanelTooShortForItsRowsGetsAnEmptyWindowAreaNotAWrappedOne) {
    // At 768 the status row lies 105 above the bottom. Here that is 150 - 105 = 45, above a
    // window_top of 70, so the height would be -25.
    compute_layout_metrics(1024, 150, normal(true));
    EXPECT_EQ(panel_metrics.window_area_height, 0);
    EXPECT_EQ(panel_metrics.encoder_height, 3);
    compute_layout_metrics(0, 600, normal());
    EXPECT_EQ(panel_metrics.window_area_width, 0);
    EXPECT_EQ(panel_metrics.command_width, 0);
    EXPECT_EQ(panel_metrics.status_width, 0);
}

// Mode 16 is easy to recognise in the result, since it puts status_x at 960.
int panel_mode_16(const HookArgs&) { return 16; }

TEST_F(PanelLayout, CurrentChoiceFollowsThePanelModeAndTheLayoutButtonOption) {
    EXPECT_FALSE(halvard_layout_active());
    set_setup_value(47, 1);
    // Called without a choice, it builds one from the current settings: option 47 alone gives the
    // same window_top of 70 as normal(true).
    compute_layout_metrics(1024, 768);
    EXPECT_EQ(panel_metrics.window_top, 70);

    set_subsystem_hook(SubsystemHook::panel_mode, &panel_mode_16);
    EXPECT_EQ(halvard_layout(), halvard_layout_kind);
    compute_layout_metrics(1920, 1080);
    EXPECT_EQ(panel_metrics.window_top, 60);  // the strip belongs to the normal layout only
    EXPECT_EQ(panel_metrics.status_x, 960);
}

}  // namespace
