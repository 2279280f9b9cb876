// Pathport datagrams as bytes, the receive handling one datagram at a time, and the output pass
// over real sockets with the groups pointed at a loopback peer.
#include "core/engine/tests/engine_fixture.h"
#include "core/output/destination_map.h"
#include "core/output/dmx_input_guard.h"
#include "core/output/pathport.h"
#include "core/output/tests/output_hook_recorder.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/platform/clock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace output_test;

// inet_addr returns the address in network byte order, so its four bytes can be compared with or
// copied into a datagram as they lie in memory.
const uint32_t own_ip = inet_addr("127.0.0.1");
const uint32_t peer_ip = inet_addr("127.0.0.9");

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

TEST(PathportCodec, DmxDatagramFollowsThePublishedLayout) {
    uint8_t values[512];
    for (int i = 0; i < 512; ++i) values[i] = uint8_t(i * 7);
    uint8_t p[pathport_dmx_datagram_size];
    // The sequence 0x0102 has two different bytes, so a swapped order would show at bytes 4 and 5.
    ASSERT_EQ(build_pathport_dmx(p, 0x0102, own_ip, 0x12, values, 512), pathport_dmx_datagram_size);
    EXPECT_EQ(be16(p), 0xED01);
    EXPECT_EQ(p[2], 2);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(p[4], 0x01) << "the sequence is big-endian like every other field";
    EXPECT_EQ(p[5], 0x02);
    EXPECT_EQ(std::memcmp(p + 12, &own_ip, 4), 0);
    const uint8_t group[4] = {239, 255, 237, 1};
    EXPECT_EQ(std::memcmp(p + 16, group, 4), 0);
    EXPECT_EQ(be16(p + 20), 0x0100);
    // The block length counts the 8 bytes from 24 to 31 and the 512 values after them, not the
    // block's own type and length fields.
    EXPECT_EQ(be16(p + 22), 520);
    EXPECT_EQ(be16(p + 24), 0x0101);
    EXPECT_EQ(be16(p + 26), 512);
    EXPECT_EQ(p[28], 0x13) << "port-address + 1";
    EXPECT_EQ(p[29], 0) << "start code";
    // The first slot is the port-address times 512: 0x12 is 18, and 18 * 512 = 9216 = 0x2400.
    EXPECT_EQ(be16(p + 30), 0x2400);
    EXPECT_EQ(std::memcmp(p + 32, values, 512), 0);
}

TEST(PathportCodec, AddressesThatOverflowTheSlotNumberAreRefused) {
    uint8_t values[512] = {};
    uint8_t p[pathport_dmx_datagram_size];
    // Address 127 is the last that fits: it starts at slot 65024 and ends at 65535, the largest
    // 16-bit number. Address 128 would start at 65536, so the builder returns 0 instead of a size.
    EXPECT_EQ(build_pathport_dmx(p, 0, own_ip, 127, values, 512), pathport_dmx_datagram_size);
    EXPECT_EQ(be16(p + 30), 127 * 512);
    EXPECT_EQ(build_pathport_dmx(p, 0, own_ip, 128, values, 512), 0u);
    EXPECT_EQ(build_pathport_dmx(p, 0, own_ip, 0x7FFF, values, 512), 0u);
}

TEST(PathportCodec, DeviceReplyAnnouncesTheOwnAddress) {
    uint8_t p[pathport_reply_datagram_size];
    ASSERT_EQ(build_pathport_device_reply(p, 7, own_ip), 36u);
    const uint8_t group[4] = {239, 255, 237, 2};
    EXPECT_EQ(std::memcmp(p + 16, group, 4), 0);
    EXPECT_EQ(be16(p + 20), 0x0302);
    // The 12 bytes run from byte 24 to the end of the 36-byte datagram.
    EXPECT_EQ(be16(p + 22), 12);
    EXPECT_EQ(std::memcmp(p + 24, &own_ip, 4), 0);
    EXPECT_EQ(std::memcmp(p + 28, &own_ip, 4), 0) << "the announced address";
}

// A datagram from a peer with one DMX block.
std::vector<uint8_t> dmx_datagram(uint32_t source_field, const uint8_t (&destination)[4], uint16_t first_slot,
                                  uint16_t count, uint8_t start_value) {
    // 20 bytes of datagram header, 4 of block type and length, 8 of DMX header, then the values.
    // The vector starts zeroed, so the fields not written below, such as the sequence and the
    // start code, are 0.
    std::vector<uint8_t> p(20 + 12 + count);
    p[0] = 0xED;
    p[1] = 0x01;
    p[2] = 2;
    std::memcpy(p.data() + 12, &source_field, 4);
    std::memcpy(p.data() + 16, destination, 4);
    p[20] = 0x01;
    // The length is the values plus the 8-byte DMX header: 100 values give 108.
    p[22] = uint8_t((count + 8) >> 8);
    p[23] = uint8_t(count + 8);
    p[24] = 0x01;
    p[25] = 0x01;
    p[26] = uint8_t(count >> 8);
    p[27] = uint8_t(count);
    // The slot number runs on across universes: 1000 is universe 1 (1000 / 512), offset 488.
    p[30] = uint8_t(first_slot >> 8);
    p[31] = uint8_t(first_slot);
    for (int i = 0; i < count; ++i) p[32 + i] = uint8_t(start_value + i);
    return p;
}

// Feeds datagrams straight to the receive handler, without a socket. The engine's own set-up comes
// first because arm_engine_takeover changes the engine state that it prepares.
struct PathportReceiveTest : engine_test::EngineTest {
    std::vector<uint8_t> input = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    void SetUp() override {
        EngineTest::SetUp();
        reset_output_seams();
        arm_engine_takeover(64);
        reset_pathport_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        std::memset(universe_input_monitor, 0, sizeof universe_input_monitor);
        output_engine.ip_address = own_ip;
        output_engine.engine_tick = 1000;
        // Universe 3 takes Pathport universe 1 (input address 1).
        engine_universe_table.flags[3] = universe_output_enabled | universe_pathport_input | (0x1 << 4);
    }
    uint8_t slot(int u, int j) const { return input[size_t(u) * dmx_slots + j]; }
};

TEST_F(PathportReceiveTest, BlockIsCutAtTheEndOfItsUniverse) {
    const uint8_t dmx_group[4] = {239, 255, 237, 1};
    auto p = dmx_datagram(peer_ip, dmx_group, 1000, 100, 1);   // universe 1, offset 488
    handle_pathport_datagram(p.data(), p.size(), peer_ip, input.data());
    EXPECT_EQ(slot(3, 487), 0);
    EXPECT_EQ(slot(3, 488), 1);
    // Only 512 - 488 = 24 of the 100 values fit, so the last slot gets the 24th value, which is 24
    // as they count up from 1.
    EXPECT_EQ(slot(3, 511), 24);
    EXPECT_EQ(slot(4, 0), 0) << "nothing spills into the next universe";
    EXPECT_EQ(universe_input_monitor[3].last_source, peer_ip);
}

struct IgnoredCase {
    const char* what;
    // The address written inside the datagram; 0 stands for the console's own.
    uint32_t source_field;
    uint8_t destination[4];
    size_t cut;   // bytes taken off the end
};

struct PathportIgnoredTest : PathportReceiveTest, ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(PathportIgnoredTest, DatagramLeavesTheInputAlone) {
    const IgnoredCase& c = GetParam();
    auto p = dmx_datagram(c.source_field == 0 ? own_ip : c.source_field, c.destination, 512, 16, 9);
    // With one byte cut, the block still announces 16 values while 15 are there. The whole block
    // must be refused, so slots 0 to 14 stay 0 as well.
    p.resize(p.size() - c.cut);
    // The sender is the peer in each case, so the console's own datagram can be told only by its
    // source field.
    handle_pathport_datagram(p.data(), p.size(), peer_ip, input.data());
    for (int j = 0; j < 16; ++j) EXPECT_EQ(slot(3, j), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathportIgnoredTest,
    ::testing::Values(IgnoredCase{"the console's own datagram", 0, {239, 255, 237, 1}, 0},
                      IgnoredCase{"another group", peer_ip, {239, 255, 237, 3}, 0},
                      IgnoredCase{"a block longer than the datagram", peer_ip, {239, 255, 237, 1}, 1}));

TEST_F(PathportReceiveTest, EveryAcceptedDestinationIsTaken) {
    const uint8_t destinations[][4] = {{127, 0, 0, 1}, {239, 255, 237, 255}, {239, 255, 237, 1}, {239, 255, 237, 2},
                                       {255, 255, 255, 255}};
    // Each destination brings a new first value, 10, 20 and so on to 50, so a level left by the
    // datagram before cannot pass for the new one.
    uint8_t start = 10;
    for (const auto& d : destinations) {
        auto p = dmx_datagram(peer_ip, d, 512, 4, start);
        handle_pathport_datagram(p.data(), p.size(), peer_ip, input.data());
        EXPECT_EQ(slot(3, 0), start) << int(d[3]);
        start = uint8_t(start + 10);
    }
}

// The output pass with the groups pointed at a peer socket on another loopback address.
struct PathportOutputTest : ::testing::Test {
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    std::vector<uint8_t> in = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        reset_output_seams();
        reset_pathport_state();
        clear_group_destinations();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        output_engine.ip_address = own_ip;
        output_engine.subnet_mask = inet_addr("255.0.0.0");
        output_engine.engine_universe_count = 64;
        output_engine.engine_tick = 1000;
        // Datagrams for the two multicast groups go to the peer's loopback address instead, where
        // a Listener can take them.
        set_group_destination(pathport_dmx_group(), peer_ip, 13792);
        set_group_destination(pathport_reply_group(), peer_ip, 13792);
    }
    // The group destinations are shared state that outlasts the fixture, so they are cleared for
    // the tests that follow.
    void TearDown() override {
        reset_pathport_state();
        clear_group_destinations();
    }
};

TEST_F(PathportOutputTest, PassSendsAReplyThenEachUniverseAndRefusesWideAddresses) {
    engine_universe_table.flags[0] = universe_output_enabled | universe_pathport_output | (0x2 << 0);
    engine_universe_table.flags[1] = universe_output_enabled | universe_pathport_output;
    // 200 * 512 = 102400 does not fit the 16-bit slot number. The setter is needed because 200
    // or-ed into the flags would run into the input address from bit 4.
    set_universe_output_address(engine_universe_table, 1, 200);
    for (int i = 0; i < 512; ++i) out[i] = uint8_t(255 - i);
    // The listener is bound before the pass runs, since UDP does not keep datagrams for a port
    // nobody has opened yet.
    Listener peer("127.0.0.9", 13792);
    ASSERT_GT(peer.socket, 0);
    ASSERT_EQ(open_pathport_socket(), 1);
    EXPECT_EQ(pathport_output(out.data(), in.data()), 0) << "the last universe could not be sent";
    auto reply = peer.take();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 36u);
    EXPECT_EQ(be16(reply->data() + 20), 0x0302);
    auto dmx = peer.take();
    ASSERT_TRUE(dmx);
    ASSERT_EQ(dmx->size(), 544u);
    EXPECT_EQ(be16(dmx->data() + 4), 1) << "the reply took sequence 0";
    EXPECT_EQ(be16(dmx->data() + 30), 2 * 512);
    EXPECT_EQ(std::memcmp(dmx->data() + 32, out.data(), 512), 0);
    EXPECT_TRUE(peer.quiet()) << "address 200 does not fit the layout";
    EXPECT_EQ(pathport_state.refused_universes, 1u);

    output_engine.engine_tick += 10;   // no reply within two seconds of the last
    pathport_output(out.data(), in.data());
    auto next = peer.take();
    ASSERT_TRUE(next);
    // 544 bytes is a DMX datagram; a reply would have come first, with 36.
    EXPECT_EQ(next->size(), 544u);
}

TEST_F(PathportOutputTest, NothingIsSentBeforeTheSocketOpenedOrByAnotherRole) {
    engine_universe_table.flags[0] = universe_output_enabled | universe_pathport_output;
    Listener peer("127.0.0.9", 13792);
    EXPECT_EQ(pathport_output(out.data(), in.data()), 0);
    ASSERT_EQ(open_pathport_socket(), 1);
    EXPECT_EQ(open_pathport_socket(), 0) << "opened once";
    output_engine.console_role = 1;
    EXPECT_EQ(pathport_output(out.data(), in.data()), 0);
    // One check at the end covers both refused passes, as anything sent earlier would still be
    // waiting in the listener.
    EXPECT_TRUE(peer.quiet());
}

TEST_F(PathportOutputTest, DeviceQueryIsAnswered) {
    engine_universe_table.flags[0] = universe_output_enabled | universe_pathport_input;
    Listener peer("127.0.0.9", 13792);
    ASSERT_EQ(open_pathport_socket(), 1);
    // A 20-byte header and one block head of type 0x0301 with length 0; the bytes not named are
    // zero.
    uint8_t query[24] = {0xED, 0x01, 2};
    std::memcpy(query + 12, &peer_ip, 4);
    const uint8_t all[4] = {239, 255, 237, 255};
    std::memcpy(query + 16, all, 4);
    query[20] = 0x03;
    query[21] = 0x01;
    handle_pathport_datagram(query, sizeof query, peer_ip, in.data());
    auto reply = peer.take();
    ASSERT_TRUE(reply);
    EXPECT_EQ(be16(reply->data() + 20), 0x0302);
    EXPECT_EQ(std::memcmp(reply->data() + 28, &own_ip, 4), 0);
}

// One datagram of 300 queries is answered once, and a host that keeps asking is answered at most
// twice a second: no reply multiplies what was sent to us.
TEST_F(PathportOutputTest, QueriesAreAnsweredOncePerDatagramAndAFewTimesASecond) {
    // Time stands still until advance_ms, so the waits on the socket do not use up the second that
    // the reply limit counts.
    platform::ManualClock clock;
    clock.now_ms = 50000;
    platform::set_clock(&clock);
    engine_universe_table.flags[0] = universe_output_enabled | universe_pathport_input;
    Listener peer("127.0.0.9", 13792);
    ASSERT_EQ(open_pathport_socket(), 1);
    std::vector<uint8_t> query(20, 0);
    query[0] = 0xED;
    query[1] = 0x01;
    query[2] = 2;
    std::memcpy(query.data() + 12, &peer_ip, 4);
    const uint8_t all[4] = {239, 255, 237, 255};
    std::memcpy(query.data() + 16, all, 4);
    // Each query is a bare 4-byte block head with length 0, so the datagram is 20 + 300 * 4 = 1220
    // bytes.
    for (int b = 0; b < 300; ++b) query.insert(query.end(), {0x03, 0x01, 0, 0});
    // Counts until take comes back empty, which also drains the listener, so the next count starts
    // from nothing.
    auto replies = [&] {
        int n = 0;
        while (peer.take(100)) ++n;
        return n;
    };
    handle_pathport_datagram(query.data(), query.size(), peer_ip, in.data());
    EXPECT_EQ(replies(), 1);
    // The first datagram used one of the two replies for this second, so one of these 50 is
    // answered and 49 are refused.
    for (int d = 0; d < 50; ++d) handle_pathport_datagram(query.data(), query.size(), peer_ip, in.data());
    EXPECT_EQ(replies(), 1) << "two a second in all";
    clock.advance_ms(1000);
    handle_pathport_datagram(query.data(), query.size(), peer_ip, in.data());
    EXPECT_EQ(replies(), 1);
    // The 49 are all from the burst; the datagram after the clock moved on was answered and adds
    // none.
    EXPECT_EQ(pathport_query_reply_limit.refused, 49u);
    // The clock is a local variable, so it must be uninstalled before the test returns and
    // destroys it.
    platform::set_clock(nullptr);
}

// DMX from a host outside the console's subnet never reaches the output.
TEST_F(PathportReceiveTest, OnlyTheOwnSubnetFeedsTheInput) {
    platform::ManualClock clock;
    clock.now_ms = 50000;
    platform::set_clock(&clock);
    output_engine.subnet_mask = inet_addr("255.255.255.0");
    const uint8_t dmx_group[4] = {239, 255, 237, 1};
    const uint32_t outside = inet_addr("127.20.0.5");
    auto foreign = dmx_datagram(outside, dmx_group, 512, 10, 9);
    handle_pathport_datagram(foreign.data(), foreign.size(), outside, input.data());
    EXPECT_EQ(slot(3, 0), 0) << "a host outside 127.0.0.0/24";
    // The same group, slots and values from a host inside the subnet are taken, so the refusal
    // above came from the address alone.
    auto p = dmx_datagram(peer_ip, dmx_group, 512, 10, 9);
    handle_pathport_datagram(p.data(), p.size(), peer_ip, input.data());
    EXPECT_EQ(slot(3, 0), 9);
    platform::set_clock(nullptr);
}

}  // namespace
