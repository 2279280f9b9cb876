/*
 * Drives mouse pan and tilt with a simulated cursor. The hooks read and write cursor_x and
 * cursor_y, so a test moves the mouse by changing them, polls, and then checks the recorded
 * adjustment calls and where the cursor was put back.
 */
#include "shell_fixture.h"
#include "core/input/setup_options.h"

#include "core/input/mouse_pan_tilt.h"

namespace {


// The cursor the windows would report, packed x low, y high.
int cursor_x = 0, cursor_y = 0;

struct MousePanTiltTest : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        mouse_pan_tilt = MousePanTilt{};
        cursor_x = 500;
        cursor_y = 400;
        // Both coordinates must stay non-negative and x below 65536, or x would spill into the
        // bits of y.
        set_subsystem_hook(SubsystemHook::cursor_position, [](const HookArgs&) { return cursor_x | cursor_y << 16; });
        set_subsystem_hook(SubsystemHook::set_cursor_position, [](const HookArgs& a) {
            cursor_x = a.a;
            cursor_y = a.b;
            return 1;
        });
    }
    void TearDown() override {
        mouse_pan_tilt = MousePanTilt{};
        ShellFixture::TearDown();
    }
};

}  // namespace

TEST_F(MousePanTiltTest, TheMovementDividedByTheSettingTurnsPanAndTilt) {
    struct Case {
        uint32_t setting, swap;
        int dx, dy;   // screen pixels, y down
        const char* pan;
        const char* tilt;
    };
    // The divisor is the setting plus one, rounding toward zero: 10 / 2 = 5, 10 / 3 = 3, -7 / 2 =
    // -3. Screen y grows downward, so tilt takes the opposite sign: dy -8 gives 4. Swapped, dy 4
    // gives pan -2 and dx 10 gives tilt 5.
    const Case cases[] = {
        {1, 0, 10, 0, "adjust_selected_heads_attribute(4,5,1,0)", "adjust_selected_heads_attribute(5,0,1,0)"},
        {2, 0, 10, 0, "adjust_selected_heads_attribute(4,3,1,0)", "adjust_selected_heads_attribute(5,0,1,0)"},
        {1, 0, -7, -8, "adjust_selected_heads_attribute(4,-3,1,0)", "adjust_selected_heads_attribute(5,4,1,0)"},
        {1, 1, 10, 4, "adjust_selected_heads_attribute(4,-2,1,0)", "adjust_selected_heads_attribute(5,5,1,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        set_setup_value(opt_mouse_pan_tilt, c.setting);
        set_setup_value(opt_swap_pan_tilt, c.swap);
        ASSERT_EQ(start_mouse_pan_tilt(3), 1);
        // Drops whatever starting recorded, so the checks below see only the poll's calls.
        clear_recent_hook_calls();
        cursor_x += c.dx;
        cursor_y += c.dy;
        EXPECT_EQ(poll_mouse_pan_tilt(), 1);
        EXPECT_TRUE(called(c.pan));
        EXPECT_TRUE(called(c.tilt));
        EXPECT_TRUE(called("mark_data_windows_dirty"));
        // The cursor is back at the reference point, so a steady mouse changes nothing.
        EXPECT_EQ(cursor_x, 500);
        EXPECT_EQ(cursor_y, 400);
        clear_recent_hook_calls();
        EXPECT_EQ(poll_mouse_pan_tilt(), 1);
        EXPECT_FALSE(called("mark_data_windows_dirty"));
    }
}

TEST_F(MousePanTiltTest, DisabledOrWithoutAnOwnerTheMouseIsLeftAlone) {
    EXPECT_EQ(start_mouse_pan_tilt(3), 0);
    EXPECT_FALSE(mouse_pan_tilt_on());
    cursor_x += 10;
    EXPECT_EQ(poll_mouse_pan_tilt(), 0);
    set_setup_value(opt_mouse_pan_tilt, 1);
    EXPECT_EQ(poll_mouse_pan_tilt(), 0);   // nothing holds the mouse
    // Still 510: an idle poll must not pull the cursor back.
    EXPECT_EQ(cursor_x, 510);
    ASSERT_EQ(start_mouse_pan_tilt(3), 1);
    EXPECT_TRUE(mouse_pan_tilt_on());
    // Owner 0 releases the mouse.
    start_mouse_pan_tilt(0);
    EXPECT_FALSE(mouse_pan_tilt_on());
    EXPECT_FALSE(called("adjust_selected_heads_attribute(4,5,1,0)"));
}
