// The touch calibration through the connected program: SETUP's confirmed calibration shows the
// full-screen targets, the touch handler's first touch moves to the second target and its second
// touch ends the calibration and hides the dialog.
#include "apps/corvane-console/tests/connected_console.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/setup/setup_window.h"
#include "console/shell/calibration_dialog.h"
#include "console/shell/main_window.h"
#include "core/input/core_startup.h"
#include "core/input/touch_input.h"

TEST(CalibrationWiring, SetupsCalibrationShowsTheTargetsUntilTheSecondTouch) {
    start_connected_console();
    reset_core_startup_state();
    reset_touch_state();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
    auto* dialog = new CalibrateDialog(window.get());

    constexpr uint32_t calibrate_action = 0x4002B;
    run_setup_action(calibrate_action, 0, 0);   // asks first
    EXPECT_FALSE(dialog->isVisible());
    run_setup_action(calibrate_action, 0, 0);   // pressed again: confirmed
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(calibrating);
    EXPECT_EQ(calibration_step, 1);
    EXPECT_EQ(dialog->size(), window->size());

    constexpr uint32_t main_screen = 4;
    handle_touch(main_screen, 1000, 50000, 1);
    EXPECT_EQ(calibration_step, 2);
    handle_touch(main_screen, 1000, 50000, 0);
    handle_touch(main_screen, 60000, 3000, 1);
    EXPECT_FALSE(calibrating);
    EXPECT_FALSE(touch_state.calibration_on);
    EXPECT_FALSE(dialog->isVisible());

    window.reset();
    reset_touch_state();
    reset_core_startup_state();
    reset_subsystem_hooks();
}
