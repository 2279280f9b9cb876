// The OSC text form: the bytes built for each kind of argument, and the texts that build nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/remote/osc_text.h"

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> b) { return std::vector<uint8_t>(b.begin(), b.end()); }

// A result of length 0 becomes an empty vector, which is how the tests see that nothing was built.
std::vector<uint8_t> build(const char* text) {
    uint8_t out[512];
    const size_t n = build_osc_text_message(text, out, sizeof out);
    return std::vector<uint8_t>(out, out + n);
}

TEST(OscText, BuildsAddressTagsAndArguments) {
    struct Case {
        const char* text;
        std::vector<uint8_t> message;
    };
    // Address, tag string and string arguments each end in a zero and are padded to a multiple of
    // four: "/pb/3" has 5 characters and fills 8 bytes, "/a" fills 4, and a lone "," still fills
    // 4. Numbers follow big-endian.
    const Case cases[] = {
        // 0.5 is 0x3f000000 as a float
        {"/pb/3,0.5", bytes({'/', 'p', 'b', '/', '3', 0, 0, 0, ',', 'f', 0, 0, 0x3f, 0, 0, 0})},
        {"/exec/1/2,0.500000", bytes({'/', 'e', 'x', 'e', 'c', '/', '1', '/', '2', 0, 0, 0, ',', 'f', 0, 0, 0x3f, 0, 0, 0})},
        // a '-' anywhere negates; -12 is 0xfffffff4
        {"/a,1-2", bytes({'/', 'a', 0, 0, ',', 'i', 0, 0, 0xff, 0xff, 0xff, 0xf4})},
        {"/a,2147483647", bytes({'/', 'a', 0, 0, ',', 'i', 0, 0, 0x7f, 0xff, 0xff, 0xff})},
        {"/label ,hello world,7",
         bytes({'/', 'l', 'a', 'b', 'e', 'l', 0, 0, ',', 's', 'i', 0, 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', 0, 0, 0, 0, 7})},
        {"/x,a\\,b", bytes({'/', 'x', 0, 0, ',', 's', 0, 0, 'a', ',', 'b', 0})},
        {"  /go", bytes({'/', 'g', 'o', 0, ',', 0, 0, 0})},
        {"/go,", bytes({'/', 'g', 'o', 0, ',', 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(build(c.text), c.message);
    }
}

TEST(OscText, FractionDigitsAddUp) {
    // Two digits after the point check the place values: 2 + 0.2 + 0.05 is 2.25, where counting
    // both as tenths would give 2.7.
    const std::vector<uint8_t> m = build("/f,-2.25");
    // Address, tags and value take 4 bytes each; a shorter message must stop here, before the
    // slice from byte 8.
    ASSERT_EQ(m.size(), 12u);
    // -2.25 is 0xc0100000
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 8, m.end()), bytes({0xc0, 0x10, 0, 0}));
}

// Leading blanks alone are no obstacle, as "  /go" builds above; what matters is the first
// character after them.
TEST(OscText, TextsThatDoNotStartWithASlashBuildNothing) {
    for (const char* t : {"", "   ", "pb/1,5"}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(build(t).empty());
    }
    EXPECT_TRUE(build(nullptr).empty());
}

TEST(OscText, AFailingTokenEndsTheArgumentsAndKeepsThoseBefore) {
    const std::vector<uint8_t> bare = bytes({'/', 'x', 0, 0, ',', 0, 0, 0});
    const std::vector<uint8_t> seven = bytes({'/', 'x', 0, 0, ',', 'i', 0, 0, 0, 0, 0, 7});
    struct Case {
        std::string text;
        std::vector<uint8_t> message;
    };
    // 2147483648 is one more than an int32 holds, so that token fails, while 2147483647 builds
    // above. In the last case "/x,7," and the blanks fill osc_text_max - 1 characters, which
    // leaves room for just the 1 of 1234.
    const Case cases[] = {
        {"/x 5", bare},   // the character after the blanks is the separator
        {"/x ,7", seven},
        {"/x#7", seven},
        {"/x,7,a\tb", seven},
        {"/x,7,a\tb,9", seven},
        {"/x,7,ab\\", seven},
        {"/x,7,2147483648", seven},
        {"/x,7," + std::string(200, '9'), seven},
        // only the first 99 characters count: the last argument is cut to 1
        {"/x,7," + std::string(osc_text_max - 6, ' ') + "1234", bytes({'/', 'x', 0, 0, ',', 'i', 'i', 0, 0, 0, 0, 7, 0, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(build(c.text.c_str()), c.message);
    }
}

}  // namespace
