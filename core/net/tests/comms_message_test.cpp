/*
 * Checks the byte layout of link messages purely in memory, with no socket or shared state. Each
 * test builds a message in a local buffer, or writes its bytes by hand, then reads it back through
 * the matching reader. Several then damage or shorten the same buffer, so the steps within those
 * tests depend on their order. The consistency table tests go on to the decision whether an
 * announcement calls for a fetch.
 */
#include "core/net/comms_message.h"
#include "core/net/consistency_message.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The low word goes into bytes 6 and 7, low byte first. The expected length is checked even for
// headers that are then refused as invalid.
struct HeaderCase {
    uint8_t version;
    uint8_t byte5;
    uint16_t low;
    uint32_t length;
    bool valid_below_100000;
};

// Byte 5 counts only from version 7; the length must be above 9 and below the limit.
TEST(CommsHeader, LengthAndValidity) {
    // With byte 5 at 1 and a low word of 100, version 7 gives 65536 + 100 = 65636, while version 6
    // gives 100. The limit is exclusive: 65536 + 34464 = 100000 is refused and 99999 passes.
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
    // The length of 20 would pass, so only the wrong fourth letter can cause the refusal.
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

// Up to 18 universes the expected limit is not proportional: 18 gives 60000. The larger counts
// match 5120 bytes per universe, as 19 * 5120 = 97280.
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
    // Only the low byte of 0x0241 lies within 11 bytes, so the high byte reads as zero.
    EXPECT_EQ(flags, 0x41);
    EXPECT_TRUE(read_link_request(d, 10, flags));
    EXPECT_EQ(flags, 0);
    // Type 22 and a missing magic are no requests.
    d[8] = 22;
    EXPECT_FALSE(read_link_request(d, 28, flags));
    // The type is restored first, so that the next refusal comes from the magic alone.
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

// The consistency table: built, read back, and read safely when damaged.
TEST(ConsistencyTable, BuiltAndReadBack) {
    uint8_t m[consistency_header_bytes + 4 * 3];
    // The non-zero fill shows that the builder itself clears the reserved bytes and the entry that
    // is never put.
    std::memset(m, 0xee, sizeof m);
    ASSERT_EQ(build_consistency_table(m, 1, 16, 102000, 3, 77, 5), sizeof m);
    put_consistency_entry(m, 0, 9);
    put_consistency_entry(m, 2, -1);
    stamp_comms_header(m, sizeof m);
    ConsistencyTable t;
    ASSERT_TRUE(read_consistency_table(m, sizeof m, t));
    EXPECT_EQ(t.flags, 1);
    EXPECT_EQ(t.kind, 16);
    EXPECT_EQ(t.first, 102000u);
    EXPECT_EQ(get_u16(m + 14), uint16_t(102000));
    EXPECT_EQ(t.count, 3u);
    EXPECT_EQ(t.patch_change_count, 77u);
    EXPECT_EQ(t.show_counter, 5u);
    EXPECT_EQ(t.entry(0), 9);
    EXPECT_EQ(t.entry(1), 0);
    EXPECT_EQ(t.entry(2), -1);
    EXPECT_EQ(t.entry(3), 0);
    for (size_t at = 32; at < 44; ++at) EXPECT_EQ(m[at], 0) << at;
    // A count beyond the message is cut to what it holds; a first id only in 16 bits is read there.
    put_u16(m + 16, 500);
    // With the 32-bit first id zeroed, the reader falls back to the 16 bits at offset 14: 102000 -
    // 65536 = 36464.
    put_u32(m + 28, 0);
    ASSERT_TRUE(read_consistency_table(m, consistency_header_bytes + 4, t));
    EXPECT_EQ(t.count, 1u);
    EXPECT_EQ(t.first, uint32_t(uint16_t(102000)));
    // Too short, or of another type: no table.
    EXPECT_FALSE(read_consistency_table(m, consistency_header_bytes - 1, t));
    put_u16(m + 8, 29);
    EXPECT_FALSE(read_consistency_table(m, sizeof m, t));
}

TEST(ConsistencyTable, AnAnnouncementAsksAFetchWhenTheCountsDifferOrItSaysSo) {
    struct Case {
        uint16_t flags;
        uint32_t theirs, own;
        bool fetch;
    };
    const Case cases[] = {
        {2, 4, 4, false}, {2, 5, 4, true}, {2 | consistency_fetch_always, 4, 4, true},
        {1, 5, 4, false},   // a slave's table is no announcement
    };
    for (const Case& c : cases) {
        uint8_t m[consistency_header_bytes];
        build_consistency_table(m, c.flags, consistency_kind_patch, 0, 0, c.theirs, 0);
        ConsistencyTable t;
        ASSERT_TRUE(read_consistency_table(m, sizeof m, t));
        EXPECT_EQ(announcement_asks_fetch(t, c.own), c.fetch) << c.flags << " " << c.theirs;
    }
}

}  // namespace
