// The main window through the connected program: SETUP's confirmed touch calibration shows the
// full-screen targets, which the touch handler's touches advance and end; writing a show records
// the screen's arrangement as layout 0 first.
#include "apps/corvane-console/tests/connected_console.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "console/setup/setup_window.h"
#include "console/shell/calibration_dialog.h"
#include "console/shell/main_window.h"
#include "console/shell/window_layouts.h"
#include "console/windows/box_factory.h"
#include "console/windows/boxs.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/files/show_save.h"
#include "core/input/core_startup.h"
#include "core/show/show_records.h"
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

TEST(MainWindowWiring, WritingAShowRecordsTheScreenAsLayout0First) {
    start_connected_console();
    reset_core_startup_state();
    init_window_records();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    auto window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
    constexpr int group_window = 5;
    create_box_for_window(group_window);
    set_window_visible(group_window, 1);
    remove_window_layout(0);
    QTemporaryDir dir;
    ASSERT_EQ(save_show_file((dir.path() + "/saved.shw").toUtf8().constData(), 0), 1);
    ASSERT_NE(window_layout_table[0], nullptr);
    ASSERT_EQ(window_layout_table[0]->entry_count, 1);
    EXPECT_EQ(window_layout_table[0]->entries[0].window, group_window);

    remove_window_layout(0);
    delete window_widget(group_window);
    set_window_widget(group_window, nullptr);
    window.reset();
    init_window_records();
    reset_core_startup_state();
    reset_subsystem_hooks();
}
