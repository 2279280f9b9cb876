/*
 * Pins the byte layout of the ZOVR datagrams and checks that the reader accepts what the builders
 * write and refuses damaged input. The layout tests compare packets with literal bytes, so a
 * matching mistake in builder and reader cannot hide behind a round trip. Multi-byte fields are
 * expected low byte first, and the DMX tests share one ramp of levels.
 */
#include "core/net/zovr_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> ramp() {
    std::vector<uint8_t> levels(zovr_levels);
    // The cast wraps, so slot 37 holds 259 - 256 = 3. Neighbouring slots always differ, which
    // makes a payload shifted by one byte fail the comparison.
    for (uint32_t i = 0; i < zovr_levels; ++i) levels[i] = uint8_t(i * 7);
    return levels;
}

TEST(ZovrPacket, UniversePacketHasItsFixedLayout) {
    const auto levels = ramp();
    uint8_t p[zovr_wyg_dmx_size];
    build_zovr_wyg_dmx(p, 4, levels.data());
    // The length bytes 0x0F, 0x02 read as 527: 14 header bytes, 512 levels and the closing zero at
    // offset 526.
    const uint8_t head[] = {'Z', 'O', 'V', 'R', 1, 0, 1, 0, 0x0F, 0x02, 4, 0, 0x00, 0x02};
    EXPECT_EQ(0, std::memcmp(p, head, sizeof head));
    EXPECT_EQ(0, std::memcmp(p + 14, levels.data(), zovr_levels));
    EXPECT_EQ(0, p[526]);
}

TEST(ZovrPacket, VisualiserPacketHasItsFixedLayout) {
    const auto levels = ramp();
    uint8_t p[zovr_vis_dmx_size];
    // The non-zero fill proves that the builder writes the reserved zeros and the terminator
    // itself.
    std::memset(p, 0xEE, sizeof p);
    build_zovr_vis_dmx(p, 0x0102, 0x03, levels.data());
    const uint8_t head[] = {'Z', 'O', 'V', 'R', 1, 0, 8, 0, 0x23, 0x02, 2, 1, 3, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(p, head, sizeof head));
    for (int i = 16; i < 32; ++i) EXPECT_EQ(0, p[i]) << i;
    EXPECT_EQ(0x00, p[32]);
    EXPECT_EQ(0x02, p[33]);
    EXPECT_EQ(0, std::memcmp(p + 34, levels.data(), zovr_levels));
    EXPECT_EQ(0, p[546]);
}

TEST(ZovrPacket, KeepAliveCarriesTheNetId) {
    uint8_t p[zovr_keep_alive_size];
    build_zovr_keep_alive(p, 0x0201);
    EXPECT_EQ(zovr_type_keep_alive, zovr_packet_type(p, sizeof p));
    EXPECT_EQ(36, p[8]);
    EXPECT_EQ(0x01, p[32]);
    EXPECT_EQ(0x02, p[33]);
}

TEST(ZovrPacket, ReaderRoundTripsBothDmxForms) {
    const auto levels = ramp();
    uint8_t wyg[zovr_wyg_dmx_size];
    build_zovr_wyg_dmx(wyg, 9, levels.data());
    ZovrDmx d;
    ASSERT_TRUE(read_zovr_dmx(wyg, sizeof wyg, d));
    EXPECT_EQ(zovr_type_wyg_dmx, d.type);
    EXPECT_EQ(9, d.universe);
    EXPECT_EQ(0, std::memcmp(d.levels, levels.data(), zovr_levels));

    uint8_t vis[zovr_vis_dmx_size];
    build_zovr_vis_dmx(vis, 199, 0x2, levels.data());
    ASSERT_TRUE(read_zovr_dmx(vis, sizeof vis, d));
    EXPECT_EQ(zovr_type_vis_dmx, d.type);
    EXPECT_EQ(199, d.universe);
    EXPECT_EQ(0x2u, d.source);
    // The record points into the datagram instead of holding a copy, so the buffer must outlive
    // any use of the levels.
    EXPECT_EQ(vis + 34, d.levels);
}

// Each damaged datagram is refused and leaves the caller's record as it was.
TEST(ZovrPacket, ReaderRefusesDamagedDatagrams) {
    const auto levels = ramp();
    uint8_t vis[zovr_vis_dmx_size];
    build_zovr_vis_dmx(vis, 3, 0, levels.data());
    uint8_t wyg[zovr_wyg_dmx_size];
    build_zovr_wyg_dmx(wyg, 3, levels.data());
    struct Case {
        const char* what;
        const uint8_t* base;
        size_t length;
        int offset;   // byte to change, -1 none
        uint8_t value;
    } cases[] = {
        {"type 8 one byte short", vis, zovr_vis_dmx_size - 1, -1, 0},
        {"type 8 of 100 bytes", vis, 100, -1, 0},
        {"type 1 one byte short", wyg, zovr_wyg_dmx_size - 1, -1, 0},
        {"no magic", vis, zovr_vis_dmx_size, 0, 'X'},
        {"header cut", vis, 9, -1, 0},
        {"type 8 count over 512", vis, zovr_vis_dmx_size, 33, 0x03},
        {"type 1 count over 512", wyg, zovr_wyg_dmx_size, 13, 0x03},
        {"keep-alive type", vis, zovr_vis_dmx_size, 6, 9},
        {"unknown type", vis, zovr_vis_dmx_size, 6, 0x77},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d(c.base, c.base + (c.base == vis ? sizeof vis : sizeof wyg));
        if (c.offset >= 0) d[size_t(c.offset)] = c.value;
        ZovrDmx out;
        // A marker value that no packet here carries, so a write before the refusal would show.
        out.universe = 0xBEEF;
        EXPECT_FALSE(read_zovr_dmx(d.data(), c.length, out)) << c.what;
        EXPECT_EQ(0xBEEF, out.universe) << c.what;
    }
    EXPECT_EQ(0, zovr_packet_type(nullptr, 0));
}

TEST(ZovrPacket, LongerDatagramIsReadByItsForm) {
    const auto levels = ramp();
    // The 0xAA tail stands for surplus bytes after a complete packet, which must not cause a
    // refusal.
    std::vector<uint8_t> d(zovr_datagram_limit, 0xAA);
    uint8_t vis[zovr_vis_dmx_size];
    build_zovr_vis_dmx(vis, 7, 1, levels.data());
    std::memcpy(d.data(), vis, sizeof vis);
    ZovrDmx out;
    ASSERT_TRUE(read_zovr_dmx(d.data(), d.size(), out));
    EXPECT_EQ(7, out.universe);
    EXPECT_EQ(1u, out.source);
}

}  // namespace
