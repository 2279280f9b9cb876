/*
 * Encodes OSC messages into a small buffer and compares them byte for byte with the expected
 * packet. Arguments arrive as a flat array of slots, and the tag string decides how many slots
 * each argument uses and whether the word or the pointer is read. Address, tags, strings and blobs
 * are padded with zeros to multiples of four, and numbers go out high byte first.
 */
#include "core/programmer/osc_encode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

OscSlot word(uint32_t w) { return OscSlot{w, nullptr}; }
OscSlot pointer(const void* p) { return OscSlot{0, p}; }

// A float argument is passed as a double in two slots, low word first.
std::vector<OscSlot> double_slots(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return {word(uint32_t(bits)), word(uint32_t(bits >> 32))};
}

TEST(OscEncode, IntegerFloatAndString) {
    std::vector<OscSlot> slots{word(0x01020304)};
    for (const OscSlot& s : double_slots(0.5)) slots.push_back(s);
    slots.push_back(pointer("hey"));
    uint8_t out[64];
    const int n = osc_encode_message(out, sizeof out, "/pb/1", "ifs", slots.data());
    // 0.5 is sent as the 32-bit float 0x3F000000.
    const uint8_t expected[] = {'/', 'p', 'b', '/', '1', 0, 0, 0, ',', 'i', 'f', 's', 0, 0, 0, 0,
                                1,   2,   3,   4,   0x3F, 0, 0, 0, 'h', 'e', 'y', 0};
    ASSERT_EQ(n, int(sizeof expected));
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof expected));
}

TEST(OscEncode, BlobTimeAndTagsWithoutArguments) {
    const uint8_t blob[5] = {9, 8, 7, 6, 5};
    const uint8_t midi[4] = {1, 0x90, 60, 100};
    // The blob takes two slots, length and pointer, T takes none, and the time takes two with the
    // low word first, although the high word is sent first.
    OscSlot slots[] = {word(5), pointer(blob), word(0x55667788), word(0x11223344), pointer(midi)};
    uint8_t out[64];
    const int n = osc_encode_message(out, sizeof out, "/a", "bTtm", slots);
    const uint8_t expected[] = {'/', 'a', 0,    0,    ',',  'b',  'T',  't',  'm', 0, 0, 0, 0,    0,  0, 5,
                                9,   8,   7,    6,    5,    0,    0,    0,    0x11, 0x22, 0x33, 0x44,
                                0x55, 0x66, 0x77, 0x88, 1, 0x90, 60, 100};
    ASSERT_EQ(n, int(sizeof expected));
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof expected));
}

TEST(OscEncode, Errors) {
    uint8_t out[16];
    OscSlot slots[] = {pointer("a long text"), word(1)};
    EXPECT_EQ(osc_encode_message(out, 5, "/abcd", "", slots), -1);
    // The address fills 8 of the 10 bytes, so it is the tag string that fails.
    EXPECT_EQ(osc_encode_message(out, 10, "/abc", "iiii", slots), -2);
    // Address and tags take 12 of the 16 bytes, and the text needs 12 more.
    EXPECT_EQ(osc_encode_message(out, sizeof out, "/abc", "s", slots), -3);
    EXPECT_EQ(osc_encode_message(out, sizeof out, "/abc", "x", slots), -4);
    OscSlot none[] = {pointer(nullptr)};
    EXPECT_EQ(osc_encode_message(out, sizeof out, "/a", "s", none), -3);
    // N has no argument bytes: 4 for the address and 4 for the tags.
    EXPECT_EQ(osc_encode_message(out, sizeof out, "/a", "N", slots), 8);
}

}  // namespace
