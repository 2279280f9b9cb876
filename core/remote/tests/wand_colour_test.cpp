// The wand's colour pick on the programmer of a small patch.
#include "core/remote/wand_remote.h"

// Before Qt, whose keywords clash with its field names.
#include "core/programmer/tests/programmer_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/heads/personality.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/net/peer_trust.h"
#include "core/output/tests/private_network.h"
#include "core/programmer/attribute_values.h"
#include "core/show/selection.h"

namespace {

// The wand's colour pick reaches the selected heads: on their mixing attributes as sent, or, for
// heads that mix by hue and saturation, as hue, saturation and intensity.
class WandColourTest : public ProgrammerTest {
protected:
    bool let_in_wand(std::string& why) {
        if (!enter_private_network(why)) return false;
        reset_peer_trust();
        allow_peer(inet_addr("127.0.0.1"));
        set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));   // the wand port is taken on its device
        send(wand_hello, {0, 0, 0, 0, 0});
        return true;
    }
    static void send(uint16_t type, std::vector<uint8_t> payload) {
        std::vector<uint8_t> bytes(wand_header_size + payload.size());
        std::copy(payload.begin(), payload.end(), bytes.begin() + wand_header_size);
        fill_wand_header(bytes.data(), type, 1, uint16_t(payload.size()));
        scramble_wand_message(bytes.data(), bytes.size(), 0x33);
        handle_wand_datagram(bytes.data(), bytes.size(), inet_addr("127.0.0.1"));
    }
    void TearDown() override {
        reset_wand_remote();
        reset_peer_trust();
        reset_board_test_state();
        set_setup_value(125, 0);
        ProgrammerTest::TearDown();
    }
};

TEST_F(WandColourTest, APickSetsTheMixOrTheHueOfTheSelectedHeads) {
    patch(1, 1, make_type("Mix", {0, 16, 17, 18}));
    patch(5, 2, make_type("Hue", {0, 16, 17}, person_hsi_mixing));
    select({1});
    std::string why;
    if (!let_in_wand(why)) GTEST_SKIP() << why;
    send(wand_colour, {10, 20, 30});
    EXPECT_EQ(at(2).value, 10);
    EXPECT_EQ(at(3).value, 20);
    EXPECT_EQ(at(4).value, 30);

    deselect_all_heads();
    select({5});
    // Cyan, magenta, yellow 0, 255, 255: red, which is hue 0, full saturation, half lightness.
    send(wand_colour, {0, 255, 255});
    EXPECT_EQ(at(6).value, 0);
    EXPECT_EQ(at(7).value, 255);
    EXPECT_EQ(at(5).value, 127);
}

// A new head selection reaches the wand even when the command line says the same, flagged so the
// wand asks for the heads' attribute names again.
TEST_F(WandColourTest, ANewSelectionIsPushedFlagged) {
    patch(1, 1, make_type("Spot", {0, 4, 5}));
    patch(5, 2, make_type("Spot", {0, 4, 5}));
    select({1});
    std::string why;
    if (!let_in_wand(why)) GTEST_SKIP() << why;
    set_setup_value(125, 1);   // "Enable remote control"
    wand_tick();               // opens the socket, so that the status goes out
    send_wand_status(true);
    EXPECT_EQ(send_wand_status(false), 0);
    select({5});
    EXPECT_EQ(send_wand_status(false), 1);
    EXPECT_EQ(send_wand_status(false), 0);
}

// The wand's encoder turns the other way from its step, on the attribute it names; the value it
// leaves is shown on the command line. Board test mode only reports the turn.
TEST_F(WandColourTest, EncoderTurnsTheSelectedHeadsAttribute) {
    patch(1, 1, make_type("Spot", {0, 4, 5, 13}));
    select({1});
    std::string why;
    if (!let_in_wand(why)) GTEST_SKIP() << why;
    const uint8_t pan_before = at(2).value, zoom_before = at(4).value;
    send(wand_encoder, {1, 0, 0xfb, 0xff});   // pan, step -5
    EXPECT_GT(at(2).value, pan_before);
    EXPECT_EQ(current_command_line_message().text.rfind("Hd 1 pan ", 0), 0u) << current_command_line_message().text;
    send(wand_encoder, {0x0d, 0x01, 0xfb, 0xff});   // id 256 + 13: zoom
    EXPECT_GT(at(4).value, zoom_before);
    EXPECT_EQ(current_command_line_message().text.rfind("Hd 1 Zoom ", 0), 0u) << current_command_line_message().text;

    board_test_active = board_test_encoders = true;
    const uint8_t pan = at(2).value;
    send(wand_encoder, {1, 0, 3, 0});
    EXPECT_EQ(current_command_line_message().text, "Board test mode.  Wand enc A val -3");
    EXPECT_EQ(at(2).value, pan);
}

// On a 16-bit attribute a wand encoder step is one fine unit, as the SHIFTed encoder's is; an
// 8-bit one moves by the step. The operator's SHIFT is as it was afterwards.
TEST_F(WandColourTest, AnEncoderStepOnASixteenBitAttributeIsAFineUnit) {
    patch(1, 1, make_type("Mover", {4, 4, 5, 5, 13}, 0, {0, channel_fine, 0, channel_fine, 0}));
    select({1});
    std::string why;
    if (!let_in_wand(why)) GTEST_SKIP() << why;
    const auto value16 = [](uint32_t coarse) { return at(coarse).value << 8 | at(coarse + 1).value; };
    struct Case {
        uint8_t id_low, id_high, step_low, step_high;   // encoder id and its signed step, low byte first
        uint32_t channel;
        bool fine;
        int change;
    };
    const Case cases[] = {
        {1, 0, 0xfb, 0xff, 1, true, 5},            // pan, step -5: five fine units up
        {2, 0, 3, 0, 3, true, -3},                 // tilt
        {0x05, 0x01, 0xfe, 0xff, 3, true, 2},      // attribute 5 by number
        {0x0d, 0x01, 0xfc, 0xff, 5, false, 4},     // zoom, 8-bit: four steps
    };
    for (const Case& c : cases) {
        set_selected_heads_attribute(4, 0x8000, nullptr, 2);
        set_selected_heads_attribute(5, 0x8000, nullptr, 2);
        set_selected_heads_attribute(13, 100, nullptr, 0);
        const int before = c.fine ? value16(c.channel) : at(c.channel).value;
        send(wand_encoder, {c.id_low, c.id_high, c.step_low, c.step_high});
        const int after = c.fine ? value16(c.channel) : at(c.channel).value;
        EXPECT_EQ(after - before, c.change) << "encoder " << int(c.id_low);
        EXPECT_FALSE(shift_held()) << "encoder " << int(c.id_low);
    }
    set_key_down(key_shift, 1);
    send(wand_encoder, {1, 0, 0xff, 0xff});
    EXPECT_TRUE(shift_held()) << "the operator's SHIFT stays held";
    set_key_down(key_shift, 0);
}

}  // namespace
