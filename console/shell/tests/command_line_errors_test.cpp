// An error on the command line: highlighted until the engine tick passes its posting tick + 99,
// then plain text until replaced, and repainted whenever the flash phase turns meanwhile.
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QTest>

#include "console/shell/command_line_errors.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/command_button.h"
#include "core/engine/engine_clock.h"
#include "core/input/base_task.h"

namespace {

struct CountingLine : CommandButton {
    using CommandButton::CommandButton;
    int paints = 0;
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        CommandButton::paintEvent(event);
    }
};

}  // namespace

TEST(CommandLineErrors, AnErrorFlashesUntilItsExpiryThenStaysAsPlainText) {
    shell_test_application();
    engine::engine_tick = 1000;
    flash_phase = false;
    auto* line = new CountingLine(nullptr);
    line->resize(300, 40);
    line->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(line));
    line->showError("Could not load last show file");
    ASSERT_EQ(line->errorExpiry(), 1099u);
    check_command_line_error();
    const int before = line->paints;

    flash_phase = true;   // the flash turns: the highlight is drawn again
    check_command_line_error();
    EXPECT_GT(line->paints, before);
    const int flashed = line->paints;
    check_command_line_error();   // nothing changed: no repaint
    EXPECT_EQ(line->paints, flashed);

    engine::engine_tick = 1099;
    check_command_line_error();
    EXPECT_EQ(line->errorExpiry(), 1099u);
    engine::engine_tick = 1100;
    check_command_line_error();
    EXPECT_EQ(line->errorExpiry(), 0u);
    EXPECT_GT(line->paints, flashed);
    EXPECT_EQ(line->messageText(), "Could not load last show file");
    delete line;
    engine::engine_tick = 0;
    flash_phase = false;
}
