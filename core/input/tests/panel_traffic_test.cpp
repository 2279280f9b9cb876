// The captured panel traffic: messages framed from the ring (also across its end and after it has
// wrapped), decoded into their lines, and raw bytes sent to the panel only in board-test mode.
#include "core/input/panel_traffic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/panel_firmware.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/tests/hook_recorder.h"

namespace {

// The decoder writes its line into the caller's buffer and returns the direction, which the cases
// below expect as 1 for lines such as LED updates and 0 for reports such as buttons and faders.
// The direction pointer is optional, so a caller that wants only the text can leave it out.
std::string decoded(const std::vector<uint8_t>& bytes, int* direction = nullptr) {
    char line[200];
    const int tx = decode_panel_message(line, sizeof line, bytes.data(), int(bytes.size()));
    if (direction) *direction = tx;
    return line;
}

TEST(PanelTraffic, MessagesDecodeIntoTheirLines) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* line;
        int tx;
    };
    // A command byte has its top bit clear and the data bytes after it have theirs set, so 0x85 in
    // the LED case carries 5. MIDI bytes travel as two halves: 0x89 and 0x80 give 90. Timecode
    // runs from frames up to hours, and its digits read as hex: 0x95, 0x98, 0xa7, 0x81 give
    // 1:27:18/15. An unknown message shows absent bytes as 00, and a lone data byte is reported as
    // unknown data.
    const Case cases[] = {
        {{2}, "Initialise", 1},
        {{3, 0x81, 0x8f}, "Start tasks 01 0f", 1},
        {{7, 0x80, 0x85, 0x81}, "LED update 5 state 1", 1},
        {{33, 0x85, 0xc1}, "Button 133 pressed", 0},
        {{33, 0x85, 0x81}, "Button 133 released", 0},
        {{34, 0xff, 0x87}, "Fader 3 level 255", 0},
        {{35, 0xff, 0x82}, "Encoder 2 change -1", 0},
        {{36, 0x90, 0xa0, 0xc2}, "Touch panel 144 160 pressed", 0},
        {{37, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}, "Audio  1 2 3 4 5 6 7", 0},
        {{19}, "heartbeat", 1},
        {{97, 0x81}, "Timecode rx on", 1},
        {{101, 0x80}, "Timecode tx off", 1},
        {{109, 0x81, 0x95, 0x98, 0xa7, 0x81}, "TC 01 <1:27:18/15>", 0},
        {{111, 0x80, 0x89, 0x80, 0x83, 0x8c, 0x87, 0x8f}, "Midi 90 3c 7f", 0},
        {{112, 0x82, 0x8f, 0x80, 0x80, 0x81}, "MidiSysX f00100", 0},
        {{60, 0x81, 'H' | 0x80, 'i' | 0x80}, "Wing master 1 text \"Hi          \" ", 1},
        {{1, 0x80}, "Unknown cmd hex 01 80 00", 1},
        {{0x9a}, "Unknown data hex 9a 00 00", 1},
    };
    for (const Case& c : cases) {
        int tx = -1;
        EXPECT_EQ(decoded(c.bytes, &tx), c.line);
        EXPECT_EQ(tx, c.tx) << c.line;
    }
}

// The ring is one global shared by these tests, and two of them leave capture off, so each test
// starts from a reset ring with capture switched on again.
class PanelTrafficRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_panel_traffic();
        panel_traffic_ring.capture = true;
    }
    void append(std::vector<uint8_t> bytes) { append_panel_traffic(bytes.data(), int(bytes.size())); }
    // Every message of the ring as "offset:line".
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        // Framing has to come first, because it returns the number of messages whose indexes the
        // seek then accepts. Each seek leaves the message's ring offset in current and its bytes
        // in one piece in message, even when they lie across the ring's end.
        const int n = frame_panel_traffic();
        for (int k = 0; k < n; ++k) {
            seek_panel_message(uint16_t(k));
            // A negative offset means the seek found no message, so the list ends here instead of
            // decoding what the buffer held before.
            if (panel_traffic_ring.current < 0) break;
            char line[200];
            decode_panel_message(line, sizeof line, panel_traffic_ring.message, panel_traffic_ring.current_length);
            out.push_back(std::to_string(panel_traffic_ring.current) + ":" + line);
        }
        return out;
    }
};

TEST_F(PanelTrafficRingTest, AnEmptyRingHoldsNoMessages) { EXPECT_TRUE(listed().empty()); }

TEST_F(PanelTrafficRingTest, TheRingFramesMessagesByTheirCommandBytes) {
    // The command bytes stand at offsets 0, 1 and 4. Backlight takes one data byte, 0x90 for 16,
    // so 0x95 at offset 6 belongs to no command and is listed by itself.
    append({2, 33, 0x85, 0xc1, 6, 0x90, 0x95});
    EXPECT_EQ(listed(), (std::vector<std::string>{"0:Initialise", "1:Button 133 pressed", "4:Backlight LCD brightness 16",
                                                  "6:Unknown data hex 95 00 00"}));
}

TEST_F(PanelTrafficRingTest, AMessageOverTheEndIsShownWholeAndTheOldestFollowsTheWritePosition) {
    // Fill to three bytes short of the end with LED clears, then a Button message across the end.
    std::vector<uint8_t> clears(panel_traffic_size - 2, 9);
    append(clears);
    // Command 33 lands at offset size - 2 and 0x85 at size - 1; 0xc1 wraps to offset 0 and the 2
    // goes to offset 1. The next write position is therefore 2, where the oldest surviving LED
    // clear stands.
    append({33, 0x85, 0xc1, 2});
    panel_traffic_ring.capture = false;
    const std::vector<std::string> lines = listed();
    // The checks below index the last two entries, so a shorter list has to end the test here.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "1:Initialise") << "the write position's message ends the list";
    EXPECT_EQ(lines[lines.size() - 2], std::to_string(panel_traffic_size - 2) + ":Button 133 pressed");
    EXPECT_EQ(lines.front(), "2:LED clear") << "the oldest whole message comes after the write position";
}

TEST_F(PanelTrafficRingTest, FreezeStopsTheCapture) {
    panel_traffic_ring.capture = false;
    append({2});
    EXPECT_TRUE(listed().empty());
}

TEST(PanelBytes, RawBytesGoToThePanelOnlyInBoardTestMode) {
    reset_subsystem_hooks();
    record_front_panel_link();
    board_test_active = false;
    // The return value is the number of bytes sent, so 0 means the string was refused as a whole.
    EXPECT_EQ(send_panel_hex_string("02 09"), 0);
    EXPECT_TRUE(front_panel_link_messages().empty());
    board_test_active = true;
    EXPECT_EQ(send_panel_hex_string("02,09"), 2);
    EXPECT_EQ(current_command_line_message().text, "Sent 02 09");
    EXPECT_EQ(front_panel_link_messages(), (std::vector<std::vector<uint8_t>>{{0x02, 0x09}}))
        << "the link captures what it takes";
    // There is no fixture here to restore this global, and later tests would otherwise run in
    // board-test mode.
    board_test_active = false;
    reset_subsystem_hooks();
}

// Spaces, commas and hyphens all separate numbers, and the message repeats the bytes as two
// lower-case hex digits each. For 1AB the low eight bits leave ab.
TEST(PanelBytes, TypedHexNumbersBecomeOneByteEach) {
    struct Case {
        const char* typed;
        int sent;
        // Null where nothing is sent; the message is then not checked.
        const char* shown;
    } cases[] = {
        {"7 82 81 81", 4, "Sent 07 82 81 81"},
        {"7-82-", 3, "Sent 07 82 00"},         // a separator after the last number adds a 0 byte
        {"1AB,ff", 2, "Sent ab ff"},           // only the low 8 bits of a number, either case
        {"  ", 0, nullptr},
    };
    reset_subsystem_hooks();
    board_test_active = true;
    for (const Case& c : cases) {
        reset_panel_traffic();
        // Without this an earlier round's Sent line could satisfy the next check.
        clear_command_line_message();
        EXPECT_EQ(send_panel_hex_string(c.typed), c.sent) << c.typed;
        if (c.shown) {
            EXPECT_EQ(current_command_line_message().text, c.shown) << c.typed;
        }
    }
    board_test_active = false;
}

}  // namespace
