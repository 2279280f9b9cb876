// The dialog-state message between linked consoles: writing and reading it, the refusal of every
// length that passes its limit or the bytes that came, and the confirm dialog's mirror.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/windows/confirm_dialog.h"
#include "console/windows/dialog_state_message.h"
#include "console/windows/remote_dialog_state.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

// Builds a message that exactly fills its buffer. The parts are std::string objects made with
// explicit lengths where zero bytes belong to them, since a plain literal would end at the first
// zero.
std::vector<uint8_t> message(uint16_t kind, uint16_t count, uint16_t cursor, std::string bitmap, std::string text) {
    std::vector<uint8_t> out(dialog_state_header_size + bitmap.size() + text.size());
    const size_t n = write_dialog_state_message(out.data(), out.size(), kind, count, cursor,
                                                reinterpret_cast<const uint8_t*>(bitmap.data()), bitmap.size(),
                                                text.data(), text.size());
    EXPECT_EQ(n, out.size());
    return out;
}

// Header fields as they would come off the wire, whatever the bytes after them.
std::vector<uint8_t> raw_header(uint16_t bitmap_length, uint16_t text_length, size_t body) {
    // The body size is independent of the lengths claimed in the header, so a test can claim more
    // than it sends.
    std::vector<uint8_t> out(dialog_state_header_size + body, 'x');
    const uint16_t fields[5] = {10, 0, 0, bitmap_length, text_length};
    for (int i = 0; i < 5; ++i) {
        // Each field goes low byte first: 9999 is 0x270F and is stored as 0F 27.
        out[2 * i] = uint8_t(fields[i]);
        out[2 * i + 1] = uint8_t(fields[i] >> 8);
    }
    return out;
}

// A negative result means there is no string n. It gets a marker text of its own, to keep it apart
// from a string that is there but empty.
std::string string_of(const DialogStateMessage& m, int n, size_t room = 64) {
    std::vector<char> out(room);
    return dialog_state_string(m, n, out.data(), out.size()) < 0 ? "<none>" : std::string(out.data());
}

int remote_on(const HookArgs&) { return 1; }

TEST(DialogStateMessageTest, WrittenMessageReadsBack) {
    // The strings are numbered from 0, so Pick is 0 and Three is 4. With their terminators they
    // take 5 + 6 + 4 + 4 + 6 = 25 bytes.
    const std::vector<uint8_t> bytes = message(11, 3, 2, std::string("\x05\x01", 2), std::string("Pick\0typed\0One\0Two\0Three\0", 25));
    DialogStateMessage m;
    ASSERT_EQ(parse_dialog_state_message(bytes.data(), bytes.size(), m), 1);
    EXPECT_EQ(m.kind, 11);
    EXPECT_EQ(m.count, 3);
    EXPECT_EQ(m.cursor, 2);
    EXPECT_EQ(m.bitmap_length, 2);
    EXPECT_EQ(m.bitmap[0], 5);
    EXPECT_EQ(m.bitmap[1], 1);
    EXPECT_EQ(string_of(m, 0), "Pick");
    EXPECT_EQ(string_of(m, 1), "typed");
    EXPECT_EQ(string_of(m, 4), "Three");
    EXPECT_EQ(string_of(m, 5), "<none>");
    EXPECT_EQ(string_of(m, 4, 4), "Thr");   // cut to the room given, terminated
}

// The bitmap may have 20 bytes, the text 9999, and both together no more than came after the
// header. Claiming 10 and 10 with 19 bytes sent is refused, although each part alone would fit.
TEST(DialogStateMessageTest, EveryLengthIsBoundedByItsLimitAndTheBytesThatCame) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int accepted;
    } cases[] = {
        {"header only", raw_header(0, 0, 0), 1},
        {"one byte short of a header", std::vector<uint8_t>(dialog_state_header_size - 1, 0), 0},
        {"bitmap of 20", raw_header(20, 0, 20), 1},
        {"bitmap of 21", raw_header(21, 0, 21), 0},
        {"bitmap longer than the bytes", raw_header(8, 0, 7), 0},
        {"text of 9999", raw_header(0, 9999, 9999), 1},
        {"text of 10000", raw_header(0, 10000, 10000), 0},
        {"text longer than the bytes", raw_header(0, 100, 99), 0},
        {"bitmap and text together longer", raw_header(10, 10, 19), 0},
        {"largest fields", raw_header(0xFFFF, 0xFFFF, 64), 0},
    };
    for (const Case& c : cases) {
        DialogStateMessage m;
        // 77 is a marker that must survive a refusal: the caller's message keeps its old kind
        // unless the lengths have passed.
        m.kind = 77;
        EXPECT_EQ(parse_dialog_state_message(c.bytes.data(), c.bytes.size(), m), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(m.kind, 77) << c.what;
        }
    }
    uint8_t out[64];
    EXPECT_EQ(write_dialog_state_message(out, sizeof out, 2, 0, 0, nullptr, 21, nullptr, 0), 0u);
    // 60 bytes of text do not fit into 64 beside the ten header bytes. The refusal has to come
    // before any copying, since the literal is far shorter than the 60 claimed.
    EXPECT_EQ(write_dialog_state_message(out, sizeof out, 2, 0, 0, nullptr, 0, "long text", 60), 0u);
}

TEST(DialogStateMessageTest, StringsStopAtTheEndOfTheBlock) {
    // The last string has no terminator: it ends where the block ends, not in the bytes after it.
    std::vector<uint8_t> bytes = message(10, 0, 0, "", std::string("Sure?\0typ", 9));
    // The text length in the header stays 9, so X lies outside the block. Surplus bytes do not
    // make the message invalid.
    bytes.push_back('X');
    DialogStateMessage m;
    ASSERT_EQ(parse_dialog_state_message(bytes.data(), bytes.size(), m), 1);
    EXPECT_EQ(string_of(m, 1), "typ");
    EXPECT_EQ(string_of(m, 2), "<none>");
    const std::vector<uint8_t> empty = message(2, 0, 0, "", "");
    ASSERT_EQ(parse_dialog_state_message(empty.data(), empty.size(), m), 1);
    EXPECT_EQ(string_of(m, 0), "<none>");
}

TEST(DialogStateMessageTest, FastOptionWordsMustLieInsideTheBlock) {
    // Fast, an empty string, Blind and High take 5 + 1 + 6 + 5 = 17 of the 21 bytes. The last four
    // hold two words, low byte first: 01 00 is 1 and 00 01 is 0x100.
    const std::vector<uint8_t> bytes = message(12, 2, 0, "", std::string("Fast\0\0Blind\0High\0\x01\x00\x00\x01", 21));
    DialogStateMessage m;
    ASSERT_EQ(parse_dialog_state_message(bytes.data(), bytes.size(), m), 1);
    uint16_t words[10] = {};
    ASSERT_EQ(dialog_state_option_words(m, 3, words, 2), 1);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 0x100);
    // Three words need 6 bytes where 4 are left, and 11 would need 22. String 9 does not exist, so
    // there is no place to read words from.
    EXPECT_EQ(dialog_state_option_words(m, 3, words, 3), 0);
    EXPECT_EQ(dialog_state_option_words(m, 3, words, 11), 0);
    EXPECT_EQ(dialog_state_option_words(m, 9, words, 1), 0);
}

class RemoteConfirmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is made, so this comes before
        // the host and the dialog.
        widget_test_application();
        reset_subsystem_hooks();
        reset_setup_values();
        clear_window_messages();
        set_command_line_text("");
        host = new PanelHost(800, 600);
        dialog = new ConfirmDialog(host);
    }
    void TearDown() override {
        close_confirm_dialog();
        delete host;
        reset_subsystem_hooks();
        clear_window_messages();
        set_command_line_text("");
    }
    PanelHost* host = nullptr;
    ConfirmDialog* dialog = nullptr;
};

TEST_F(RemoteConfirmTest, StateOfTheLocalConfirmDialog) {
    uint8_t out[300];
    DialogStateMessage m;
    // With no dialog open the state is a bare header, without strings.
    ASSERT_EQ(confirm_dialog_state_message(out, sizeof out), dialog_state_header_size);
    ASSERT_EQ(parse_dialog_state_message(out, dialog_state_header_size, m), 1);
    EXPECT_EQ(m.kind, dialog_state_confirm);

    open_confirm_dialog(12, "Delete cue 3.  Are you sure?");
    set_command_line_text("y");
    const size_t n = confirm_dialog_state_message(out, sizeof out);
    ASSERT_EQ(parse_dialog_state_message(out, n, m), 1);
    EXPECT_EQ(m.kind, 10);
    EXPECT_EQ(m.cursor, 1);
    EXPECT_EQ(string_of(m, 0), "Delete cue 3.  Are you sure?");
    EXPECT_EQ(string_of(m, 1), "y");
    // One byte less than the message needs gives 0, not a shortened message.
    EXPECT_EQ(confirm_dialog_state_message(out, n - 1), 0u);
}

TEST_F(RemoteConfirmTest, ReceivedStateOpensAndClosesTheMirrorOnlyUnderRemoteControl) {
    // The question and an empty typed text: 11 characters and 2 terminators make 13 bytes.
    const std::vector<uint8_t> open = message(10, 0, 0, "", std::string("Erase show?\0\0", 13));
    const std::vector<uint8_t> closed = message(2, 0, 0, "", "");
    // The same bytes are refused here and accepted below; what differs is the remote control hook.
    EXPECT_EQ(apply_remote_dialog_state(open.data(), open.size()), 0);
    EXPECT_EQ(confirm_dialog_state.open, 0);

    set_subsystem_hook(SubsystemHook::remote_control_active, &remote_on);
    // The header still claims 13 bytes of text but 12 came, so nothing of the state is applied.
    EXPECT_EQ(apply_remote_dialog_state(open.data(), open.size() - 1), 0);
    EXPECT_EQ(confirm_dialog_state.open, 0);
    EXPECT_EQ(apply_remote_dialog_state(open.data(), open.size()), 1);
    EXPECT_EQ(confirm_dialog_state.open, 1);
    EXPECT_EQ(confirm_dialog_state.target, 4);
    EXPECT_STREQ(confirm_dialog_state.question, "Erase show?");
    EXPECT_TRUE(dialog->isVisible());

    EXPECT_EQ(apply_remote_dialog_state(closed.data(), closed.size()), 1);
    EXPECT_EQ(confirm_dialog_state.open, 0);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(queued_window_messages(), 0);   // the mirror closes without answering

    // Remote control is still on here, so the 0 comes from the kind alone.
    const std::vector<uint8_t> unknown = message(13, 0, 0, "", "");
    EXPECT_EQ(apply_remote_dialog_state(unknown.data(), unknown.size()), 0);
}

}  // namespace
