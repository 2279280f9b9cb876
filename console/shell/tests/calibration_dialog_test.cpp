// The touch calibration's dialog: it covers the main window's size at the screen origin, shows
// each step's target, and a key, its close corner or hiding it ends the calibration.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "console/shell/calibration_dialog.h"
#include "console/shell/main_window.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/window_messages.h"
#include "core/input/core_startup.h"
#include "core/input/touch_input.h"

namespace {

struct CalibrationDialogTest : ::testing::Test {
    void SetUp() override {
        shell_test_application();
        reset_core_startup_state();
        clear_window_messages();   // what earlier tests left for their windows
        static char name[] = "corvane-console";
        static char* argv[] = {name, nullptr};
        window = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
        window->resize(1100, 700);
        dialog = new CalibrateDialog(window.get());
        dialog->resize(300, 200);
    }
    void TearDown() override {
        close_calibration_dialog();
        window.reset();
        reset_touch_state();
        reset_core_startup_state();
    }
    void start() {
        touch_state.calibration_on = true;
        start_calibration(0, 1);
    }
    std::unique_ptr<CvMainWindow> window;
    CalibrateDialog* dialog = nullptr;   // a child of the window
};

}  // namespace

TEST(CalibrationTarget, EachStepShowsItsCornerAndTheSecondRoundRecords) {
    struct Case {
        uint16_t step;
        bool shown;
        int x, y;
        bool recording;
    } cases[] = {{0, false, 0, 0, false},    {1, true, 50, 718, false}, {2, true, 1230, 50, false},
                 {3, true, 50, 50, false},    {4, true, 1230, 718, false}, {5, true, 50, 718, true},
                 {8, true, 1230, 718, true},  {9, true, 50, 718, true}};
    for (const Case& c : cases) {
        const CalibrationTarget t = calibration_target(c.step, 1280, 768);
        EXPECT_EQ(t.shown, c.shown) << c.step;
        if (!c.shown) continue;
        EXPECT_EQ(t.x, c.x) << c.step;
        EXPECT_EQ(t.y, c.y) << c.step;
        EXPECT_EQ(t.recording, c.recording) << c.step;
    }
}

TEST_F(CalibrationDialogTest, TheDialogCoversTheMainWindowsSizeAndPaintsTheTarget) {
    start();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->geometry(), QRect(0, 0, 1100, 700));
    QImage shot = dialog->grab().toImage();
    EXPECT_EQ(shot.pixelColor(50, 650), QColor(Qt::red));   // bottom left, the cross's middle
    EXPECT_NE(shot.pixelColor(1050, 50), QColor(Qt::red));
    set_calibration_step(2);
    drain_window_messages();
    shot = dialog->grab().toImage();
    EXPECT_EQ(shot.pixelColor(1050, 50), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(50, 650), QColor(Qt::red));
}

TEST_F(CalibrationDialogTest, AStepOutsideACalibrationChangesNothing) {
    set_calibration_step(3);
    EXPECT_EQ(calibration_step, 0);
    EXPECT_FALSE(calibrating);
}

TEST_F(CalibrationDialogTest, AKeyEndsTheCalibrationBeforeItReachesTheConsole) {
    start();
    QTest::keyClick(dialog, Qt::Key_A);
    EXPECT_FALSE(calibrating);
    EXPECT_FALSE(touch_state.calibration_on);
    EXPECT_EQ(calibration_step, 0);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CalibrationDialogTest, OnlyTheCloseCornerEndsTheCalibrationByClick) {
    start();
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(500, 300));
    drain_window_messages();
    EXPECT_TRUE(calibrating);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(1100 - 24, 21));
    drain_window_messages();

    EXPECT_FALSE(calibrating);
    EXPECT_FALSE(touch_state.calibration_on);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CalibrationDialogTest, HidingTheDialogOtherwiseEndsTheCalibrationToo) {
    start();
    dialog->hide();
    EXPECT_FALSE(calibrating);
    EXPECT_FALSE(touch_state.calibration_on);
    close_calibration_if_active();   // nothing running: harmless
    EXPECT_FALSE(dialog->isVisible());
}
