// The keyboard and keypad dialog on an offscreen widget: opening forms and sizes, the Enter that
// accepts at once, the keys under the cursor and under a click, cursor movement between the rows,
// the shifted keys, the cancel of an outside hide, and a grab.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cstring>
#include <vector>

#include "console/windows/colour_schemes.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/tests/dialog_test_state.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_messages.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int asking = 14;
const Posted enter_to_asking{asking, message_command, command_key, 0x80000D};
const Posted cancel_to_asking{asking, message_command, command_cancel, 0};

int key(int code) { return 0x800000 | code; }
// A COPY waiting for its destination while the dialog asks.
constexpr uint16_t pending_copy = mode_copy | mode_waiting;

class KeyboardDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_dialog_test_state();
        reset_command_state();
        command_mode = pending_copy;
        host = new PanelHost(800, 600);
        dialog = new KeyboardDialog(host);
    }
    void TearDown() override {
        close_keyboard_dialog();
        delete host;
        set_key_down(key_shift, 0);
        note_caps_lock(false, 'a', false);
        reset_command_state();
        reset_subsystem_hooks();
        clear_window_messages();
        set_command_line_text("");
        set_colour_scheme(1);
    }
    void deliver_to_dialog() { deliver_posted_to(keyboard_dialog_id); }
    // A click in the middle of a key of the table that is showing.
    void click(const DialogButton& k) {
        QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(k.x + k.width / 2, 22 + k.y + k.height / 2));
        deliver_to_dialog();
    }
    PanelHost* host = nullptr;
    KeyboardDialog* dialog = nullptr;
};

TEST_F(KeyboardDialogTest, FormsAndSizes) {
    open_keyboard_dialog(asking, "Name", "");
    EXPECT_EQ(dialog->size(), QSize(796, 305));
    EXPECT_EQ(keyboard_dialog_state.cursor, 27);
    EXPECT_EQ(dialog->pos(), host->mapToGlobal(QPoint(2, 205)));
    close_keyboard_dialog();
    set_keyboard_dialog_keypad();
    open_keyboard_dialog(asking, "Number", "");
    EXPECT_EQ(dialog->size(), QSize(295, 400));
    EXPECT_EQ(keyboard_dialog_state.cursor, 20);
    EXPECT_EQ(dialog->pos(), host->mapToGlobal(QPoint(252, 135)));
    close_keyboard_dialog();
    open_keyboard_dialog(asking, "Name", "");   // no keypad asked this time
    EXPECT_EQ(dialog->size(), QSize(796, 305));
    close_keyboard_dialog();
    set_subsystem_hook(SubsystemHook::panel_mode, &halvard_panel_mode_hook);
    open_keyboard_dialog(asking, "Name", "");
    EXPECT_EQ(dialog->size(), QSize(1592, 549));
}

TEST_F(KeyboardDialogTest, TypedEnterAtOnceAcceptsTheInitialText) {
    open_keyboard_dialog(asking, "Cue name", "Opening");
    EXPECT_STREQ(command_line_text, "Opening");
    keyboard_dialog_command(command_key, key(13));
    EXPECT_STREQ(command_line_text, "Opening");
    EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking});
    EXPECT_EQ(keyboard_dialog_state.open, 0);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(KeyboardDialogTest, AnEmptyInitialTextKeepsWhatIsTyped) {
    set_command_line_text("Wash");
    open_keyboard_dialog(asking, "Cue name", "");
    EXPECT_STREQ(command_line_text, "Wash");
    close_keyboard_dialog();
    open_keyboard_dialog(asking, "Cue name", nullptr);
    EXPECT_STREQ(command_line_text, "Wash");
}

TEST_F(KeyboardDialogTest, AfterACursorKeyEnterPressesTheKeyUnderTheCursor) {
    open_keyboard_dialog(asking, "Cue name", "ab");
    keyboard_dialog_command(command_key, key(18));   // RET -> "]"
    keyboard_dialog_command(command_key, key(13));
    EXPECT_STREQ(command_line_text, "ab]");
    EXPECT_EQ(keyboard_dialog_state.open, 1);
    EXPECT_TRUE(posted_messages().empty());
    set_key_down(key_shift, 1);
    keyboard_dialog_command(command_key, key(13));
    EXPECT_STREQ(command_line_text, "ab]}");
}

TEST_F(KeyboardDialogTest, ClickedKeysTypeAcceptCancelAndBlank) {
    open_keyboard_dialog(asking, "Name", "x");
    click(keyboard_keys[15]);   // "q", although Enter would accept at once
    EXPECT_STREQ(command_line_text, "xq");
    EXPECT_EQ(keyboard_dialog_state.cursor, 15);
    click(keyboard_keys[1]);    // BLANK
    EXPECT_STREQ(command_line_text, "");
    EXPECT_EQ(keyboard_dialog_state.open, 1);
    click(keyboard_keys[4]);    // "3"
    click(keyboard_keys[27]);   // RET
    EXPECT_STREQ(command_line_text, "3");
    EXPECT_EQ(posted_messages(), std::vector<Posted>{enter_to_asking});
    EXPECT_EQ(command_mode, pending_copy);

    clear_window_messages();
    open_keyboard_dialog(asking, "Name", "");
    click(keyboard_keys[0]);    // CLOSE
    EXPECT_EQ(posted_messages(), std::vector<Posted>{cancel_to_asking});
    EXPECT_EQ(command_mode, 0);
    EXPECT_FALSE(dialog->isVisible());
}

// A patch address as an operator types it on a touch screen: the keypad's own "@" key, and on the
// keyboard the shifted "'" key.
TEST_F(KeyboardDialogTest, TheAtSignIsAKeyOfTheKeypadAndTheShiftedQuoteOfTheKeyboard) {
    set_keyboard_dialog_keypad();
    open_keyboard_dialog(asking, "Patch", "");
    for (int k : {14, 17, 14, 5, 14}) click(keypad_keys[k]);   // 1 @ 1 - 1
    EXPECT_STREQ(command_line_text, "1@1-1");
    close_keyboard_dialog();
    open_keyboard_dialog(asking, "Patch", "2");
    set_key_down(key_shift, 1);
    click(keyboard_keys[39]);
    EXPECT_STREQ(command_line_text, "2@");
}

// The PC keyboard's caps lock, pressed while the dialog has the keyboard, makes the on-screen keys
// show and type their shifted characters; a small letter typed on the PC says it is off again.
TEST_F(KeyboardDialogTest, WithCapsLockOnTheKeysShowAndTypeTheirShiftedCharacters) {
    open_keyboard_dialog(asking, "Name", "");
    QTest::keyClick(dialog, Qt::Key_CapsLock);
    click(keyboard_keys[15]);   // "q"
    click(keyboard_keys[2]);    // "1"
    EXPECT_STREQ(command_line_text, "Q!");
    const QImage shifted = dialog->grab().toImage();
    QTest::keyClick(dialog, Qt::Key_CapsLock);
    click(keyboard_keys[15]);
    EXPECT_STREQ(command_line_text, "Q!q");
    EXPECT_NE(dialog->grab().toImage(), shifted);

    // A capital typed without SHIFT: the lock was switched on while another program had the
    // keyboard. A small letter without SHIFT: it is off.
    QTest::keyClick(dialog, 'W');
    EXPECT_TRUE(caps_lock_on());
    set_command_line_text("");
    click(keyboard_keys[16]);   // "w"
    EXPECT_STREQ(command_line_text, "W");
    QTest::keyClick(dialog, 'w');
    EXPECT_FALSE(caps_lock_on());
}

TEST_F(KeyboardDialogTest, CursorMovesBetweenTheRows) {
    struct Case {
        bool keypad;
        int from;
        std::vector<int> keys;
        int to;
    } cases[] = {
        {false, 27, {17}, 52},       {false, 27, {17, 16}, 27},   {false, 45, {17, 16}, 45},
        {false, 5, {16}, 0},         {false, 10, {16}, 1},        {false, 0, {16}, 0},
        {false, 20, {16}, 7},        {false, 45, {16}, 33},       {false, 30, {17}, 42},
        {false, 39, {19}, 27},       {false, 51, {19}, 27},       {false, 52, {19}, 52},
        {false, 52, {17}, 52},       {false, 3, {22}, 0},         {false, 3, {23}, 52},
        {false, 45, {23, 16}, 45},   {false, 40, {18, 17, 16}, 39},
        {true, 20, {16}, 17},        {true, 0, {16}, 0},          {true, 1, {16}, 1},
        {true, 3, {16}, 0},          {true, 5, {16}, 1},          {true, 14, {16}, 10},
        {true, 17, {17}, 20},        {true, 6, {17}, 10},         {true, 20, {19}, 20},
        {true, 0, {18}, 0},          {true, 7, {23}, 20},
    };
    for (const Case& c : cases) {
        if (c.keypad) set_keyboard_dialog_keypad();
        open_keyboard_dialog(asking, "p", "");
        keyboard_dialog_state.cursor = uint16_t(c.from);
        keyboard_dialog_state.row_memory = int16_t(c.from);
        for (int k : c.keys) keyboard_dialog_command(command_key, key(k));
        EXPECT_EQ(keyboard_dialog_state.cursor, c.to) << (c.keypad ? "keypad " : "keyboard ") << c.from;
        EXPECT_EQ(keyboard_dialog_state.accept_at_once, 0);
        close_keyboard_dialog();
    }
    EXPECT_TRUE(posted_messages().empty());
}

TEST_F(KeyboardDialogTest, CancelKeyAndOutsideHideCancelTheAskingWindow) {
    open_keyboard_dialog(asking, "Name", "");
    keyboard_dialog_command(command_key, key(186));
    EXPECT_EQ(posted_messages(), std::vector<Posted>{cancel_to_asking});
    EXPECT_EQ(command_mode, 0);
    clear_window_messages();
    command_mode = pending_copy;

    open_keyboard_dialog(asking, "Name", "");
    dispatch_window_message(keyboard_dialog_id, message_close, 0, 0);
    EXPECT_EQ(keyboard_dialog_state.open, 0);
    EXPECT_EQ(posted_messages(), std::vector<Posted>{cancel_to_asking});
    EXPECT_EQ(command_mode, 0);
    clear_window_messages();

    open_keyboard_dialog(asking, "Name", "");
    close_keyboard_dialog();
    EXPECT_TRUE(posted_messages().empty());
}

TEST_F(KeyboardDialogTest, GrabShowsTheCursorKeyInAccentAndTheOthersLight) {
    set_colour_scheme(5);
    open_keyboard_dialog(asking, "Name", "");
    const QImage image = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto at = [&](int x, int y) { return image.pixel(2 + x, 22 + y) & 0xFFFFFF; };
    EXPECT_EQ(at(740, 210), 0x0000FFu);   // RET under the cursor
    EXPECT_EQ(at(5, 110), 0xFFFFFFu);     // "q"
    EXPECT_EQ(at(230, 230), 0xFFFFFFu);   // the space bar
    EXPECT_EQ(at(205, 8), 0xFFFFFFu);     // the input box
    EXPECT_EQ(at(100, 8), 0xD4D0C8u);     // beside it
}

}  // namespace
