// What every pop-up dialog shares without a widget: the Halvard scaling of design sizes and
// points, the placement over the window area, the title-bar click, the strict hit test and the
// one answer convention (typed text plus Enter, or cancel).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/windows/dialog_answers.h"
#include "console/windows/popup_geometry.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/window_messages.h"
#include "core/input/command_keys.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

// A nonzero command mode that every test starts from. It lets the tests tell an answer, which must
// leave a pending command alone, from a cancel, which must zero it.
constexpr uint16_t pending_copy = mode_copy | mode_waiting;

class PopupDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_subsystem_hooks();
        clear_window_messages();
        set_command_line_text("");
        reset_command_state();
        // Set after reset_command_state, so that the reset cannot overwrite the pending copy.
        command_mode = pending_copy;
    }
    void TearDown() override {
        reset_command_state();
        reset_subsystem_hooks();
        clear_window_messages();
        set_command_line_text("");
    }
};

TEST_F(PopupDialogsTest, HalvardSizesOfTheDialogDesigns) {
    struct Case {
        const char* dialog;
        int width, height, halvard_width, halvard_height;
    } cases[] = {
        {"confirm", 400, 135, 800, 243},
        {"keyboard", 796, 305, 1592, 549},
        {"keypad", 295, 400, 590, 720},
        {"fast", 795, 77, 1590, 138},
    };
    for (const Case& c : cases) {
        int w = c.width, h = c.height;
        scale_size_for_layout(w, h);
        EXPECT_EQ(w, c.width) << c.dialog;
        EXPECT_EQ(h, c.height) << c.dialog;
    }
    // From here on the hook reports the Halvard panel mode: widths double, and heights grow by 1.8
    // with the fraction dropped. The fast dialog shows the rounding, since 77 * 1.8 = 138.6 gives
    // 138.
    set_subsystem_hook(SubsystemHook::panel_mode, &halvard_panel_mode_hook);
    for (const Case& c : cases) {
        int w = c.width, h = c.height;
        scale_size_for_layout(w, h);
        EXPECT_EQ(w, c.halvard_width) << c.dialog;
        EXPECT_EQ(h, c.halvard_height) << c.dialog;
    }
}

TEST_F(PopupDialogsTest, ScaledRectangleScalesEachCornerByItself) {
    DialogRect r{50, 60, 109, 99};   // the confirm dialog's YES button, 60 by 40
    // The corners are inclusive and scaled one by one, so right becomes 218 and not 219, and the
    // button ends up 119 pixels wide instead of 120. Bottom gives 99 * 1.8 = 178.2, cut to 178. No
    // hook is set here: this function scales in either layout, while scale_rect_for_layout below
    // leaves the corners alone.
    scale_rect_1080(r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 218);
    EXPECT_EQ(r.right - r.left + 1, 2 * 109 - 2 * 50 + 1);
    EXPECT_EQ(r.top, 108);
    EXPECT_EQ(r.bottom, 178);
    DialogRect unchanged{50, 60, 109, 99};
    scale_rect_for_layout(unchanged);
    EXPECT_EQ(unchanged.right, 109);
    EXPECT_EQ(unchanged.bottom, 99);
}

TEST_F(PopupDialogsTest, ClickPositionMapsBackToDesignPixelsOnlyInHalvard) {
    // The title bar is 22 pixels high, so y starts at 100, measured from below the bar.
    int x = 400, y = 122 - dialog_title_height;
    unscale_point_1080(x, y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 100);
    set_subsystem_hook(SubsystemHook::panel_mode, &halvard_panel_mode_hook);
    // The same point is now divided back: 400 / 2 = 200, and 100 / 1.8 = 55.6 is cut to 55.
    unscale_point_1080(x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 55);
}

TEST_F(PopupDialogsTest, PlacementOverTheWindowArea) {
    struct Case {
        DialogArea area;
        int width, height, margin, x, y;
    } cases[] = {
        {{100, 50, 800, 600}, 400, 135, 205, 100 + 200, 50 + 205},   // room for the margin
        {{100, 50, 800, 300}, 400, 135, 205, 100 + 200, 50 + 82},    // fits, margin does not: centred
        {{100, 50, 300, 100}, 400, 135, 205, 100, 50},                // narrower and lower: at the corner
        {{0, 0, 800, 340}, 400, 135, 205, 200, 205},                  // exactly room for the margin
        {{0, 0, 800, 339}, 400, 135, 205, 200, 102},                  // one pixel short of it
    };
    for (const Case& c : cases) {
        // The left offset is half the spare width, (800 - 400) / 2 = 200, or 0 when the dialog is
        // wider than the area. The top takes the margin while margin plus height fits, 205 + 135 =
        // 340, and otherwise half the spare height, (339 - 135) / 2 = 102.
        EXPECT_EQ(dialog_left(c.area, c.width), c.x);
        EXPECT_EQ(dialog_top(c.area, c.height, c.margin), c.y);
    }
}

TEST_F(PopupDialogsTest, TitleBarClickIsUsedUpAndTheCloseBoxClosesTheDialog) {
    // Row 21 is the last one of the bar, so a click there is used up and row 22 belongs to the
    // dialog. The close box takes the last 24 columns: in a width of 400 it begins at 376, and 375
    // is plain title bar.
    EXPECT_EQ(dialog_title_bar_click(107, 100, 21, 400), 1);
    EXPECT_TRUE(posted_messages().empty());
    EXPECT_EQ(dialog_title_bar_click(107, 100, 22, 400), 0);
    EXPECT_EQ(dialog_title_bar_click(107, 376, 5, 400), 1);
    EXPECT_EQ(posted_messages(), (std::vector<Posted>{{107, message_close, 0, 0}}));
    clear_window_messages();
    EXPECT_EQ(dialog_title_bar_click(107, 375, 5, 400), 1);
    EXPECT_EQ(dialog_title_bar_click(107, 376, 30, 400), 0);
    EXPECT_TRUE(posted_messages().empty());
}

TEST_F(PopupDialogsTest, HitTestExcludesTheEdges) {
    // YES starts at 50 and is 60 wide, so its edges are 50 and 110 and a hit needs x from 51 to
    // 109. The result is the index in the array, or -1 between and outside the buttons.
    const DialogButton buttons[] = {{'Y', 'Y', 50, 60, 60, 40, "YES", "YES"}, {'N', 'N', 165, 60, 60, 40, "NO", "NO"}};
    EXPECT_EQ(hit_dialog_button(buttons, 2, 51, 61), 0);
    EXPECT_EQ(hit_dialog_button(buttons, 2, 109, 99), 0);
    EXPECT_EQ(hit_dialog_button(buttons, 2, 50, 80), -1);
    EXPECT_EQ(hit_dialog_button(buttons, 2, 110, 80), -1);
    EXPECT_EQ(hit_dialog_button(buttons, 2, 80, 100), -1);
    EXPECT_EQ(hit_dialog_button(buttons, 2, 200, 80), 1);
    EXPECT_EQ(hit_dialog_button(buttons, 2, 140, 80), -1);
}

TEST_F(PopupDialogsTest, AnswerPutsTheTextOnTheCommandLineAndPostsEnter) {
    set_command_line_text("typed");
    answer_dialog(12, "Y");
    EXPECT_STREQ(command_line_text, "Y");
    // The parameter is 0x800000 with the Enter code 13 in its low bits.
    EXPECT_EQ(posted_messages(), (std::vector<Posted>{{12, message_command, command_key, 0x80000D}}));
    EXPECT_EQ(command_mode, pending_copy);
}

TEST_F(PopupDialogsTest, AcceptKeepsTheTypedTextAndCancelClearsTheCommandMode) {
    set_command_line_text("Stage left");
    accept_dialog(12);
    EXPECT_STREQ(command_line_text, "Stage left");
    cancel_dialog(14);
    EXPECT_EQ(posted_messages(), (std::vector<Posted>{{12, message_command, command_key, 0x80000D},
                                                      {14, message_command, command_cancel, 0}}));
    // Cancelling zeroes the command mode at once, before the posted cancel message is delivered.
    EXPECT_EQ(command_mode, 0);
}

}  // namespace
