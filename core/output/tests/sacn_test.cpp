// sACN receive handling and the source merge, one datagram at a time (no sockets).
#include "core/engine/tests/engine_fixture.h"
#include "core/output/sacn.h"
#include "core/output/tests/output_hook_recorder.h"
#include "core/output/universe_settings.h"
#include "core/platform/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace output_test;

constexpr uint32_t own_ip = 0x0100007F;
constexpr uint32_t source_a = 0x0A00007F;
constexpr uint32_t source_b = 0x0B00007F;

// The receivers call the engine directly: each test runs on a fresh engine.
struct SacnReceiveTest : engine_test::EngineTest {
    // One flat block holds a frame of dmx_slots for each universe. It starts at zero, so a slot
    // that still reads 0 was never given a level.
    std::vector<uint8_t> input = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    void SetUp() override {
        EngineTest::SetUp();
        reset_output_seams();
        arm_engine_takeover(64);
        reset_sacn_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        std::memset(universe_input_monitor, 0, sizeof universe_input_monitor);
        output_engine.ip_address = own_ip;
        // The tick must start above zero: the monitor fields are cleared to 0, and a test tells
        // "never received" (0) from "received now" (1000) by them.
        output_engine.engine_tick = 1000;
        clock.now_ms = 100000;
        platform::set_clock(&clock);
        // Universe 2 listens to sACN universe 5 (input address 4).
        engine_universe_table.flags[2] = universe_output_enabled | universe_sacn_input | (0x4 << 4);
    }
    // The tag becomes the first byte of the component id, so packets with different tags count as
    // different sources. The copy has no bound check: pass at most 512 values. Slots beyond them
    // go out as 0.
    std::vector<uint8_t> packet(uint8_t cid_tag, uint8_t priority, uint16_t universe, std::vector<uint8_t> values) {
        uint8_t cid[16] = {};
        cid[0] = cid_tag;
        uint8_t slots[512] = {};
        std::memcpy(slots, values.data(), values.size());
        uint8_t p[sacn_packet_size];
        build_sacn_packet(p, cid, priority, 0, universe, slots);
        return std::vector<uint8_t>(p, p + sizeof p);
    }
    void receive(const std::vector<uint8_t>& p, uint32_t source) {
        handle_sacn_datagram(p.data(), p.size(), source, input.data());
    }
    // The platform holds a pointer to this fixture's clock, so it is taken back before the fixture
    // is destroyed.
    void TearDown() override {
        platform::set_clock(nullptr);
        EngineTest::TearDown();
    }
    // The index u is the engine's universe, not the sACN number: packets for sACN universe 5 show
    // up at u = 2.
    uint8_t slot(int u, int j) { return input[size_t(u) * dmx_slots + j]; }
    platform::ManualClock clock;
};

TEST_F(SacnReceiveTest, HigherPriorityWinsUntilItExpires) {
    receive(packet(1, 120, 5, {200}), source_a);
    receive(packet(2, 100, 5, {50}), source_b);
    EXPECT_EQ(slot(2, 0), 200);
    output_engine.engine_tick += 66;   // 66.6666 ticks (two seconds) hold a source
    clock.advance_ms(60000);           // wall time plays no part
    receive(packet(2, 100, 5, {51}), source_b);
    EXPECT_EQ(slot(2, 0), 200);
    // Source 1 last sent at tick 1000. At 1066 its age of 66 is still under 66.6666, at 1067 its
    // age of 67 is over, so this single tick lets priority 100 in.
    output_engine.engine_tick += 1;
    receive(packet(2, 100, 5, {52}), source_b);
    EXPECT_EQ(slot(2, 0), 52);
}

TEST_F(SacnReceiveTest, EqualSourcesWithoutMergeFollowTheLastPacket) {
    receive(packet(1, 100, 5, {10, 90}), source_a);
    receive(packet(2, 100, 5, {80, 20}), source_b);
    EXPECT_EQ(slot(2, 0), 80);
    // The newest packet replaces the whole frame, so slot 0 drops from 80 back to 10. A merge by
    // highest level would have kept 80.
    receive(packet(1, 100, 5, {10, 90}), source_a);
    EXPECT_EQ(slot(2, 0), 10);
    EXPECT_EQ(slot(2, 1), 90);
}

TEST_F(SacnReceiveTest, EqualSourcesWithMergeTakeTheHighestOfEachSlot) {
    // This bit is the only setup that differs from the test above; it turns the same packets into
    // a per-slot maximum: max(10, 80) = 80 and max(90, 20) = 90.
    output_engine.debug_mode = 0x100;
    receive(packet(1, 100, 5, {10, 90}), source_a);
    receive(packet(2, 100, 5, {80, 20}), source_b);
    receive(packet(1, 100, 5, {10, 90}), source_a);   // both have sent while the other was active
    EXPECT_EQ(slot(2, 0), 80);
    EXPECT_EQ(slot(2, 1), 90);
    EXPECT_EQ(slot(2, 2), 0);
}

TEST_F(SacnReceiveTest, ASixthSourceWaitsForAFreeSlot) {
    // Five equal sources take all the places, and the last of them leaves 5 in slot 0. The sixth
    // is then ignored until tick 1067, when the others are 67 ticks old.
    for (uint8_t s = 1; s <= 5; ++s) receive(packet(s, 100, 5, {s}), source_a + s);
    receive(packet(6, 100, 5, {66}), source_b);
    EXPECT_EQ(slot(2, 0), 5);
    output_engine.engine_tick += 67;
    receive(packet(6, 100, 5, {66}), source_b);
    EXPECT_EQ(slot(2, 0), 66);
}

TEST_F(SacnReceiveTest, OwnPacketsSkipTheMonitorButTriggerTheOtherSourceWatch) {
    // Output address 4 is sACN universe 5, the one universe 2 listens to, so one packet concerns
    // both universes.
    engine_universe_table.flags[9] = universe_output_enabled | universe_sacn_output | 0x4;
    refresh_acn_component_id();
    std::vector<uint8_t> own = packet(0, 100, 5, {1});
    // The component id starts at byte 22 of the packet. It must be refreshed before this copy,
    // which is what makes the packet look like the console's own.
    std::memcpy(own.data() + 22, acn_component_id, 16);
    receive(own, own_ip);
    EXPECT_EQ(universe_input_monitor[2].last_receive_tick, 0u);
    EXPECT_EQ(universe_input_monitor[9].other_source_tick, 1000u);
    // The engine hears of it once and gives up universe 9 alone.
    EXPECT_EQ(takeover_peers_asked().size(), 1u);
    EXPECT_EQ(universes_taken_over(), std::vector<uint32_t>{9});
    receive(packet(3, 100, 5, {1}), source_a);
    EXPECT_EQ(universe_input_monitor[2].last_receive_tick, 1000u);
}

TEST_F(SacnReceiveTest, NonLevelDataAndRoleTwoAreIgnored) {
    std::vector<uint8_t> p = packet(1, 100, 5, {77});
    // Byte 125 is the DMX start code, and only 0 means levels. It is put back to 0 below so that
    // the preview option in byte 112 is the sole reason for the second drop.
    p[125] = 0xDD;
    receive(p, source_a);
    p[125] = 0;
    p[112] = sacn_option_preview;
    receive(p, source_a);
    EXPECT_EQ(slot(2, 0), 0);
    EXPECT_EQ(sacn_state.dropped_datagrams, 2u);
    p[112] = sacn_option_terminated;   // the options are not examined beyond preview
    receive(p, source_a);
    EXPECT_EQ(slot(2, 0), 77);
    // The accepted packet left 77 in the frame and a count in the statistics. Both must be
    // cleared, or the zeros expected under role 2 could not show that the packet was ignored.
    std::memset(input.data(), 0, input.size());
    reset_sacn_state();
    output_engine.console_role = 2;
    receive(packet(1, 100, 5, {77}), source_a);
    EXPECT_EQ(slot(2, 0), 0);
    EXPECT_EQ(sacn_statistics.receive_total[5], 0u);
}

// A source that stops, or ends its stream, keeps its levels in the input frame and holds off a
// lower priority until two seconds after its last packet; a host outside the subnet never feeds
// the output.
TEST_F(SacnReceiveTest, AStoppedOrEndedSourceHoldsItsLevelsUntilALowerOneTakesOver) {
    output_engine.subnet_mask = 0x00FFFFFF;   // 127.0.0.0/24
    receive(packet(1, 120, 5, {90}), 0x05001E7F);   // 127.30.0.5
    EXPECT_EQ(slot(2, 0), 0);
    receive(packet(1, 120, 5, {90}), source_a);
    EXPECT_EQ(slot(2, 0), 90);
    std::vector<uint8_t> end = packet(1, 120, 5, {91});
    end[112] = sacn_option_terminated;
    receive(end, source_a);
    EXPECT_EQ(slot(2, 0), 91) << "the stream's last packet carries levels like any other";
    output_engine.engine_tick += 66;
    receive(packet(2, 100, 5, {70}), source_b);
    EXPECT_EQ(slot(2, 0), 91) << "the ended source still counts";
    output_engine.engine_tick += 1;
    receive(packet(2, 100, 5, {70}), source_b);
    EXPECT_EQ(slot(2, 0), 70);
}

TEST_F(SacnReceiveTest, StatisticsCountConflictsOutsideTheResetGrace) {
    receive(packet(1, 100, 5, {1}), source_a);
    receive(packet(2, 100, 5, {1}), source_b);
    EXPECT_EQ(sacn_statistics.receive_total[5], 2u);
    EXPECT_EQ(sacn_statistics.conflicts_total[5], 1u);
    // The reset opens a grace period. The next packet arrives at the same tick, so its clash with
    // source 2 adds nothing: the total stays 1 and the period stays 0.
    reset_sacn_conflicts();
    receive(packet(1, 100, 5, {1}), source_a);
    EXPECT_EQ(sacn_statistics.conflicts_total[5], 1u);
    EXPECT_EQ(sacn_statistics.conflicts_this_period[5], 0u);
}

TEST_F(SacnReceiveTest, PriorityAbove200CountsAs200) {
    // Without the limit, 250 would outrank 200 and slot 0 would stay at 9.
    receive(packet(1, 250, 5, {9}), source_a);
    receive(packet(2, 200, 5, {8}), source_b);   // equal now: last packet wins
    EXPECT_EQ(slot(2, 0), 8);
}

}  // namespace
