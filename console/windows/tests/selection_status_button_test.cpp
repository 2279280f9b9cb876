/*
 * Checks the button that describes the head selection, both as drawn and as clicked. The fixture
 * resets the hooks, the colour scheme and the recent messages, then shrinks the button so that its
 * text must wrap. One test grabs the picture and counts the rows with ink; the other clicks with
 * the desk unlocked and then locked, and reads the message list. The lock is a global, so it is
 * released after each test.
 */
#include "console/windows/selection_status_button.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "console/windows/colour_schemes.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_sources.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/selection.h"

namespace {

class SelectionStatusButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_subsystem_hooks();
        set_colour_scheme(5);
        clear_recent_command_line_messages();
        button.resize(60, 60);   // narrower than the text: it wraps
    }
    void TearDown() override {
        desk_locked = false;
        reset_subsystem_hooks();
        set_colour_scheme(1);
    }
    QApplication& application = widget_test_application();   // before the widget
    StatusButton4 button{nullptr};
};

TEST_F(SelectionStatusButtonTest, WithoutASelectionItSaysSoInTheMiddle) {
    ASSERT_EQ(count_selected_heads(), 0u);
    EXPECT_EQ(selected_heads_description(), QStringLiteral("No heads selected"));
    EXPECT_EQ(window_widget(selection_status_button_id), &button);
    const QImage image = button.grab().toImage();
    // The corner pixel stands for the bare face; a row counts as inked when any pixel differs from
    // it.
    const QRgb ground = image.pixel(1, 1);
    int inked_rows_top = 0, inked_rows_middle = 0;
    for (int y = 0; y < 60; ++y) {
        bool inked = false;
        for (int x = 0; x < 60; ++x) inked = inked || image.pixel(x, y) != ground;
        if (inked) (y < 12 ? inked_rows_top : inked_rows_middle) += 1;
    }
    EXPECT_EQ(inked_rows_top, 0);   // centred, and wrapped onto two lines rather than cut
    EXPECT_GT(inked_rows_middle, 12);
}

TEST_F(SelectionStatusButtonTest, AClickOnALockedDeskSaysSo) {
    // The unlocked click comes first, to show that the message is due to the lock alone.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(recent_command_line_messages().empty());
    desk_locked = true;
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    const auto messages = recent_command_line_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Desk is locked");
    EXPECT_TRUE(messages[0].error);
}

}  // namespace
