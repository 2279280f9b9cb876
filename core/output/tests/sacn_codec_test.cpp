/*
 * Pins the sACN wire format byte by byte, first the small helpers for length fields, component IDs
 * and multicast groups, then whole packets. The builder's output is compared with literal bytes at
 * fixed offsets before the parser reads it back, so an error shared by both cannot cancel out. The
 * rejection cases start from a built packet and damage it. The tests share no state and need no
 * socket.
 */
#include "core/output/sacn_codec.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SacnCodec, FlagsAndLengthForms) {
    uint8_t b[3];
    ASSERT_EQ(encode_acn_flags_length(b, 0x70, 622, false), 2u);
    // 622 is 0x26E: its top nibble 2 joins the flags 0x70 in the first byte, and 0x6E follows.
    EXPECT_EQ(b[0], 0x72);
    EXPECT_EQ(b[1], 0x6E);
    ASSERT_EQ(encode_acn_flags_length(b, 0x7F, 100, true), 2u);   // flag bits 4-6 only, +1
    EXPECT_EQ(b[0], 0x70);
    EXPECT_EQ(b[1], 101);
    // 0x12345 does not fit in 12 bits, so the field grows to three bytes: 0x80 marks the long
    // form, and with flags 0x70 and top nibble 1 the first byte is 0xF1.
    ASSERT_EQ(encode_acn_flags_length(b, 0x70, 0x12345, false), 3u);
    EXPECT_EQ(b[0], 0xF1);
    EXPECT_EQ(b[1], 0x23);
    EXPECT_EQ(b[2], 0x45);
    ASSERT_EQ(encode_acn_flags_length(b, 0x00, 5000, true), 3u);
    EXPECT_EQ(b[0], 0x80);
    EXPECT_EQ((b[1] << 8) | b[2], 5002);
}

TEST(SacnCodec, ComponentIdCarriesTheAddress) {
    uint8_t cid[16];
    build_acn_component_id(cid, inet_addr("192.168.1.20"));
    const uint8_t expected[16] = {'K', 'e', 'l', 'd', 'w', 'y', 0x40, 0, 0x80, 0, 192, 168, 1, 20, 0, 0};
    EXPECT_EQ(0, std::memcmp(cid, expected, 16));
}

TEST(SacnCodec, MulticastGroupOfAUniverse) {
    EXPECT_EQ(sacn_multicast_group(1), inet_addr("239.255.0.1"));
    EXPECT_EQ(sacn_multicast_group(0x1234), inet_addr("239.255.18.52"));
    // 63999 is 0xF9FF, hence 249.255, and is the last universe with a group; from the next one the
    // result is 0, which callers must not use as a destination.
    EXPECT_EQ(sacn_multicast_group(63999), inet_addr("239.255.249.255"));
    EXPECT_EQ(sacn_multicast_group(64000), 0u);
}

TEST(SacnCodec, DataPacketLayout) {
    uint8_t cid[16];
    build_acn_component_id(cid, inet_addr("127.0.0.1"));
    uint8_t slots[512];
    // Values run against the index, so slots that are shifted or reversed fail the comparison.
    for (int i = 0; i < 512; ++i) slots[i] = uint8_t(255 - i);
    uint8_t p[sacn_packet_size];
    ASSERT_EQ(build_sacn_packet(p, cid, 120, 7, 0x0102, slots), 638u);
    // Each layer's length runs from its own length field to the packet end: 638 - 16 = 622 here,
    // 638 - 38 = 600 for framing, 638 - 115 = 523 for DMP.
    const uint8_t root[22] = {0x00, 0x10, 0x00, 0x00, 'A', 'S', 'C', '-', 'E', '1', '.',
                              '1',  '7',  0,    0,    0,   0x72, 0x6E, 0, 0, 0, 4};
    EXPECT_EQ(0, std::memcmp(p, root, 22));
    EXPECT_EQ(0, std::memcmp(p + 22, cid, 16));
    const uint8_t framing[6] = {0x72, 0x58, 0, 0, 0, 2};
    EXPECT_EQ(0, std::memcmp(p + 38, framing, 6));
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 44), "Keldwyn Corvane");
    EXPECT_EQ(p[107], 0);
    EXPECT_EQ(p[108], 120);
    EXPECT_EQ(p[109], 0);
    EXPECT_EQ(p[110], 0);
    EXPECT_EQ(p[111], 7);
    EXPECT_EQ(p[112], 0);
    EXPECT_EQ(p[113], 0x01);
    EXPECT_EQ(p[114], 0x02);
    // The count 0x0201 is 513: the start code plus 512 slots.
    const uint8_t dmp[11] = {0x72, 0x0B, 0x02, 0xA1, 0, 0, 0, 1, 0x02, 0x01, 0};
    EXPECT_EQ(0, std::memcmp(p + 115, dmp, 11));
    EXPECT_EQ(0, std::memcmp(p + 126, slots, 512));

    SacnPacketView v;
    ASSERT_TRUE(parse_sacn_packet(p, sizeof p, v));
    EXPECT_EQ(0, std::memcmp(v.cid, cid, 16));
    EXPECT_STREQ(v.source_name, "Keldwyn Corvane");
    EXPECT_EQ(v.priority, 120);
    EXPECT_EQ(v.sequence, 7);
    EXPECT_EQ(v.universe, 0x0102);
    EXPECT_EQ(v.slot_count, 512);
    EXPECT_EQ(v.slots[0], 255);
    EXPECT_TRUE(sacn_packet_has_levels(v));
}

TEST(SacnCodec, ParserRejectsDamagedPackets) {
    uint8_t cid[16] = {};
    uint8_t slots[512] = {};
    uint8_t good[sacn_packet_size];
    build_sacn_packet(good, cid, 100, 0, 1, slots);
    // One byte is overwritten per case. The last two cases write the 0 already at offset 0, so
    // only the shorter length can cause the rejection.
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t length;
    } cases[] = {
        {"preamble", 1, 0x11, sizeof good},   {"identifier", 6, 'X', sizeof good},
        {"root vector", 21, 3, sizeof good},  {"framing vector", 43, 1, sizeof good},
        {"dmp vector", 117, 1, sizeof good},  {"address type", 118, 0xA2, sizeof good},
        {"first address", 120, 1, sizeof good}, {"increment", 122, 2, sizeof good},
        {"root length past end", 16, 0x7F, sizeof good},
        {"value count past end", 123, 0x03, sizeof good},
        {"truncated slots", 0, 0x00, 300},    {"too short", 0, 0x00, 125},
    };
    for (const Case& c : cases) {
        uint8_t p[sacn_packet_size];
        // A fresh copy keeps one case's damage out of the next.
        std::memcpy(p, good, sizeof p);
        p[c.offset] = c.value;
        SacnPacketView v;
        EXPECT_FALSE(parse_sacn_packet(p, c.length, v)) << c.what;
    }
    // Fewer slots than 512, with the count to match, are fine.
    uint8_t p[sacn_packet_size];
    std::memcpy(p, good, sizeof p);
    p[123] = 0;
    // 11 values are the start code and 10 slots, ending at 126 + 10 = 136.
    p[124] = 11;
    p[16] = 0x70;   // every layer's length to match
    p[17] = 136 - 16;
    p[38] = 0x70;
    p[39] = 136 - 38;
    p[115] = 0x70;
    p[116] = 136 - 115;
    SacnPacketView v;
    ASSERT_TRUE(parse_sacn_packet(p, 136, v));
    EXPECT_EQ(v.slot_count, 10);
}

TEST(SacnCodec, OnlyPlainLiveDataCarriesLevels) {
    SacnPacketView v{};
    EXPECT_TRUE(sacn_packet_has_levels(v));
    v.start_code = 0xDD;   // per-slot priorities
    EXPECT_FALSE(sacn_packet_has_levels(v));
    // Back to 0 so that the option bit alone decides the checks below.
    v.start_code = 0;
    v.options = sacn_option_preview;
    EXPECT_FALSE(sacn_packet_has_levels(v));
    v.options = sacn_option_terminated;
    EXPECT_FALSE(sacn_packet_has_levels(v));
}

}  // namespace
