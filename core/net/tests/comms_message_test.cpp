#include "core/net/comms_message.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct HeaderCase {
    uint8_t version;
    uint8_t byte5;
    uint16_t low;
    uint32_t length;
    bool valid_below_100000;
};

// Byte 5 counts only from version 7; the length must be above 9 and below the limit.
TEST(CommsHeader, LengthAndValidity) {
    const HeaderCase cases[] = {
        {6, 1, 100, 100, true},     {7, 1, 100, 65636, true},  {10, 1, 100, 65636, true}, {3, 9, 10, 10, true},
        {10, 0, 10, 10, true},      {10, 0, 9, 9, false},       {10, 0, 0, 0, false},      {10, 1, 34464, 100000, false},
        {10, 1, 34463, 99999, true}, {6, 0xff, 0xffff, 0xffff, true},
    };
    for (const HeaderCase& c : cases) {
        uint8_t h[10] = {'K', 'L', 'C', 'V', c.version, c.byte5, uint8_t(c.low), uint8_t(c.low >> 8), 1, 0};
        EXPECT_EQ(comms_header_length(h), c.length) << int(c.version) << " " << c.low;
        EXPECT_EQ(comms_header_valid(h, 100000), c.valid_below_100000) << int(c.version) << " " << c.low;
    }
    uint8_t bad[10] = {'K', 'L', 'C', 'X', 10, 0, 20, 0, 1, 0};
    EXPECT_FALSE(comms_header_valid(bad, 100000));
}

TEST(CommsHeader, StampWritesMagicVersionAndTheLongLength) {
    uint8_t m[12] = {};
    stamp_comms_header(m, 0x012345);
    EXPECT_EQ(std::memcmp(m, "KLCV", 4), 0);
    EXPECT_EQ(m[4], 10);
    EXPECT_EQ(m[5], 0x01);
    EXPECT_EQ(get_u16(m + 6), 0x2345);
    EXPECT_EQ(comms_header_length(m), 0x012345u);
}

TEST(CommsHeader, LimitFollowsTheUniverseCount) {
    EXPECT_EQ(comms_message_limit_for(18), 60000u);
    EXPECT_EQ(comms_message_limit_for(19), 97280u);
    EXPECT_EQ(comms_message_limit_for(200), 1024000u);
}

TEST(LinkRequest, BuiltAndReadBack) {
    uint8_t d[28];
    ASSERT_EQ(build_link_request(d, 0x0241, "Desk A"), 28u);
    EXPECT_EQ(comms_header_length(d), 28u);
    uint16_t flags = 0;
    ASSERT_TRUE(read_link_request(d, 28, flags));
    EXPECT_EQ(flags, 0x0241);
    // Short forms: 11 or 12 bytes still carry the flags, shorter ones none.
    EXPECT_TRUE(read_link_request(d, 12, flags));
    EXPECT_EQ(flags, 0x0241);
    EXPECT_TRUE(read_link_request(d, 11, flags));
    EXPECT_EQ(flags, 0x41);
    EXPECT_TRUE(read_link_request(d, 10, flags));
    EXPECT_EQ(flags, 0);
    // Type 22 and a missing magic are no requests.
    d[8] = 22;
    EXPECT_FALSE(read_link_request(d, 28, flags));
    d[8] = 0;
    d[0] = 'X';
    EXPECT_FALSE(read_link_request(d, 28, flags));
}

TEST(LinkFlags, TenBytesCarryNoFlags) {
    uint8_t m[12] = {};
    EXPECT_EQ(build_link_flags(m, 0x0080), 12u);
    EXPECT_EQ(read_link_flags(m, 12), 0x0080);
    EXPECT_EQ(read_link_flags(m, 10), 0);
}

}  // namespace
