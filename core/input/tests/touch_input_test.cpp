#include "shell_fixture.h"
#include "core/input/setup_options.h"

#include "core/input/board_test.h"
#include "core/input/input_events.h"
#include "core/input/key_layouts.h"
#include "core/input/key_sources.h"
#include "core/input/touch_input.h"

namespace {


struct Touch : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        reset_touch_state();
        set_board_test(false);
        reset_input_events();
    }
    void TearDown() override {
        reset_touch_state();
        ShellFixture::TearDown();
    }
};

}  // namespace

// The two calibration touches at the targets 50 pixels in from the corners of an 800 x 600 screen
// give a record widened to the screen's edges.
TEST_F(Touch, TwoCalibrationTouchesMakeARecordWidenedToTheScreenEdges) {
    start_touch_calibration();
    EXPECT_EQ(handle_touch(4, 1000, 3000, 1), 1);
    EXPECT_EQ(handle_touch(4, 1000, 3000, 0), 0);   // releases do not count
    EXPECT_TRUE(called("show_calibration_target(2,0,0,0)"));
    EXPECT_EQ(handle_touch(4, 1500, 1000, 1), 0);   // x less than twice apart: still waiting
    handle_board_key(board_key_for_code('3'), 1, 0);   // the dialog's target 7
    EXPECT_TRUE(called("show_calibration_target(7,0,0,0)"));
    EXPECT_EQ(handle_touch(4, 1200, 1000, 1), 0);   // after target 4 no touch counts
    touch_state.calibration_step = 2;
    EXPECT_TRUE(touch_state.calibration_on);
    EXPECT_EQ(handle_touch(4, 3000, 1000, 1), 1);
    const TouchCalibration& c = touch_state.calibration[0];
    EXPECT_EQ(c.left_x, 858);
    EXPECT_EQ(c.right_x, 3142);
    EXPECT_EQ(c.bottom_y, 3200);
    EXPECT_EQ(c.top_y, 800);
    EXPECT_FALSE(touch_state.calibration_on);
    EXPECT_TRUE(called("close_calibration_if_active"));
    EXPECT_EQ(messages().back(), "Finished touch calibration");
}

// A touch of the main screen reaches the current window as a mouse press at its screen position.
TEST_F(Touch, ACalibratedTouchThroughTheRingPressesTheCurrentWindowAtItsScreenPosition) {
    touch_state.calibration[0] = TouchCalibration{1000, 3000, 3000, 1000};
    struct Case {
        uint32_t x, y;
        int pressed;
        const char* call;   // null: nothing sent
    };
    const Case cases[] = {
        {1000, 3000, 1, "post_window_message(109,513,0,39321600)"},   // bottom left: (0, 600)
        {2000, 2000, 0, "post_window_message(109,514,0,19661200)"},   // the middle: (400, 300)
        {3000, 1000, 1, "post_window_message(109,513,0,800)"},        // top right: (800, 0)
        {999, 2000, 1, nullptr},                                      // left of the calibrated range
        {500, 4000, 0, "post_window_message(109,514,0,39321600)"},    // let go beyond the bottom left
        {3500, 2000, 0, "post_window_message(109,514,0,19661600)"},   // let go right of the range
    };
    for (const Case& c : cases) {
        clear_recent_hook_calls();
        InputEvent e{};
        e.type = input_touch;
        e.w[0] = 4;
        e.w[1] = uint16_t(c.x);
        e.w[2] = uint16_t(c.y);
        e.value = c.pressed;
        post_input_event(e);
        drain_input_events();
        if (c.call) {
            EXPECT_TRUE(called(c.call)) << c.call;
        } else {
            for (const std::string& call : recent_hook_calls()) EXPECT_EQ(call.find("post_window_message"), std::string::npos);
        }
    }
}

TEST_F(Touch, SwappedAxesDisabledTouchAndAnUncalibratedScreen) {
    touch_state.calibration[0] = TouchCalibration{1000, 3000, 3000, 1000};
    touch_state.monitor_table[0] = 4;
    touch_state.monitor_flags[0] = 0x8000;
    // Raw (3000, 1000) read as (1000, 3000): the bottom left corner.
    EXPECT_EQ(handle_touch(4, 3000, 1000, 1), 1);
    EXPECT_TRUE(called("post_window_message(109,513,0,39321600)"));

    clear_recent_hook_calls();
    set_setup_value(opt_touch_screen, 1);
    EXPECT_EQ(handle_touch(4, 2000, 2000, 1), 0);
    for (const std::string& call : recent_hook_calls()) EXPECT_EQ(call.find("post_window_message"), std::string::npos);
    set_setup_value(opt_touch_screen, 0);

    touch_state.calibration[0] = TouchCalibration{};
    EXPECT_EQ(handle_touch(4, 0, 0, 1), 0);
    EXPECT_EQ(messages().back(), "E:Touchscreen hasn't been calibrated");
}

// A touch monitor calibrates against the size of the screen the setup gives it, and against the
// usual 1024 x 768 while that size is not known.
TEST_F(Touch, ATouchMonitorCalibratesAgainstItsOwnScreenSize) {
    static int size;
    set_subsystem_hook(SubsystemHook::screen_size_of_monitor, [](const HookArgs&) { return size; });
    const struct {
        int size;
        uint16_t left_x, right_x;
    } cases[] = {
        {1920 | 1080 << 16, 1000 - 2000 * 50 / 1820, 3000 + 2000 * 50 / 1820},
        {0, 1000 - 2000 * 50 / 924, 3000 + 2000 * 50 / 924},
    };
    for (const auto& c : cases) {
        size = c.size;
        reset_touch_state();
        start_touch_calibration();
        handle_touch(2, 1000, 3000, 1);
        EXPECT_EQ(handle_touch(2, 3000, 1000, 1), 1);
        EXPECT_TRUE(called("screen_size_of_monitor(2,0,0,0)"));
        EXPECT_EQ(touch_state.calibration[2].left_x, c.left_x) << c.size;
        EXPECT_EQ(touch_state.calibration[2].right_x, c.right_x) << c.size;
    }
}

// A touch monitor's touch goes on as the pointer on that monitor's screen, at its screen position;
// the main screen's touch stays a window message.
TEST_F(Touch, ATouchMonitorsTouchIsInjectedAsThePointerOnItsScreen) {
    set_subsystem_hook(SubsystemHook::screen_size_of_monitor, [](const HookArgs&) { return 1000 | 500 << 16; });
    touch_state.calibration[2] = TouchCalibration{1000, 3000, 3000, 1000};
    touch_state.calibration[0] = TouchCalibration{1000, 3000, 3000, 1000};
    EXPECT_EQ(handle_touch(2, 2000, 2000, 1), 1);
    EXPECT_TRUE(called("inject_touch_pointer(2,500,250,1)"));
    EXPECT_EQ(handle_touch(2, 1500, 1000, 0), 1);
    EXPECT_TRUE(called("inject_touch_pointer(2,250,0,0)"));
    clear_recent_hook_calls();
    EXPECT_EQ(handle_touch(4, 2000, 2000, 1), 1);
    for (const std::string& call : recent_hook_calls()) EXPECT_EQ(call.find("inject_touch_pointer"), std::string::npos);
}
