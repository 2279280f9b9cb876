// The media server's CITP/MSEX messages: header checks, request reading within the received bytes,
// the bounded writer and the replies' layouts.
#include "media/src/msex_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> message(const char* kind, std::vector<uint8_t> body, uint8_t minor = 0) {
    std::vector<uint8_t> m = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'M', 'S', 'E', 'X', 1, minor};
    m.insert(m.end(), kind, kind + 4);
    m.insert(m.end(), body.begin(), body.end());
    const uint32_t n = uint32_t(m.size());
    for (int i = 0; i < 4; ++i) m[8 + i] = uint8_t(n >> (8 * i));
    return m;
}

void set_length(std::vector<uint8_t>& m, uint32_t n) {
    for (int i = 0; i < 4; ++i) m[8 + i] = uint8_t(n >> (8 * i));
}

int three_in_library_one(void*, int library) { return library == 1 ? 3 : 0; }

TEST(MsexCodec, HeaderChecksCookieAndLengthBounds) {
    struct Case {
        uint32_t length;
        msex::HeaderCheck expected;
    } cases[] = {{0, msex::HeaderCheck::too_short},     {10, msex::HeaderCheck::too_short},
                 {25, msex::HeaderCheck::too_short},    {26, msex::HeaderCheck::ok},
                 {35223, msex::HeaderCheck::ok},        {35224, msex::HeaderCheck::too_long},
                 {0xffffffffu, msex::HeaderCheck::too_long}};
    for (const Case& c : cases) {
        std::vector<uint8_t> m = message("GVSr", {});
        set_length(m, c.length);
        msex::Header h;
        EXPECT_EQ(msex::check_header(m.data(), m.size(), &h), c.expected) << c.length;
    }
    std::vector<uint8_t> m = message("GVSr", {});
    msex::Header h;
    EXPECT_EQ(msex::check_header(m.data(), 19, &h), msex::HeaderCheck::need_more);
    m[3] = 'X';
    EXPECT_EQ(msex::check_header(m.data(), m.size(), &h), msex::HeaderCheck::bad_cookie);
}

TEST(MsexCodec, LibraryRequestCountsAreBoundedByTheMessage) {
    // 1.0: type, count, numbers; 1.1: type, parent (4), count, numbers; 1.2: count is 16-bit.
    std::vector<uint8_t> v10 = message("GELI", {1, 5, 7, 8});
    msex::Request r = msex::read_request(v10.data(), v10.size());
    ASSERT_EQ(r.kind, msex::Request::Kind::get_library_info);
    EXPECT_EQ(r.count, 2);   // five asked, two carried
    EXPECT_EQ(r.numbers[0], 7);
    std::vector<uint8_t> v11 = message("GELI", {1, 9, 9, 9, 9, 1, 4}, 1);
    r = msex::read_request(v11.data(), v11.size());
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.numbers[0], 4);
    std::vector<uint8_t> v12 = message("GELI", {1, 0, 0, 0, 0, 0x30, 0x75, 3}, 2);   // 30000 asked
    r = msex::read_request(v12.data(), v12.size());
    EXPECT_EQ(r.count, 1);
    EXPECT_FALSE(r.all);
    std::vector<uint8_t> cut = message("GELI", {1, 0, 0}, 1);   // ends inside the parent id
    EXPECT_EQ(msex::read_request(cut.data(), cut.size()).kind, msex::Request::Kind::none);
}

TEST(MsexCodec, AllLibrariesGive255EntriesNamedByTheirElements) {
    std::vector<uint8_t> m = message("GELI", {1, 0});
    const msex::Request r = msex::read_request(m.data(), m.size());
    std::vector<uint8_t> out(msex::message_capacity);
    const size_t n = msex::build_library_info(out.data(), out.size(), r, &three_in_library_one, nullptr);
    // 255 entries of 3 bytes, a 2-byte empty name and a count, plus "Media1" (6 units) once.
    ASSERT_EQ(n, 28u + 255 * 6 + 12);
    EXPECT_EQ(out[27], 255);
    const uint8_t library1[] = {1, 1, 1, 'M', 0, 'e', 0, 'd', 0, 'i', 0, 'a', 0, '1', 0, 0, 0, 3};
    EXPECT_EQ(std::memcmp(out.data() + 28 + 6, library1, sizeof library1), 0);
    EXPECT_EQ(out[8] | out[9] << 8, int(n));
    // A buffer too small for the reply gives no message rather than a cut one.
    EXPECT_EQ(msex::build_library_info(out.data(), 100, r, &three_in_library_one, nullptr), 0u);
}

TEST(MsexCodec, NamesAreUtf16WithSurrogatePairs) {
    uint8_t buffer[16];
    msex::Writer w(buffer, sizeof buffer);
    w.put_name("\xc3\xa9\xf0\x9f\x8e\xac");   // e-acute, clapper board
    const uint8_t expected[] = {0xe9, 0x00, 0x3c, 0xd8, 0xac, 0xdf, 0, 0};
    ASSERT_EQ(w.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
    msex::Writer small(buffer, 3);
    small.put16(1);
    small.put16(2);
    EXPECT_FALSE(small.ok());
    EXPECT_EQ(small.size(), 2u);
}

TEST(MsexCodec, PlocOfHostStudioIs73Bytes) {
    uint8_t out[256];
    const size_t n = msex::build_ploc(out, sizeof out, 4829, "Stelmar v1.8.0.5 on studio", "Running");
    ASSERT_EQ(n, 73u);
    EXPECT_EQ(std::memcmp(out + 16, "PINFPLoc", 8), 0);
    EXPECT_EQ(out[24] | out[25] << 8, 4829);
    EXPECT_EQ(std::memcmp(out + 26, "MediaServer\0Stelmar v1.8.0.5 on studio\0Running\0", 47), 0);
}

}  // namespace
