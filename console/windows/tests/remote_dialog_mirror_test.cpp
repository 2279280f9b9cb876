// The dialog-state mirror of the keyboard, select and fast dialogs: the state this console sends
// about each, and the local copy a received state opens, refreshes and closes while this console
// controls another one.
#include <gtest/gtest.h>

// The show model's headers name a member slots, which Qt's keyword macro would take: they come
// before any Qt header.
#include "core/show/programmer_seam.h"

#include <string>
#include <vector>

#include "console/windows/dialog_state_message.h"
#include "console/windows/fast_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/remote_dialog_state.h"
#include "console/windows/select_dialog.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

// Installed as a hook, it makes this console count as controlling another one, the condition under
// which the tests apply received states.
int remote_on(const HookArgs&) { return 1; }

std::string string_of(const DialogStateMessage& m, int n) {
    char text[dialog_state_max_text + 1];
    return dialog_state_string(m, n, text, sizeof text) < 0 ? "<none>" : text;
}

class RemoteDialogMirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        reset_subsystem_hooks();
        reset_setup_values();
        clear_window_messages();
        set_command_line_text("");
        programmer_fan = ProgrammerFan{};
        // The host is the parent of the three dialogs and deletes them with itself, so the plain
        // pointers below need no delete of their own.
        host = new PanelHost(800, 600);
        keyboard = new KeyboardDialog(host);
        select = new SelectDialog(host);
        fast = new FastDialog(host);
    }
    void TearDown() override {
        // The dialog states are globals that outlive the widgets, so they are closed while the
        // widgets still exist.
        close_keyboard_dialog();
        close_select_dialog();
        close_fast_dialog();
        delete host;
        programmer_fan = ProgrammerFan{};
        reset_subsystem_hooks();
        clear_window_messages();
        set_command_line_text("");
    }
    // The state a sender writes, read back as the mirror reads it.
    DialogStateMessage sent(size_t (*sender)(uint8_t*, size_t)) {
        // The bytes stay in the fixture, so apply_sent can play them back after the local dialog
        // has been closed. Another call replaces them.
        size_ = sender(bytes_, sizeof bytes_);
        DialogStateMessage m;
        EXPECT_EQ(parse_dialog_state_message(bytes_, size_, m), 1);
        return m;
    }
    int apply_sent() { return apply_remote_dialog_state(bytes_, size_); }
    uint8_t bytes_[dialog_state_header_size + dialog_state_max_bitmap + dialog_state_max_text];
    size_t size_ = 0;
    PanelHost* host = nullptr;
    KeyboardDialog* keyboard = nullptr;
    SelectDialog* select = nullptr;
    FastDialog* fast = nullptr;
};

TEST_F(RemoteDialogMirrorTest, TheSelectDialogsStateOpensAMirrorWithItsChoicesAndBits) {
    static const SelectChoice choices[3] = {{10, "Universe one"}, {20, "A rather long universe name"}, {30, "Three"}};
    // Choices 0 and 2 are marked, and the same pattern must turn up in the message and in the
    // mirror.
    uint32_t bits = 0b101;
    open_select_dialog(12, "Choose Universe(s) to control", choices, 3, 1, &bits, nullptr);
    set_command_line_text("2");
    const DialogStateMessage m = sent(&select_dialog_state_message);
    EXPECT_EQ(m.kind, 11);
    EXPECT_EQ(m.count, 3);
    EXPECT_EQ(m.cursor, 1);
    ASSERT_EQ(m.bitmap_length, 2);
    EXPECT_EQ(m.bitmap[0], 0b101);
    EXPECT_EQ(string_of(m, 0), "Choose Universe(s) to control");
    EXPECT_EQ(string_of(m, 1), "2");
    // String 0 is the prompt and string 1 the typed text, so the choices begin at string 2 and
    // this is choices[1].
    EXPECT_EQ(string_of(m, 3), "A rather long universe name");
    close_select_dialog();
    // Kind 3 is the closed state of the select dialog, as kind 11 is the open one.
    EXPECT_EQ(sent(&select_dialog_state_message).kind, 3);
    sent(&select_dialog_state_message);
    set_subsystem_hook(SubsystemHook::remote_control_active, &remote_on);
    EXPECT_EQ(apply_sent(), 1);   // closed: nothing to close
    EXPECT_EQ(select_dialog_state.open, 0);

    open_select_dialog(12, "Choose Universe(s) to control", choices, 3, 1, &bits, nullptr);
    sent(&select_dialog_state_message);
    // The dialog is closed between sending and applying, so what opens next is built from the
    // message alone.
    close_select_dialog();
    ASSERT_EQ(apply_sent(), 1);
    const SelectDialogState& s = select_dialog_state;
    EXPECT_EQ(s.open, 1);
    // The mirror answers to window 4, not to window 12 that the sender's dialog was opened for.
    EXPECT_EQ(s.target, 4);
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.cursor, 1);
    EXPECT_STREQ(s.prompt, "Choose Universe(s) to control");
    EXPECT_STREQ(s.choices[1].text, "A rather long u");   // cut to 15
    // The mirror needs a bitmap of its own, since the one given to the sender belongs to the
    // caller.
    ASSERT_NE(s.bitmap, nullptr);
    EXPECT_EQ(s.bitmap[0], 0b101u);
    EXPECT_TRUE(select->isVisible());

    const uint8_t closed[dialog_state_header_size] = {3, 0};
    EXPECT_EQ(apply_remote_dialog_state(closed, sizeof closed), 1);
    EXPECT_EQ(s.open, 0);
    EXPECT_TRUE(s.mirrored.empty());
    EXPECT_TRUE(posted_messages().empty());   // the mirror closes without answering
}

TEST_F(RemoteDialogMirrorTest, AMirroredListLongerThanItsBitmapStillHasABitForEveryChoice) {
    set_subsystem_hook(SubsystemHook::remote_control_active, &remote_on);
    // Two bytes cover 16 of the 200 choices. The mirror must still set aside seven 32-bit words,
    // or toggling the last choice would write past the end.
    const uint8_t bitmap[2] = {0xFF, 0};
    size_ = write_dialog_state_message(bytes_, sizeof bytes_, 11, 200, 199, bitmap, 2, "Pick\0\0", 6);
    ASSERT_EQ(apply_sent(), 1);
    EXPECT_EQ(select_dialog_state.count, 200);
    select_dialog_command(command_key, 0x800000 | 13);   // toggles choice 199
    const uint32_t* bits = select_dialog_state.bitmap;
    EXPECT_EQ(bits[0], 0xFFu);
    // Choice 199 lies in word 6, bit 7, because 199 = 6 * 32 + 7.
    EXPECT_EQ(bits[199 / 32], 1u << (199 % 32));
    EXPECT_STREQ(select_dialog_state.choices[0].text, "");   // texts that did not come stay empty
}

TEST_F(RemoteDialogMirrorTest, TheFastMenusStateShowsTheSameOptionsAndRepaintsOnAChange) {
    // Mode 1 is the option "Sym", so word 1 of the message is set and word 0 is not.
    programmer_fan.fan_centre_mode = 1;
    open_fast_dialog(fast_menu_fan, 0);
    const DialogStateMessage m = sent(&fast_dialog_state_message);
    EXPECT_EQ(m.kind, 12);
    EXPECT_EQ(m.count, 10);
    EXPECT_EQ(string_of(m, 0), "FAN type");
    EXPECT_EQ(string_of(m, 3), "Sym");
    uint16_t words[10] = {};
    // Option n has its text in string n + 2, so the last of the ten is string 11, the number
    // passed here.
    ASSERT_EQ(dialog_state_option_words(m, 11, words, 10), 1);
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[0], 0);
    close_fast_dialog();
    // Copied because the test changes a byte further on and applies the state again.
    std::vector<uint8_t> state(bytes_, bytes_ + size_);

    set_subsystem_hook(SubsystemHook::remote_control_active, &remote_on);
    // Set to another value after the state was taken: if the mirror read the local setting, option
    // 2 would be lit instead of option 1.
    programmer_fan.fan_centre_mode = 2;   // the local settings do not show in the mirror
    ASSERT_EQ(apply_remote_dialog_state(state.data(), state.size()), 1);
    EXPECT_EQ(fast_dialog_state.open, 1);
    EXPECT_EQ(fast_dialog_owner(), 1);
    EXPECT_STREQ(fast_dialog_state.title, "FAN type");
    EXPECT_STREQ(fast_dialog_state.texts[1], "Sym");
    EXPECT_NE(fast_dialog_state.states[1], 0);
    EXPECT_EQ(fast_dialog_state.states[2], 0);
    EXPECT_TRUE(fast->isVisible());
    EXPECT_TRUE(posted_messages().empty());

    ASSERT_EQ(apply_remote_dialog_state(state.data(), state.size()), 1);   // unchanged: no repaint
    EXPECT_TRUE(posted_messages().empty());
    // The ten option words of two bytes close the message, 20 bytes in all. Word 0 starts 20 bytes
    // from the end and word 1 starts 18 from it, with its low byte first.
    state[state.size() - 18] = 0;   // "Sym" (word 1) off
    ASSERT_EQ(apply_remote_dialog_state(state.data(), state.size()), 1);
    EXPECT_EQ(fast_dialog_state.states[1], 0);
    // One update message is posted for the change, whereas applying the same state twice posted
    // none.
    EXPECT_EQ(posted_messages(), (std::vector<Posted>{{fast_dialog_id, message_update, 0, 0}}));

    const uint8_t closed[dialog_state_header_size] = {4, 0};
    EXPECT_EQ(apply_remote_dialog_state(closed, sizeof closed), 1);
    EXPECT_EQ(fast_dialog_state.open, 0);
    EXPECT_EQ(fast_dialog_owner(), 0);
}

TEST_F(RemoteDialogMirrorTest, TheKeypadsStateOpensTheKeypadWithThePromptAndTheTypedText) {
    // Chosen before opening, so that the dialog comes up as a keypad and its state is sent as kind
    // 9.
    set_keyboard_dialog_keypad();
    open_keyboard_dialog(14, "Cue number", "");
    set_command_line_text("12");
    const DialogStateMessage m = sent(&keyboard_dialog_state_message);
    EXPECT_EQ(m.kind, 9);
    EXPECT_EQ(m.cursor, 20);
    EXPECT_EQ(string_of(m, 0), "Cue number");
    EXPECT_EQ(string_of(m, 1), "12");
    close_keyboard_dialog();
    // Cleared so that the "12" seen later must have come out of the message.
    set_command_line_text("");

    set_subsystem_hook(SubsystemHook::remote_control_active, &remote_on);
    ASSERT_EQ(apply_sent(), 1);
    EXPECT_EQ(keyboard_dialog_state.open, 1);
    EXPECT_EQ(keyboard_dialog_state.keypad, 1);
    // As with the select dialog, the mirror is opened for window 4 and not for the sender's 14.
    EXPECT_EQ(keyboard_dialog_state.target, 4);
    EXPECT_STREQ(keyboard_dialog_state.prompt, "Cue number");
    EXPECT_STREQ(command_line_text, "12");
    EXPECT_TRUE(keyboard->isVisible());
    // For the keyboard and the keypad the closed state is kind 0.
    const uint8_t closed[dialog_state_header_size] = {0, 0};
    EXPECT_EQ(apply_remote_dialog_state(closed, sizeof closed), 1);
    EXPECT_EQ(keyboard_dialog_state.open, 0);
    EXPECT_TRUE(posted_messages().empty());
}

// A password typed into the keyboard dialog leaves this console only as stars, as the mirrored
// command line shows it; the prompt still goes as it is.
TEST_F(RemoteDialogMirrorTest, APasswordBeingTypedGoesToTheControllingConsoleAsStars) {
    open_keyboard_dialog(4, "Enter web server password", "");
    set_command_line_text("s3cret");
    const DialogStateMessage m = sent(&keyboard_dialog_state_message);
    EXPECT_EQ(string_of(m, 0), "Enter web server password");
    // One star per typed character, so the length of the text still shows.
    EXPECT_EQ(string_of(m, 1), "******");
    // Searches the whole message by its length, zeros included, so the text cannot hide in a
    // string the test does not read.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes_), size_).find("s3cret"), std::string::npos);
    close_keyboard_dialog();
    set_command_line_text("s3cret");
    open_keyboard_dialog(4, "Enter show name", "s3cret");
    // The same text under an ordinary prompt is sent as typed.
    EXPECT_EQ(string_of(sent(&keyboard_dialog_state_message), 1), "s3cret");
}

}  // namespace
