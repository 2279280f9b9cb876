// The visualiser link's CITP and CAEX messages, byte for byte: each built message against its
// layout, and the readers against received messages, including those that end early.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "media/src/msex_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns pairs of hex digits into bytes; spaces may stand between pairs and only group the fields
// for the eye. So "0100 0201" gives 01 00 02 01. The bound i + 1 < size keeps substr on a whole
// pair, so a lone last digit is dropped, and std::stoi throws on a pair that does not start with a
// hex digit.
Bytes hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}
// Gives the characters alone, with no closing zero; a message whose string ends in one adds
// hex("00") itself.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The 24-byte header: "CITP", 1.0, request 0, size, part count 1, part 0, layer, code.
Bytes head(const char* layer, const Bytes& code, uint32_t size) {
    // The size is what the caller claims, not a count of what follows, so a test can build a
    // header that disagrees with its body. It goes out lowest byte first: 542 (0x21e) becomes 1e
    // 02 00 00.
    Bytes h = text("CITP") + hex("01 00 0000");
    for (int i = 0; i < 4; ++i) h.push_back(uint8_t(size >> (8 * i)));
    return h + hex("0100 0000") + text(layer) + code;
}

// The sizes in the expected headers are worked out by hand and include the 24 header bytes: for
// PNam, 24 + 15 characters + 1 closing zero = 40. A new case needs its size counted the same way.
TEST(PeerMessages, EachSentMessageHasItsLayout) {
    uint8_t levels[512];
    // The values wrap after 255, so levels[256] is 0 again.
    for (int i = 0; i < 512; ++i) levels[i] = uint8_t(i);
    const Bytes level_bytes(levels, levels + 512);
    uint8_t camera[24];
    for (int i = 0; i < 24; ++i) camera[i] = uint8_t(0xa0 + i);
    // 0x102 has two different bytes, so a swapped byte order shows: it must go out as 02 01, and
    // 4095 as ff 0f.
    const uint16_t three[] = {1, 0x102, 4095};
    struct Case {
        const char* name;
        std::function<size_t(uint8_t*, size_t)> build;
        Bytes expected;
    } cases[] = {
        {"PNam", [](uint8_t* b, size_t c) { return msex::build_peer_name(b, c, "Keldwyn Corvane"); },
         head("PINF", text("PNam"), 40) + text("Keldwyn Corvane") + hex("00")},
        {"UNam", [](uint8_t* b, size_t c) { return msex::build_universe_name(b, c, 2, "Desk U3"); },
         head("SDMX", text("UNam"), 33) + hex("02") + text("Desk U3") + hex("00")},
        {"ChBk", [&](uint8_t* b, size_t c) { return msex::build_channel_block(b, c, 1, 7, levels); },
         head("SDMX", text("ChBk"), 542) + hex("01 07 0000 0002") + level_bytes},
        {"Sele", [&](uint8_t* b, size_t c) { return msex::build_selection(b, c, true, three, 3); },
         head("FSEL", text("Sele"), 34) + hex("01 00 0300 0100 0201 ff0f")},
        {"DeSe", [&](uint8_t* b, size_t c) { return msex::build_deselection(b, c, three + 1, 1); },
         head("FSEL", text("DeSe"), 28) + hex("0100 0201")},
        {"Ptch",
         [](uint8_t* b, size_t c) { return msex::build_patch(b, c, 0x1234, 3, 511, 16, "Make", "Model X"); },
         head("FPTC", text("Ptch"), 49) + hex("00000000 3412 03 00 ff01 1000") + text("Make") + hex("00") +
             text("Model X") + hex("00")},
        {"UPtc", [](uint8_t* b, size_t c) { return msex::build_unpatch(b, c, 300); },
         head("FPTC", text("UPtc"), 32) + hex("00000000 0100 2c01")},
        {"SPtc", [](uint8_t* b, size_t c) { return msex::build_patch_request(b, c); },
         head("FPTC", text("SPtc"), 30) + hex("00000000 0000")},
        {"SFra", [](uint8_t* b, size_t c) { return msex::build_frame_request(b, c); },
         head("FINF", text("SFra"), 26) + hex("0000")},
        {"enter show", [](uint8_t* b, size_t c) { return msex::build_enter_show(b, c, "C:\\s\xc3\xa9.shw"); },
         head("CAEX", hex("00010200"), 48) + hex("00000000 4300 3a00 5c00 7300 e900 2e00 7300 6800 7700 0000")},
        {"fixture list request", [](uint8_t* b, size_t c) { return msex::build_caex_request(b, c, 0x20200); },
         head("CAEX", hex("00020200"), 28) + hex("00000000")},
        {"live status request", [](uint8_t* b, size_t c) { return msex::build_caex_request(b, c, 0x100); },
         head("CAEX", hex("00010000"), 28) + hex("00000000")},
        {"live image request", [&](uint8_t* b, size_t c) { return msex::build_live_image_request(b, c, camera); },
         head("CAEX", hex("00020000"), 53) + hex("01 8000 8000") + Bytes(camera, camera + 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t buffer[1024];
        const size_t n = c.build(buffer, sizeof buffer);
        // Comparing whole vectors checks the returned length along with the bytes.
        EXPECT_EQ(Bytes(buffer, buffer + n), c.expected);
        // A buffer one byte short is refused whole.
        EXPECT_EQ(c.build(buffer, c.expected.size() - 1), 0u);
    }
}

// The limits are tried on both sides: 24, the bare header, and 99999 pass, while 23 and 100000 do
// not. The accepted headers come without any body, so the check judges the header alone and does
// not wait for the rest of the message.
TEST(PeerMessages, TheHeaderCheckRefusesACookieOrSizeOutOfBounds) {
    const Bytes good = head("FSEL", text("Sele"), 30);
    struct Case {
        Bytes header;
        msex::HeaderCheck result;
    } cases[] = {
        {head("FSEL", text("Sele"), 24), msex::HeaderCheck::ok},
        {head("FSEL", text("Sele"), 99999), msex::HeaderCheck::ok},
        {head("FSEL", text("Sele"), 100000), msex::HeaderCheck::too_long},
        {head("FSEL", text("Sele"), 23), msex::HeaderCheck::too_short},
        {text("CITQ") + Bytes(good.begin() + 4, good.end()), msex::HeaderCheck::bad_cookie},
        {Bytes(good.begin(), good.begin() + 23), msex::HeaderCheck::need_more},
    };
    for (const Case& c : cases) {
        msex::Header h;
        uint32_t code = 0;
        EXPECT_EQ(msex::check_peer_header(c.header.data(), c.header.size(), &h, &code), c.result);
    }
}

TEST(PeerMessages, ReceivedMessagesAreReadWithinTheirLength) {
    using K = msex::PeerMessage::Kind;
    // The size is 24 + 12 bytes of numbers + 3 for "Mk" and its zero + 5 for "Spot" and its zero =
    // 44. The two-byte fields are low byte first, so 0a00 is channel 10 and 0c00 is 12 channels.
    const Bytes ptch = head("FPTC", text("Ptch"), 44) + hex("00000000 0700 01 00 0a00 0c00") + text("Mk") + hex("00") +
                       text("Spot") + hex("00");
    msex::PeerMessage m = msex::read_peer_message(ptch.data(), ptch.size());
    EXPECT_EQ(m.kind, K::patch);
    EXPECT_EQ(m.head, 7);
    EXPECT_EQ(m.universe, 1);
    EXPECT_EQ(m.channel, 10);
    EXPECT_EQ(m.channel_count, 12);
    EXPECT_EQ(m.make, "Mk");
    EXPECT_EQ(m.model, "Spot");

    // A count larger than the heads carried is cut to those carried.
    const Bytes sele = head("FSEL", text("Sele"), 30) + hex("01 00 0900 0500");
    // The count field says 9, but after the 24-byte header and 4 bytes of fields only 2 of the 30
    // bytes are left, room for one head.
    m = msex::read_peer_message(sele.data(), sele.size());
    EXPECT_EQ(m.kind, K::select);
    EXPECT_TRUE(m.complete);
    ASSERT_EQ(m.count, 1);
    EXPECT_EQ(m.item(0), 5);

    // An empty deselection is still a message of its own kind, with count 0, and must not be taken
    // for an unreadable one.
    const Bytes dese = head("FSEL", text("DeSe"), 26) + hex("0000");
    m = msex::read_peer_message(dese.data(), dese.size());
    EXPECT_EQ(m.kind, K::deselect);
    EXPECT_EQ(m.count, 0);

    // The name is the text up to the first line break, so "L201" is left out.
    const Bytes fram = head("FINF", text("Fram"), 41) + hex("0300 02 00") + text("R26 Red\nL201") + hex("00");
    m = msex::read_peer_message(fram.data(), fram.size());
    EXPECT_EQ(m.kind, K::frame_names);
    EXPECT_EQ(m.head, 3);
    EXPECT_EQ(m.frame_name, "R26 Red");
    // Same layout with 00 and 01 in place of 02 and 00: the text "G1" is there, but with no
    // filters it must not be given as a frame name.
    const Bytes no_filters = head("FINF", text("Fram"), 31) + hex("0300 00 01") + text("G1") + hex("00");
    EXPECT_EQ(msex::read_peer_message(no_filters.data(), no_filters.size()).kind, K::none);

    // The block claims 5 levels (0500) and carries 3, so the count is cut to 3; data[2] is the
    // last byte that may be read.
    const Bytes chbk = head("SDMX", text("ChBk"), 33) + hex("00 02 0400 0500") + hex("0a0b0c");
    m = msex::read_peer_message(chbk.data(), chbk.size());
    EXPECT_EQ(m.kind, K::channel_block);
    EXPECT_EQ(m.universe, 2);
    EXPECT_EQ(m.channel, 4);
    ASSERT_EQ(m.count, 3);
    EXPECT_EQ(m.data[2], 0x0c);

    const Bytes status = head("CAEX", hex("01010000"), 53) + hex("01 00000000") + Bytes(24, 0x5a);
    m = msex::read_peer_message(status.data(), status.size());
    EXPECT_EQ(m.kind, K::live_status);
    EXPECT_TRUE(m.available);
    // The camera is a pointer into the received bytes, at 24 + 5 = 29, and not a copy, so the
    // buffer must outlive the message read from it.
    EXPECT_EQ(m.camera, status.data() + 29);
    // One byte short, the 24 camera bytes are not all there; unlike a list of heads or levels,
    // this block is not cut but the whole message is refused.
    EXPECT_EQ(msex::read_peer_message(status.data(), 52).kind, K::none);

    // An image length beyond the message is cut to the bytes carried.
    const Bytes image = head("CAEX", hex("01020000"), 33) + hex("02 ffff0000") + hex("ffd8ffe0");
    // The length field says 65535, while 33 - 24 - 5 leaves 4 bytes of image.
    m = msex::read_peer_message(image.data(), image.size());
    EXPECT_EQ(m.kind, K::live_image);
    EXPECT_EQ(m.format, 2);
    EXPECT_EQ(m.data_size, 4u);

    const Bytes unknown = head("PINF", text("PLoc"), 24);
    EXPECT_EQ(msex::read_peer_message(unknown.data(), unknown.size()).kind, K::none);
}

// Two bytes a character, low byte first, closed by a two-byte zero. The high byte is fixed at 0,
// so this suits plain ASCII only; an empty string gives just the closing zero.
Bytes wide(const char* s) {
    Bytes out;
    for (; *s; ++s) out = out + Bytes{uint8_t(*s), 0};
    return out + hex("0000");
}
// Copies the float in the host's own byte order.
Bytes float_bytes(float f) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    return Bytes(b, b + 4);
}

TEST(PeerMessages, TheFixtureListGivesPatchAndPlacement) {
    // The 02 ending the first line is followed by two blocks, each a byte, a two-byte length and
    // that many bytes: 3 in the first, none in the second. They and the strings after the channel,
    // one of them empty, have to be stepped over exactly for the floats to be found.
    Bytes fixture = hex("11223344") + wide("Mk") + wide("Wash") + wide("16ch") + hex("1000 00 02") +
                    hex("01 0300 aabbcc") + hex("02 0000") + hex("01 01 2000") + wide("x") + hex("0000") + wide("") +
                    wide("y");
    // Position first, then rotation, three floats each; these values are exact in binary.
    for (float f : {1.0f, 2.0f, 3.0f, 0.5f, 0.0f, -1.0f}) fixture = fixture + float_bytes(f);
    const Bytes body = hex("00 0200") + fixture + fixture;
    const Bytes whole = head("CAEX", hex("01020200"), uint32_t(24 + body.size())) + body;
    msex::FixtureList list;
    ASSERT_TRUE(msex::read_fixture_list(whole.data(), whole.size(), &list));
    EXPECT_TRUE(list.complete);
    ASSERT_EQ(list.fixtures.size(), 2u);
    // The second fixture is the one looked at because it is only read right if the first was
    // consumed to its exact end; a byte too many or too few would shift every field here.
    const msex::ListedFixture& f = list.fixtures[1];
    EXPECT_EQ(f.make, "Mk");
    EXPECT_EQ(f.model, "Wash");
    EXPECT_EQ(f.mode, "16ch");
    EXPECT_EQ(f.channel_count, 16);
    EXPECT_TRUE(f.patched);
    EXPECT_EQ(f.universe, 1);
    EXPECT_EQ(f.channel, 32);
    EXPECT_FLOAT_EQ(f.position[2], 3.0f);
    EXPECT_FLOAT_EQ(f.rotation[0], 0.5f);
    EXPECT_FLOAT_EQ(f.rotation[2], -1.0f);

    // A list that ends inside its second fixture keeps the first and says so.
    ASSERT_FALSE(msex::read_fixture_list(whole.data(), whole.size() - 3, &list));
    // Three bytes less cuts into the last float. The list still held two fixtures from the read
    // above, so a count of 1 also shows that a read starts the list anew.
    EXPECT_EQ(list.fixtures.size(), 1u);
}

}  // namespace
