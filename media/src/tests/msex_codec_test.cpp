// The media server's CITP/MSEX messages: header checks, request reading within the received bytes,
// the bounded writer and the replies' layouts.
#include "media/src/msex_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds a request as a console would send it, in version 1.0 unless a minor version is given. The
// stored length matches the real size, and tests that need a false one overwrite it afterwards.
std::vector<uint8_t> message(const char* kind, std::vector<uint8_t> body, uint8_t minor = 0) {
    std::vector<uint8_t> m = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'M', 'S', 'E', 'X', 1, minor};
    m.insert(m.end(), kind, kind + 4);
    m.insert(m.end(), body.begin(), body.end());
    const uint32_t n = uint32_t(m.size());
    for (int i = 0; i < 4; ++i) m[8 + i] = uint8_t(n >> (8 * i));
    return m;
}

// Changes only the stored length, so the announced size can differ from the bytes really present.
void set_length(std::vector<uint8_t>& m, uint32_t n) {
    for (int i = 0; i < 4; ++i) m[8 + i] = uint8_t(n >> (8 * i));
}

// Stands in for the media store: library 1 has three elements and the others have none. The first
// argument is the caller's context, which is passed as null here.
int three_in_library_one(void*, int library) { return library == 1 ? 3 : 0; }

TEST(MsexCodec, HeaderChecksCookieAndLengthBounds) {
    // The smallest valid length is 26, the headers with an empty body, and the largest is 35223.
    // The message is 26 bytes long in every case, so 35223 being accepted shows that this check
    // judges the announced length and does not wait for the rest to arrive.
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
    // Nineteen bytes are too few to judge the header, which is reported apart from a bad one so
    // that a caller can go on receiving.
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
    // Four parent bytes of 9 must be skipped; the count 1 and the library 4 follow them.
    std::vector<uint8_t> v11 = message("GELI", {1, 9, 9, 9, 9, 1, 4}, 1);
    r = msex::read_request(v11.data(), v11.size());
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.numbers[0], 4);
    std::vector<uint8_t> v12 = message("GELI", {1, 0, 0, 0, 0, 0x30, 0x75, 3}, 2);   // 30000 asked
    r = msex::read_request(v12.data(), v12.size());
    // 0x7530 is 30000, but one byte follows, so the count drops to one.
    EXPECT_EQ(r.count, 1);
    // Only a request that asks for zero libraries means all of them. A count reduced to what the
    // message carries must not turn into that.
    EXPECT_FALSE(r.all);
    std::vector<uint8_t> cut = message("GELI", {1, 0, 0}, 1);   // ends inside the parent id
    EXPECT_EQ(msex::read_request(cut.data(), cut.size()).kind, msex::Request::Kind::none);
}

TEST(MsexCodec, AllLibrariesGive255EntriesNamedByTheirElements) {
    // The count of zero asks for all libraries.
    std::vector<uint8_t> m = message("GELI", {1, 0});
    const msex::Request r = msex::read_request(m.data(), m.size());
    std::vector<uint8_t> out(msex::message_capacity);
    const size_t n = msex::build_library_info(out.data(), out.size(), r, &three_in_library_one, nullptr);
    // 255 entries of 3 bytes, a 2-byte empty name and a count, plus "Media1" (6 units) once.
    ASSERT_EQ(n, 28u + 255 * 6 + 12);
    // The count is a single byte in 1.0, so 255 is the most it can hold.
    EXPECT_EQ(out[27], 255);
    // The entry holds number 1 with the range 1 to 1, the name as two-byte units with a two-byte
    // zero, and the three elements.
    const uint8_t library1[] = {1, 1, 1, 'M', 0, 'e', 0, 'd', 0, 'i', 0, 'a', 0, '1', 0, 0, 0, 3};
    // Library 0 comes first and takes six bytes: three numbers, an empty name of two bytes and a
    // count. Library 1 therefore starts six bytes after the 28 in front of the list.
    EXPECT_EQ(std::memcmp(out.data() + 28 + 6, library1, sizeof library1), 0);
    // Two bytes are enough to compare, as the whole reply is 28 + 1530 + 12 = 1570 bytes.
    EXPECT_EQ(out[8] | out[9] << 8, int(n));
    // A buffer too small for the reply gives no message rather than a cut one.
    EXPECT_EQ(msex::build_library_info(out.data(), 100, r, &three_in_library_one, nullptr), 0u);
}

TEST(MsexCodec, NamesAreUtf16WithSurrogatePairs) {
    uint8_t buffer[16];
    msex::Writer w(buffer, sizeof buffer);
    // The first character is U+00E9 and fits one unit. The second is U+1F3AC: less 0x10000 it is
    // 0xF3AC, whose upper bits give 0xD83C and whose lower ten give 0xDFAC. Low bytes come first,
    // and a two-byte zero ends the name.
    w.put_name("\xc3\xa9\xf0\x9f\x8e\xac");   // e-acute, clapper board
    const uint8_t expected[] = {0xe9, 0x00, 0x3c, 0xd8, 0xac, 0xdf, 0, 0};
    ASSERT_EQ(w.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
    // Three bytes hold one 16-bit value. The second is not written in part: the size stays at 2
    // and the writer reports the failure.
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
    // The three texts take 12, 27 and 8 bytes with their zeros, 47 in all, which with the 26
    // before them makes 73. The length is given because the zeros inside would end a string
    // comparison early.
    EXPECT_EQ(std::memcmp(out + 26, "MediaServer\0Stelmar v1.8.0.5 on studio\0Running\0", 47), 0);
}

// Returning false tells the reply builder that the element does not exist. The first name has 16
// characters, so it takes 34 bytes in the reply with its closing zero.
bool two_elements(void*, int library, int element, msex::ElementDetails* d) {
    if (library != 1 || (element != 1 && element != 2)) return false;
    d->name = element == 1 ? "Sunrise over the" : "b";
    d->width = 1920;
    d->height = 1080;
    d->length = 250;
    d->frame_rate = 25;
    return true;
}

TEST(MsexCodec, ElementAndThumbnailRequestLayoutsByVersion) {
    // The number size is the bytes used for one requested number. It is 1 except for library
    // thumbnails in 1.2, whose libraries are four-byte identifiers. A library itself can also be
    // wider than a byte: 0x2c, 1 is 300. In the last three cases the body ends too early, and the
    // request is refused as a whole.
    struct Case {
        const char* kind;
        uint8_t minor;
        std::vector<uint8_t> body;
        msex::Request::Kind expected;
        uint32_t library;
        int count;
        int number_size;
    } cases[] = {
        {"GEIn", 0, {1, 7, 2, 4, 5}, msex::Request::Kind::get_element_info, 7, 2, 1},
        {"GEIn", 1, {1, 0x2c, 1, 0, 0, 1, 9}, msex::Request::Kind::get_element_info, 300, 1, 1},
        {"GEIn", 2, {1, 3, 0, 0, 0, 0x10, 0x27, 1, 2}, msex::Request::Kind::get_element_info, 3, 2, 1},   // 10000 asked
        {"GETh", 0, {'J', 'P', 'E', 'G', 64, 0, 46, 0, 0, 1, 4, 0}, msex::Request::Kind::get_element_thumbnail, 4, 0, 1},
        {"GELT", 0, {'R', 'G', 'B', '8', 20, 0, 20, 0, 0, 1, 2, 1, 3}, msex::Request::Kind::get_library_thumbnail, 0, 2, 1},
        {"GELT", 2, {'R', 'G', 'B', '8', 20, 0, 20, 0, 0, 1, 2, 0, 5, 0, 0, 0, 1, 1}, msex::Request::Kind::get_library_thumbnail, 0, 1, 4},
        {"GEIn", 1, {1, 3, 0}, msex::Request::Kind::none, 0, 0, 1},        // ends inside the library id
        {"GETh", 0, {'J', 'P', 'E', 'G', 64, 0}, msex::Request::Kind::none, 0, 0, 1},
        {"RqSt", 0, {8, 0, 'J', 'P', 'E', 'G', 143, 0, 64, 0, 25}, msex::Request::Kind::none, 0, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> m = message(c.kind, c.body, c.minor);
        const msex::Request r = msex::read_request(m.data(), m.size());
        EXPECT_EQ(r.kind, c.expected) << c.kind << " 1." << int(c.minor);
        // A refused request is judged by its kind alone; the remaining expected values are
        // placeholders.
        if (r.kind == msex::Request::Kind::none) continue;
        EXPECT_EQ(r.library, c.library) << c.kind;
        EXPECT_EQ(r.count, c.count) << c.kind;
        EXPECT_EQ(r.number_size, c.number_size) << c.kind;
    }
    std::vector<uint8_t> v12 = message("GELT", {'R', 'G', 'B', '8', 20, 0, 20, 0, 0, 1, 1, 0, 0x2c, 1, 0, 0}, 2);
    // The number is put together from all four bytes, low byte first: 0x2c + 256 = 300.
    EXPECT_EQ(msex::read_request(v12.data(), v12.size()).number(0), 300u);
    std::vector<uint8_t> thumbs = message("GETh", {'J', 'P', 'E', 'G', 64, 0, 46, 0, 0, 1, 4, 0});
    const msex::Request all = msex::read_request(thumbs.data(), thumbs.size());
    EXPECT_TRUE(all.all);
    EXPECT_EQ(all.format, msex::four_cc("JPEG"));
    EXPECT_EQ(all.width, 64);
    // When all elements are asked for there is no stored list, and the number at a position is the
    // position itself. A caller can thus run the same loop in both cases.
    EXPECT_EQ(all.number(200), 200u);
}

TEST(MsexCodec, StreamAndRecordRequests) {
    std::vector<uint8_t> m = message("RqSt", {8, 0, 'J', 'P', 'E', 'G', 143, 0, 64, 0, 25, 5});
    msex::Request r = msex::read_request(m.data(), m.size());
    // The body gives source 8, the format, 143 by 64, a rate of 25 and a timeout of 5 seconds.
    ASSERT_EQ(r.kind, msex::Request::Kind::request_stream);
    EXPECT_EQ(r.source, 8);
    EXPECT_EQ(r.width, 143);
    EXPECT_EQ(r.height, 64);
    EXPECT_EQ(r.timeout_s, 5);
    // The text ends at its zero, or at the message's end when the zero is missing.
    m = message("Recd", {0, 0, 0, 0, 1, 0, 10, 3, 'H', 'e', 'l', 'l', 'o', 0, 'x'});
    r = msex::read_request(m.data(), m.size());
    ASSERT_EQ(r.kind, msex::Request::Kind::record);
    // The command is a 16-bit value, here 1, and is followed by library 10, element 3 and the
    // text.
    EXPECT_EQ(r.command, msex::record_text);
    EXPECT_EQ(r.library, 10u);
    EXPECT_EQ(r.element, 3);
    EXPECT_EQ(r.text, "Hello");
    m = message("Recd", {0, 0, 0, 0, 1, 0, 10, 3, 'a', 'b'});
    EXPECT_EQ(msex::read_request(m.data(), m.size()).text, "ab");
    // The body stops after the library, so the element is missing. Unlike a missing closing zero,
    // this refuses the request.
    m = message("Recd", {0, 0, 0, 0, 3, 0, 10});
    EXPECT_EQ(msex::read_request(m.data(), m.size()).kind, msex::Request::Kind::none);
}

TEST(MsexCodec, ElementInfoListsOnlyExistingElements) {
    // Type 1, library 1, and a count of zero for all elements.
    std::vector<uint8_t> all = message("GEIn", {1, 1, 0});
    std::vector<uint8_t> out(msex::message_capacity);
    const size_t n = msex::build_element_info(out.data(), out.size(), msex::read_request(all.data(), all.size()), &two_elements, nullptr);
    // Two entries: 3 bytes, the name, 8 timestamp bytes, 2 + 2 + 4 + 1.
    ASSERT_EQ(n, 28u + (3 + 34 + 17) + (3 + 4 + 17));
    // The reply begins with the library and the number of elements found, not the number tried;
    // the first entry then starts with its element number.
    EXPECT_EQ(out[26], 1);
    EXPECT_EQ(out[27], 2);
    EXPECT_EQ(out[28], 1);
    // Width 1920 is 0x0780 and height 1080 is 0x0438, followed by the length 250 in four bytes and
    // the rate 25.
    const uint8_t tail[] = {0x80, 0x07, 0x38, 0x04, 250, 0, 0, 0, 25};
    // The offset passes the 28 bytes before the list, three number bytes, the 34-byte name and the
    // eight timestamp bytes, whose values are not compared.
    EXPECT_EQ(std::memcmp(out.data() + 28 + 3 + 34 + 8, tail, sizeof tail), 0);
    std::vector<uint8_t> none = message("GEIn", {1, 4, 0});
    // Library 4 has no elements, and the builder then gives no message at all instead of an empty
    // list.
    EXPECT_EQ(msex::build_element_info(out.data(), out.size(), msex::read_request(none.data(), none.size()), &two_elements, nullptr), 0u);
}

TEST(MsexCodec, ThumbnailAndStreamFrameLayouts) {
    std::vector<uint8_t> out(msex::message_capacity);
    const uint8_t jpeg[] = {0xff, 0xd8, 0xff, 0xd9};
    size_t n = msex::build_element_thumbnail(out.data(), out.size(), 1, 2, msex::four_cc("JPEG"), 64, 46, jpeg, sizeof jpeg);
    // The 39 bytes are 26 of headers, three numbers, four of format and two each for width, height
    // and data size.
    ASSERT_EQ(n, 39u + sizeof jpeg);
    const uint8_t ethn[] = {1, 1, 2, 'J', 'P', 'E', 'G', 64, 0, 46, 0, 4, 0, 0xff, 0xd8, 0xff, 0xd9};
    EXPECT_EQ(std::memcmp(out.data() + 26, ethn, sizeof ethn), 0);
    std::vector<uint8_t> big(msex::max_thumbnail_data + 1);
    // One byte above the limit is refused outright, as a shortened picture would not be usable.
    EXPECT_EQ(msex::build_element_thumbnail(out.data(), out.size(), 1, 2, 0, 1, 1, big.data(), big.size()), 0u);

    // 20 by 20 pixels of three bytes are 1200 bytes, which the size field holds as 0xb0, 0x04.
    const std::vector<uint8_t> white(1200, 255);
    n = msex::build_library_thumbnail(out.data(), out.size(), 7, msex::four_cc("RGB8"), 20, 20, white.data(), white.size());
    // One byte shorter than the element reply, since there is no element number.
    ASSERT_EQ(n, 38u + 1200);
    EXPECT_EQ(std::memcmp(out.data() + 26, "\x01\x07RGB8\x14\x00\x14\x00\xb0\x04", 12), 0);
    EXPECT_EQ(out[n - 1], 255);

    // Only the size of the frame data is passed, not the data: the call writes the 38 bytes that
    // go before it and counts 1000 more that belong behind them in the same buffer.
    n = msex::finish_stream_frame(out.data(), out.size(), 8, msex::four_cc("JPEG"), 143, 64, 1000);
    ASSERT_EQ(n, 1038u);
    EXPECT_EQ(out[21], 1);   // MSEX 1.1
    EXPECT_EQ(std::memcmp(out.data() + 22, "StFr\x08\x00JPEG\x8f\x00\x40\x00\xe8\x03", 16), 0);
    EXPECT_EQ(out[8] | out[9] << 8, 1038);
    // The frame data fits one UDP datagram or nothing is sent.
    EXPECT_EQ(msex::finish_stream_frame(out.data(), out.size(), 8, 0, 1, 1, msex::max_stream_frame_data), 65535u);
    // The largest frame gives 38 + 65497 = 65535 bytes, so one more byte of data yields no
    // message.
    EXPECT_EQ(msex::finish_stream_frame(out.data(), out.size(), 8, 0, 1, 1, msex::max_stream_frame_data + 1), 0u);
}

}  // namespace
