// The confirm dialog on an offscreen widget: its size and place, the answers by key, by typed text
// and by click (in the Halvard layout too), the answer of an outside hide, and a grab of it.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <vector>

#include "console/windows/colour_schemes.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/tests/dialog_test_state.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_messages.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int asking = 12;
// An answer posts exactly this: Enter (13, 0x0D) with the press bit 0x800000, addressed to the
// window that asked. It does not carry the answer itself; the letter is left in command_line_text,
// so a test has to check both.
const Posted enter_to_asking{asking, message_command, command_key, 0x80000D};

// Without bit 0x800000 the same code is a key release, which the dialog does not answer.
int key(int code) { return 0x800000 | code; }
int remote_on(const HookArgs&) { return 1; }
HookArgs forwarded;
int forwarded_calls = 0;
// Keeps the arguments of the last call. SetUp resets only the counter, so check forwarded_calls
// before reading forwarded, which may hold an earlier test's values.
int record_forward(const HookArgs& args) {
    forwarded = args;
    ++forwarded_calls;
    return 1;
}

class ConfirmDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_dialog_test_state();
        host = new PanelHost(800, 600);
        dialog = new ConfirmDialog(host);
        forwarded_calls = 0;
    }
    void TearDown() override {
        // The state reset from here on outlives the fixture. Closing comes first, while the widget
        // still exists, and posts no answer.
        close_confirm_dialog();
        delete host;
        reset_subsystem_hooks();
        reset_setup_values();
        clear_window_messages();
        set_command_line_text("");
        set_colour_scheme(1);
    }
    void deliver_to_dialog() { deliver_posted_to(confirm_dialog_id); }
    PanelHost* host = nullptr;
    ConfirmDialog* dialog = nullptr;
};

TEST_F(ConfirmDialogTest, OpensAtItsSizeBelowTheMarginAndShowsTheQuestion) {
    open_confirm_dialog(asking, "Delete cue 3.  Are you sure?");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->size(), QSize(400, 135));
    const QPoint corner = host->mapToGlobal(QPoint(0, 0));
    // x 200 centres the dialog on the host: (800 - 400) / 2. y is not centred, as (600 - 135) / 2
    // would give 232.
    EXPECT_EQ(dialog->pos(), corner + QPoint(200, 205));
    EXPECT_STREQ(confirm_dialog_state.question, "Delete cue 3.  Are you sure?");
    EXPECT_EQ(current_command_line_message().text, "Delete cue 3.  Are you sure?");
    EXPECT_TRUE(posted_messages().empty());
}

TEST_F(ConfirmDialogTest, HalvardLayoutDoublesTheWidth) {
    set_subsystem_hook(SubsystemHook::panel_mode, &halvard_panel_mode_hook);
    open_confirm_dialog(asking, "Sure?");
    // Width grows by 2 and height by 1.8: 400 * 2 = 800 and 135 * 1.8 = 243. The click tests in
    // this layout rest on the same factors.
    EXPECT_EQ(dialog->size(), QSize(800, 243));
}

// The buttons are numbered YES 0, NO 1, CANCEL 2. Setup option 45 picks where the cursor starts: 0
// on NO, 2 on YES. Codes 18 and 19 move it left and right, so option 2 with 19, 19, 13 goes 0, 1,
// 2, and Enter on CANCEL gives N.
TEST_F(ConfirmDialogTest, KeysAnswerThroughTheTypedCommandLine) {
    struct Case {
        const char* what;
        uint32_t confirmation_option;
        const char* typed;
        std::vector<int> keys;
        const char* answer;
    } cases[] = {
        {"Enter at once answers no", 0, "", {13}, "N"},
        {"Enter at once with default yes", 2, "", {13}, "Y"},
        {"typed y wins over the cursor", 0, "y", {13}, "Y"},
        {"typed n wins over the cursor", 2, "n", {13}, "N"},
        {"left to YES then Enter", 0, "", {18, 13}, "Y"},
        {"right to CANCEL then Enter", 2, "", {19, 19, 13}, "N"},
        {"left stops on YES", 0, "", {18, 18, 18, 13}, "Y"},
        {"Y key", 0, "", {'Y'}, "Y"},
        {"1 key", 0, "", {'1'}, "Y"},
        {"n key", 2, "", {'n'}, "N"},
        {"cancel key answers no", 2, "", {186}, "N"},
    };
    for (const Case& c : cases) {
        // The option has to be set before opening, because it picks the starting button. Messages
        // are cleared after opening so that only what the keys post is compared.
        set_setup_value(45, c.confirmation_option);
        open_confirm_dialog(asking, "Sure?");
        set_command_line_text(c.typed);
        clear_window_messages();
        for (int k : c.keys) confirm_dialog_command(command_key, key(k));
        EXPECT_STREQ(command_line_text, c.answer) << c.what;
        EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking}) << c.what;
        EXPECT_EQ(confirm_dialog_state.open, 0) << c.what;
        EXPECT_FALSE(dialog->isVisible()) << c.what;
    }
}

// Each call lacks one of the three things an answer needs: the press bit, the command_key command,
// or a key that the dialog knows.
TEST_F(ConfirmDialogTest, KeyReleasesAndOtherCommandsDoNotAnswer) {
    open_confirm_dialog(asking, "Sure?");
    confirm_dialog_command(command_key, 13);   // released
    confirm_dialog_command(command_redraw, key(13));
    confirm_dialog_command(command_key, key('x'));
    EXPECT_TRUE(posted_messages().empty());
    EXPECT_EQ(confirm_dialog_state.open, 1);
}

TEST_F(ConfirmDialogTest, CloseRoutineGivesNoAnswerAndAnOutsideHideAnswersNo) {
    open_confirm_dialog(asking, "Sure?");
    close_confirm_dialog();
    EXPECT_TRUE(posted_messages().empty());
    EXPECT_FALSE(dialog->isVisible());

    open_confirm_dialog(asking, "Sure?");
    // Emptying the line first means the N below can only come from the close message.
    set_command_line_text("");
    dispatch_window_message(confirm_dialog_id, message_close, 0, 0);
    EXPECT_EQ(confirm_dialog_state.open, 0);
    EXPECT_STREQ(command_line_text, "N");
    EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking});
}

// A click does not answer at once. It moves the cursor to the button and posts an Enter to the
// dialog itself; only when that is delivered does the dialog write Y and post Enter to the asking
// window.
TEST_F(ConfirmDialogTest, ClickOnAButtonAnswersThroughItsOwnEnter) {
    set_setup_value(45, 0);
    open_confirm_dialog(asking, "Sure?");
    // YES spans design x 50-109, y 60-99; the contents start 22 pixels down.
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(80, 22 + 80));
    EXPECT_EQ(confirm_dialog_state.cursor, 0);
    EXPECT_EQ(posted_messages(),
              (std::vector<Posted>{{confirm_dialog_id, message_command, command_key, 0xC0000D}}));
    deliver_to_dialog();
    EXPECT_STREQ(command_line_text, "Y");
    EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking});
}

TEST_F(ConfirmDialogTest, ClicksOnEdgesAndBetweenButtonsAreIgnored) {
    open_confirm_dialog(asking, "Sure?");
    // Measured against YES: x 50 is its first column and y 60 its first row, and neither counts as
    // a hit. y 100 is just below it, and x 140 lies in the gap before NO.
    for (QPoint p : {QPoint(50, 22 + 80), QPoint(140, 22 + 80), QPoint(80, 22 + 60), QPoint(80, 22 + 100)})
        QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseClick(dialog, Qt::RightButton, Qt::NoModifier, QPoint(80, 22 + 80));
    EXPECT_TRUE(posted_messages().empty());
    EXPECT_EQ(confirm_dialog_state.cursor, 1);
}

TEST_F(ConfirmDialogTest, HalvardClickIsTestedInDesignPixels) {
    set_subsystem_hook(SubsystemHook::panel_mode, &halvard_panel_mode_hook);
    set_setup_value(45, 2);   // cursor starts on YES, so the click must move it
    open_confirm_dialog(asking, "Sure?");
    // Design (300, 80) is inside CANCEL (280-339); at widget scale it is (600, 22 + 144).
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(600, 22 + 144));
    // Taken as widget pixels, x 600 would lie beyond CANCEL's last column, 339, and the cursor
    // would stay at 0.
    EXPECT_EQ(confirm_dialog_state.cursor, 2);
    deliver_to_dialog();
    EXPECT_STREQ(command_line_text, "N");
}

TEST_F(ConfirmDialogTest, TitleBarClicksNeverReachTheButtonsAndTheCloseBoxAnswersNo) {
    // With the cursor starting on YES an Enter would answer Y, so the N at the end has to come
    // from the close message.
    set_setup_value(45, 2);
    open_confirm_dialog(asking, "Sure?");
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(80, 10));
    EXPECT_TRUE(posted_messages().empty());
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(390, 10));
    EXPECT_EQ(posted_messages(), (std::vector<Posted>{{confirm_dialog_id, message_close, 0, 0}}));
    deliver_to_dialog();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_STREQ(command_line_text, "N");
    EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking});
}

TEST_F(ConfirmDialogTest, RemoteControlForwardsTheClickInDesignPixels) {
    set_subsystem_hook(SubsystemHook::panel_mode, &halvard_panel_mode_hook);
    set_subsystem_hook(SubsystemHook::remote_control_active, &remote_on);
    set_subsystem_hook(SubsystemHook::forward_input_to_linked_console, &record_forward);
    open_confirm_dialog(asking, "Sure?");
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(400, 122));
    EXPECT_EQ(forwarded_calls, 1);
    EXPECT_EQ(forwarded.a, confirm_dialog_id);
    // The row comes before the column: b is y, (122 - 22) / 1.8 = 55.6 cut to 55, and c is x, 400
    // / 2 = 200.
    EXPECT_EQ(forwarded.b, 55);
    EXPECT_EQ(forwarded.c, 200);
    EXPECT_EQ(forwarded.d, 1);
    EXPECT_TRUE(posted_messages().empty());
    EXPECT_EQ(confirm_dialog_state.open, 1);
}

TEST_F(ConfirmDialogTest, PcKeysGoToTheConsoleKeyHandlingNotStraightToTheDialog) {
    command_line_text[0] = 0;
    open_confirm_dialog(asking, "Sure?");
    // Had the dialog taken the key, it would have closed and posted an Enter; instead it stays
    // open with a lower-case y in the line.
    QTest::keyClick(dialog, Qt::Key_Y);
    // The key handling typed it: the dialog did not take the key itself.
    EXPECT_STREQ(command_line_text, "y");
    command_line_text[0] = 0;
    EXPECT_EQ(confirm_dialog_state.open, 1);
    EXPECT_TRUE(posted_messages().empty());
}

TEST_F(ConfirmDialogTest, GrabShowsTheQuestionBoxAndTheCursorButtonInAccent) {
    set_colour_scheme(5);   // flat faces, so a pixel reads the colour itself
    open_confirm_dialog(asking, "Sure?");
    const QImage image = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The contents start 2 pixels in and 22 down. The mask drops the alpha byte, which is 0xFF in
    // this format, so colours compare as plain 0xRRGGBB.
    auto at = [&](int x, int y) { return image.pixel(2 + x, 22 + y) & 0xFFFFFF; };
    EXPECT_EQ(at(195, 75), 0x0000FFu);   // NO, under the cursor: accent face
    EXPECT_EQ(at(60, 66), 0xFFFFFFu);    // YES: light face
    EXPECT_EQ(at(300, 92), 0xFFFFFFu);   // CANCEL: light face
    EXPECT_EQ(at(12, 7), 0xFFFFFFu);     // the question box
    EXPECT_EQ(at(5, 50), 0xD4D0C8u);     // background between box and buttons
    EXPECT_EQ(at(140, 80), 0xD4D0C8u);   // between two buttons
}

}  // namespace
