// The console's side of the media server's messages: the requests' bytes and the reading of every
// reply layout (1.0, 1.1, 1.2), never past the received bytes.
#include "media/src/msex_client_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds a complete reply as a server would send it. The message layer's name stands at offset 16,
// the version at 20 and 21, the four-letter kind at 22, and the body starts at 26.
std::vector<uint8_t> reply(const char* kind, std::vector<uint8_t> body, uint8_t minor = 0, uint8_t major = 1) {
    std::vector<uint8_t> m = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'M', 'S', 'E', 'X', major, minor};
    m.insert(m.end(), kind, kind + 4);
    m.insert(m.end(), body.begin(), body.end());
    const uint32_t n = uint32_t(m.size());
    // The length counts the whole message, headers included, and is stored low byte first at
    // offset 8. A two-byte body gives 28, stored as 28, 0, 0, 0.
    for (int i = 0; i < 4; ++i) m[8 + i] = uint8_t(n >> (8 * i));
    return m;
}

// Writes UTF-16 with the low byte first by adding a zero after each character, which is right for
// ASCII text only. "Lib" becomes six bytes and a two-byte zero.
void name(std::vector<uint8_t>& b, const char* text) {
    for (const char* c = text; *c; ++c) b.insert(b.end(), {uint8_t(*c), 0});
    b.insert(b.end(), {0, 0});
}

uint32_t length_field(const uint8_t* m) { return uint32_t(m[8] | m[9] << 8 | m[10] << 16 | m[11] << 24); }

TEST(MsexClientCodec, RequestsCarryTheirBodiesAndLengths) {
    using Build = size_t (*)(uint8_t*, size_t);
    // The lambdas capture nothing, so they convert to the plain function pointer and give builders
    // with different arguments one signature. The size is 26 bytes of headers plus the body: the
    // thumbnail request has 13 body bytes, hence 39. Numbers go low byte first, so source 0x0108
    // appears as 8, 1 and the record's 0x01020304 as 4, 3, 2, 1.
    struct Case {
        Build build;
        size_t size;
        const char* code;
        std::vector<uint8_t> body;
    } cases[] = {
        {[](uint8_t* m, size_t n) { return msex::build_get_library_list(m, n); }, 28, "GELI", {1, 0}},
        {[](uint8_t* m, size_t n) { return msex::build_get_element_info(m, n, 7); }, 29, "GEIn", {1, 7, 0}},
        {[](uint8_t* m, size_t n) { return msex::build_get_thumbnail(m, n, 3, 9); }, 39, "GETh",
         {'J', 'P', 'E', 'G', 64, 0, 46, 0, 0, 1, 3, 1, 9}},
        {[](uint8_t* m, size_t n) { return msex::build_get_video_sources(m, n); }, 26, "GVSr", {}},
        {[](uint8_t* m, size_t n) { return msex::build_request_stream(m, n, 1, 0x0108, true, 24, 10); }, 38, "RqSt",
         {8, 1, 'J', 'P', 'E', 'G', 88, 0, 64, 0, 24, 10}},
        {[](uint8_t* m, size_t n) { return msex::build_record(m, n, 0x01020304, 3, 5, 6, "Hi"); }, 37, "Recd",
         {4, 3, 2, 1, 3, 0, 5, 6, 'H', 'i', 0}},
    };
    for (const Case& c : cases) {
        uint8_t m[128];
        const size_t n = c.build(m, sizeof m);
        ASSERT_EQ(n, c.size) << c.code;
        EXPECT_EQ(length_field(m), n);
        EXPECT_EQ(0, std::memcmp(m + 22, c.code, 4));
        EXPECT_EQ(std::vector<uint8_t>(m + 26, m + n), c.body) << c.code;
    }
    uint8_t b[128];
    // With the flag false the format is RGB8 instead of JPEG, and the size stays 38 because both
    // codes take four bytes. The byte at 21 shows that this request goes out as version 1.1.
    EXPECT_EQ(msex::build_request_stream(b, sizeof b, 1, 1, false, 1, 0), 38u);
    EXPECT_EQ(b[21], 1);
    EXPECT_EQ(0, std::memcmp(b + 28, "RGB8", 4));
    EXPECT_EQ(msex::build_record(b, 30, 0, 1, 0, 0, nullptr), 0u);   // does not fit: nothing
    // A null text is written as an empty one: 26 header bytes, four, two, one and one for the
    // numbers, and the closing zero make 35. That is why 30 bytes were too few above.
    EXPECT_EQ(msex::build_record(b, sizeof b, 0, 1, 0, 0, nullptr), 35u);
}

TEST(MsexClientCodec, LibraryListsOfEveryVersion) {
    // 1.0: number, low, high, name, elements. 1.1: id (4), low, high, name, sub-libraries, elements.
    // 1.2: id (4), serial (4), low, high, name, sub-libraries (2), elements (2); the count is 16-bit.
    std::vector<uint8_t> v10 = {1, 2};
    // Library 3 gets the range 30 to 39 and four elements, library 4 gets 40 to 49 and five, so a
    // reader that loses its place after a name reports wrong numbers.
    for (uint8_t lib : {3, 4}) {
        v10.insert(v10.end(), {lib, uint8_t(lib * 10), uint8_t(lib * 10 + 9)});
        name(v10, "Lib");
        v10.push_back(uint8_t(lib + 1));
    }
    // The type and the count come first, then the four-byte identifier 1, 6, 0, 0. Its second byte
    // is the library number, so 6 is expected.
    std::vector<uint8_t> v11 = {1, 1, 1, 6, 0, 0, 60, 69};
    name(v11, "X");
    v11.insert(v11.end(), {0, 12});
    // The count takes two bytes here. After the identifier with number 8 come four serial bytes of
    // 9, which must be skipped to reach the range 80 to 89.
    std::vector<uint8_t> v12 = {1, 1, 0, 1, 8, 0, 0, 9, 9, 9, 9, 80, 89};
    name(v12, "Y");
    v12.insert(v12.end(), {0, 0, 40, 1});
    struct Case {
        std::vector<uint8_t> m;
        std::vector<std::array<int, 3>> expected;
    } cases[] = {{reply("ELIn", v10), {{3, 30, 4}, {4, 40, 5}}},
                 {reply("ELIn", v11, 1), {{6, 60, 12}}},
                 {reply("ELIn", v12, 2), {{8, 80, 40}}}};
    for (const Case& c : cases) {
        std::vector<msex::LibraryEntry> out;
        ASSERT_TRUE(msex::read_library_list(c.m.data(), c.m.size(), &out));
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].number, c.expected[i][0]);
            EXPECT_EQ(out[i].range_start, c.expected[i][1]);
            EXPECT_EQ(out[i].element_count, c.expected[i][2]);
        }
        // Every cut short of the whole message is refused.
        for (size_t n = msex::msex_header_size; n < c.m.size(); ++n)
            EXPECT_FALSE(msex::read_library_list(c.m.data(), n, &out)) << n;
    }
    // The same valid body under another kind code must be refused, so the reader checks the kind
    // as well as the layout.
    const std::vector<uint8_t> other = reply("MEIn", v10);
    std::vector<msex::LibraryEntry> out;
    EXPECT_FALSE(msex::read_library_list(other.data(), other.size(), &out));
}

TEST(MsexClientCodec, ElementInfoKeepsNameSizeLengthAndRate) {
    // Library 2, one element, then element 5 with the range 50 to 59.
    std::vector<uint8_t> body = {2, 1, 5, 50, 59};
    name(body, "Clouds, evening");
    // The first eight bytes are the timestamp, which the test does not look at. Then 0x0780 is
    // 1920, 0x0438 is 1080, 0x2710 is 10000 for the length, and the last byte is the rate.
    body.insert(body.end(), {1, 2, 3, 4, 5, 6, 7, 8, 0x80, 0x07, 0x38, 0x04, 0x10, 0x27, 0, 0, 25});
    const std::vector<uint8_t> m = reply("MEIn", body);
    msex::ElementList list;
    ASSERT_TRUE(msex::read_element_info(m.data(), m.size(), &list));
    EXPECT_EQ(list.library, 2);
    ASSERT_EQ(list.elements.size(), 1u);
    const msex::ElementEntry& e = list.elements[0];
    EXPECT_EQ(e.number, 5);
    EXPECT_EQ(e.range_start, 50);
    EXPECT_EQ(e.name, "Clouds, evening");
    EXPECT_EQ(e.width, 1920);
    EXPECT_EQ(e.height, 1080);
    EXPECT_EQ(e.length, 10000u);
    EXPECT_EQ(e.rate, 25);
    // A count above what the message carries is a broken message.
    std::vector<uint8_t> more = body;
    // The second byte is the count: two elements are announced and one is carried.
    more[1] = 2;
    const std::vector<uint8_t> m2 = reply("MEIn", more);
    EXPECT_FALSE(msex::read_element_info(m2.data(), m2.size(), &list));
    // A long name is cut at 100 bytes on a whole character.
    std::vector<uint8_t> long_body = {2, 1, 5, 50, 59};
    for (int i = 0; i < 120; ++i) long_body.insert(long_body.end(), {0xe9, 0});   // é: two bytes in UTF-8
    long_body.insert(long_body.end(), {0, 0});
    // These zeros stand for the fixed fields after the name: eight timestamp bytes, two of width,
    // two of height, four of length and one of rate.
    long_body.insert(long_body.end(), 17, 0);
    const std::vector<uint8_t> m3 = reply("MEIn", long_body);
    ASSERT_TRUE(msex::read_element_info(m3.data(), m3.size(), &list));
    // The 120 characters would need 240 bytes in UTF-8; 50 of them fill the limit exactly.
    EXPECT_EQ(list.elements[0].name.size(), 100u);
}

TEST(MsexClientCodec, ThumbnailsSourcesAndFramesStayInsideTheMessage) {
    std::vector<uint8_t> th = {1, 4, 7, 'J', 'P', 'E', 'G', 64, 0, 46, 0, 3, 0, 0xff, 0xd8, 0xff};
    std::vector<uint8_t> m = reply("EThn", th);
    msex::Thumbnail t;
    ASSERT_TRUE(msex::read_thumbnail(m.data(), m.size(), &t));
    EXPECT_EQ(t.library, 4);
    EXPECT_EQ(t.element, 7);
    EXPECT_EQ(t.size, 3u);
    // The result points into the received message and is not a copy, so it can be used only while
    // that buffer is alive and unchanged.
    EXPECT_EQ(t.data, m.data() + m.size() - 3);
    // Index 11 is the low byte of the data size, after three number bytes, the format, the width
    // and the height.
    th[11] = 4;   // says four bytes, carries three
    m = reply("EThn", th);
    EXPECT_FALSE(msex::read_thumbnail(m.data(), m.size(), &t));
    // 1.1: the library is the identifier's second byte.
    const std::vector<uint8_t> th11 = {1, 1, 9, 0, 0, 2, 'P', 'N', 'G', ' ', 1, 0, 1, 0, 1, 0, 0x89};
    m = reply("EThn", th11, 1);
    ASSERT_TRUE(msex::read_thumbnail(m.data(), m.size(), &t));
    EXPECT_EQ(t.library, 9);
    EXPECT_EQ(t.element, 2);

    std::vector<uint8_t> vs = {2, 0, 8, 0};
    name(vs, "Output");
    // Eight bytes finish the first source, beginning with its physical output 255. The last two
    // are already the identifier of the second source.
    vs.insert(vs.end(), {255, 255, 0, 0, 0, 0, 0, 0, 0, 0});
    name(vs, "Layer 1");
    vs.insert(vs.end(), {0, 0, 0, 0, 0, 0, 0, 0});
    m = reply("VSrc", vs);
    std::vector<msex::VideoSource> sources;
    ASSERT_TRUE(msex::read_video_sources(m.data(), m.size(), &sources));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].id, 8);
    EXPECT_EQ(sources[0].name, "Output");
    EXPECT_EQ(sources[0].physical_output, 255);
    EXPECT_EQ(sources[1].name, "Layer 1");
    // One byte less leaves the second source's fixed fields incomplete, and the whole list is
    // refused although the first source is intact.
    m.pop_back();
    EXPECT_FALSE(msex::read_video_sources(m.data(), m.size(), &sources));

    // In 1.2 a 36-byte field stands before the source number. It is filled with 0xAA so that
    // reading from the wrong offset would show up.
    std::vector<uint8_t> fr12(36, 0xAA);
    fr12.insert(fr12.end(), {3, 0, 'R', 'G', 'B', '8', 1, 0, 1, 0, 3, 0, 1, 2, 3});
    m = reply("StFr", fr12, 2);
    msex::StreamFrame f;
    ASSERT_TRUE(msex::read_stream_frame(m.data(), m.size(), &f));
    EXPECT_EQ(f.source, 3);
    EXPECT_EQ(f.width, 1);
    EXPECT_EQ(f.size, 3u);
    EXPECT_EQ(f.data[2], 3);
}

TEST(MsexClientCodec, PeerLocationNamesPortAndType) {
    uint8_t b[256];
    const size_t n = msex::build_ploc(b, sizeof b, 4825, "Stelmar on deck", "Running");
    msex::PeerLocation p;
    ASSERT_TRUE(msex::read_ploc(b, n, &p));
    EXPECT_EQ(p.port, 4825);
    // The type was not passed in: the builder writes it itself. Port and name come back as they
    // were given.
    EXPECT_EQ(p.type, "MediaServer");
    EXPECT_EQ(p.name, "Stelmar on deck");
    // The type's text starts at offset 26, so 30 bytes end after its fourth letter, before any
    // closing zero.
    EXPECT_FALSE(msex::read_ploc(b, 30, &p));
}

}  // namespace
