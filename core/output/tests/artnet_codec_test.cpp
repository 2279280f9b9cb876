#include "core/output/artnet_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ArtnetCodec, DmxPacketLayout) {
    uint8_t slots[512];
    for (int i = 0; i < 512; ++i) slots[i] = uint8_t(i * 7);
    uint8_t p[artnet_dmx_size];
    ASSERT_EQ(build_artnet_dmx(p, slots, 0x0012, 5, 9), 530u);
    const uint8_t head[18] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0, 14, 9, 5, 0x12, 0x00, 2, 0};
    EXPECT_EQ(0, std::memcmp(p, head, 18));
    EXPECT_EQ(0, std::memcmp(p + 18, slots, 512));
    build_artnet_dmx(p, slots, 0x0312, 0, 0);
    EXPECT_EQ(p[14], 0x12);
    EXPECT_EQ(p[15], 0x03);
}

TEST(ArtnetCodec, PollAndPollReplyLayout) {
    uint8_t poll[artnet_poll_size];
    ASSERT_EQ(build_artnet_poll(poll), 14u);
    const uint8_t expected_poll[14] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0, 14, 0, 0};
    EXPECT_EQ(0, std::memcmp(poll, expected_poll, 14));

    ArtnetPortSwitches ports{{0x10, 0x11, 0x12, 0x13}, {0x20, 0x21, 0x22, 0x23}};
    uint8_t r[artnet_poll_reply_size];
    const uint8_t own[4] = {127, 0, 0, 1};
    uint32_t own_address;
    std::memcpy(&own_address, own, 4);
    ASSERT_EQ(build_artnet_poll_reply(r, own_address, ports), 422u);
    EXPECT_EQ(r[8], 0x00);
    EXPECT_EQ(r[9], 0x21);
    EXPECT_EQ(0, std::memcmp(r + 10, own, 4));
    EXPECT_EQ(r[14], 0x36);   // 6454 little-endian
    EXPECT_EQ(r[15], 0x19);
    EXPECT_EQ(r[16], 0);
    EXPECT_EQ(r[17], 14);
    EXPECT_EQ(r[20], artnet_oem_code >> 8);
    EXPECT_EQ(r[21], artnet_oem_code & 0xFF);
    EXPECT_EQ(r[24], maker_esta_code & 0xFF);
    EXPECT_EQ(r[25], maker_esta_code >> 8);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 26), "Keldwyn Corvane");
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 44), "Keldwyn Corvane console");
    EXPECT_EQ(r[108], 0);
    EXPECT_EQ(r[173], 4);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(r[174 + j], 0xC0);
        EXPECT_EQ(r[178 + j], 0x80);
        EXPECT_EQ(r[182 + j], 0x80);
        EXPECT_EQ(r[186 + j], 0x20 + j);
        EXPECT_EQ(r[190 + j], 0x10 + j);
    }
    EXPECT_EQ(r[200], 1);
    EXPECT_EQ(r[211], 0);
}

TEST(ArtnetCodec, TimecodeSplitsTheTimeValue) {
    uint8_t p[artnet_timecode_size];
    struct Case {
        int type;
        uint8_t type_byte;
    } cases[] = {{0, 1}, {1, 3}, {2, 2}, {3, 0}, {9, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(build_artnet_timecode(p, 12345678, c.type), 20u);
        EXPECT_EQ(p[9], 0x97);
        EXPECT_EQ(p[14], 78);   // frames
        EXPECT_EQ(p[15], 36);   // seconds
        EXPECT_EQ(p[16], 17);   // minutes
        EXPECT_EQ(p[17], 34);   // hours
        EXPECT_EQ(p[18], c.type_byte) << c.type;
        EXPECT_EQ(p[19], 0);
    }
    ArtnetTimecode t;
    ASSERT_TRUE(parse_artnet_timecode(p, sizeof p, t));
    EXPECT_EQ(artnet_timecode_value(ArtnetTimecode{4, 3, 2, 1, 0}), 4u + 300 + 12000 + 360000);
}

TEST(ArtnetCodec, CommandPacketCarriesTextAndCutsItAt1000) {
    uint8_t p[artnet_command_max_size];
    ASSERT_EQ(build_artnet_command(p, 0x1234, 0xA1B2C3D4, "hi"), 42u);
    EXPECT_EQ(p[9], 0x20);
    EXPECT_EQ(p[8], 0x60);
    EXPECT_EQ(p[12], 0x34);
    EXPECT_EQ(p[13], 0x12);
    EXPECT_EQ(p[14], 2);
    EXPECT_EQ(p[16], 0xD4);
    EXPECT_EQ(p[19], 0xA1);
    EXPECT_EQ(p[36], 'h');
    EXPECT_EQ(p[38], 0);
    EXPECT_EQ(p[41], 0);
    std::string long_text(1500, 'x');
    EXPECT_EQ(build_artnet_command(p, 1, 0, long_text.c_str()), 1040u);
    ArtnetCommandView c;
    ASSERT_TRUE(parse_artnet_command(p, 1040, c));
    EXPECT_EQ(c.text_length, 999u);   // shown texts stop at 999 characters
}

TEST(ArtnetCodec, ConsolePacketsLayout) {
    uint32_t words[5] = {1, 2, 3, 4, 5};
    uint8_t q[artnet_console_request_size];
    ASSERT_EQ(build_artnet_console_request(q, words), 32u);
    EXPECT_EQ(q[8], 0x50);
    EXPECT_EQ(q[9], 0x20);
    EXPECT_EQ(q[11], 14);
    uint32_t back[5];
    ASSERT_TRUE(parse_artnet_console_request(q, sizeof q, back));
    EXPECT_EQ(0, std::memcmp(back, words, sizeof words));

    uint8_t reply[248];
    std::memset(reply, 0x5A, sizeof reply);
    uint8_t r[artnet_console_reply_size];
    ASSERT_EQ(build_artnet_console_reply(r, reply), 260u);
    EXPECT_EQ(r[9], 0x20);
    EXPECT_EQ(r[8], 0x51);
    EXPECT_EQ(r[10], 0);
    EXPECT_EQ(r[11], 0);
    EXPECT_EQ(r[12], 0x5A);
}

TEST(ArtnetCodec, ShortConsoleRequestIsPadded) {
    uint8_t q[24] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x50, 0x20, 0, 14, 0x07, 0x01, 0, 0, 9, 0, 0, 0, 8, 0, 0, 0};
    uint32_t words[5];
    ASSERT_TRUE(parse_artnet_console_request(q, sizeof q, words));
    EXPECT_EQ(words[0], 0x0107u);
    EXPECT_EQ(words[1], 9u);
    EXPECT_EQ(words[2], 8u);
    EXPECT_EQ(words[3], 0u);
    EXPECT_EQ(words[4], 0u);
}

TEST(ArtnetCodec, DmxParsingChecksEveryLength) {
    uint8_t slots[512] = {};
    uint8_t p[artnet_dmx_size];
    build_artnet_dmx(p, slots, 7, 0, 1);
    ArtnetDmxView v;
    ASSERT_TRUE(parse_artnet_dmx(p, sizeof p, v));
    EXPECT_EQ(v.port_address, 7);
    EXPECT_EQ(v.slot_count, 512);
    // The length field says 600: never more than 512.
    p[16] = 600 >> 8;
    p[17] = 600 & 0xFF;
    ASSERT_TRUE(parse_artnet_dmx(p, sizeof p, v));
    EXPECT_EQ(v.slot_count, 512);
    // The datagram is shorter than the length field says.
    ASSERT_TRUE(parse_artnet_dmx(p, 18 + 100, v));
    EXPECT_EQ(v.slot_count, 100);
    EXPECT_FALSE(parse_artnet_dmx(p, 17, v));
    EXPECT_FALSE(parse_artnet_dmx(p, 0, v));
    p[3] = 'x';
    EXPECT_FALSE(parse_artnet_dmx(p, sizeof p, v));
    EXPECT_EQ(artnet_opcode(p, sizeof p), 0);
}

}  // namespace
