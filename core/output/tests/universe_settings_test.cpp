/*
 * Checks the universe table, the send order and refresh ticks, the input statistics with their
 * published copy, and the engine's change test. Most tests call the functions directly and read
 * the global arrays back; time is output_engine.engine_tick, which they set by hand before a call.
 * Those arrays outlive a test, so the first fixture clears the table and the live statistics, but
 * not the published copy. The change test runs on the engine fixture instead and moves on by
 * dispatching output passes.
 */
#include "core/output/universe_settings.h"

#include "core/engine/engine_output.h"
#include "core/engine/tests/engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct UniverseSettingsTest : ::testing::Test {
    void SetUp() override {
        reset_output_seams();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        std::memset(universe_input_monitor, 0, sizeof universe_input_monitor);
    }
};

std::vector<int> order_of(int count, uint32_t pass, uint32_t mode) {
    // Only the first n entries are written, so the result is cut to n and the rest of the array is
    // not read.
    int order[max_universes];
    int n = universe_send_order(count, pass, mode, order);
    return std::vector<int>(order, order + n);
}

std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
}

std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(UniverseSettingsTest, ConsoleTypeSetsTheUniverseCount) {
    EXPECT_EQ(universe_count_for_console_type(4), 200);
    EXPECT_EQ(universe_count_for_console_type(3), 127);
    EXPECT_EQ(universe_count_for_console_type(2), 64);
    EXPECT_EQ(universe_count_for_console_type(0), 64);
}

TEST_F(UniverseSettingsTest, TakingATableClearsOutputEnableAboveTheCount) {
    uint32_t flags[max_universes], second[max_universes] = {}, third[max_universes] = {};
    for (uint32_t& f : flags) f = universe_output_enabled | universe_artnet_output;
    output_engine.engine_tick = 900;
    take_universe_table(64, flags, second, third);
    EXPECT_EQ(universe_input_monitor[0].configuration_tick, 900u);   // switched on
    EXPECT_EQ(universe_input_monitor[64].configuration_tick, 0u);    // stays off
    // The same words are taken a second time. Enable bits above the count are cleared before the
    // comparison with the previous table, so universes from 64 up do not count as switched either.
    output_engine.engine_tick = 950;
    take_universe_table(64, flags, second, third);
    EXPECT_EQ(universe_input_monitor[0].configuration_tick, 900u);   // no change this time
    EXPECT_EQ(output_engine.engine_universe_count, 64);
    EXPECT_TRUE(engine_universe_table.flags[63] & universe_output_enabled);
    for (int u = 64; u < max_universes; ++u) {
        EXPECT_FALSE(engine_universe_table.flags[u] & universe_output_enabled) << u;
        EXPECT_TRUE(engine_universe_table.flags[u] & universe_artnet_output) << u;
    }
}

TEST_F(UniverseSettingsTest, AddressesAreAssembledFromTheThreeWords) {
    // Together the words are flags 0x72, second 0xC1000000 and third 0x00AB0300. Output is 3 << 8
    // | 1 << 4 | 2 = 0x312, input is 0xAB << 8 | 0xC << 4 | 7 = 0xABC7.
    engine_universe_table.flags[5] = 0x2 | 0x70;            // output nibble 2, input nibble 7
    engine_universe_table.second[5] = 0x01000000 | 0xC0000000;   // output sub-net 1, input sub-net 12
    engine_universe_table.third[5] = 0x0300 | 0x00AB0000;   // output net 3, input net 0xAB
    EXPECT_EQ(universe_output_address(5), 0x0312);
    EXPECT_EQ(universe_input_address(5), 0xABC7);
    EXPECT_EQ(universe_output_address(0), 0);
    EXPECT_EQ(universe_output_address(200), 0);
    EXPECT_EQ(universe_input_address(200), 0);
}

TEST_F(UniverseSettingsTest, SettingTheInputAddressLeavesOtherBitsAlone) {
    engine_universe_table.flags[3] = universe_output_enabled | universe_artnet_input | 0x5;
    engine_universe_table.second[3] = 0x0F000002;
    engine_universe_table.third[3] = 0x00000F07;
    // 0x12A4 splits into net 0x12, sub-net 0xA and nibble 4, and each part lands in a different
    // word. The bits set beforehand sit next to those fields and have to survive: 0x0F000002
    // becomes 0xAF000002.
    set_universe_input_address(engine_universe_table, 3, 0x12A4);
    EXPECT_EQ(universe_input_address(3), 0x12A4);
    EXPECT_EQ(engine_universe_table.flags[3], universe_output_enabled | universe_artnet_input | 0x45);
    EXPECT_EQ(engine_universe_table.second[3], 0xAF000002u);
    EXPECT_EQ(engine_universe_table.third[3], 0x00120F07u);
    set_universe_input_address(engine_universe_table, 200, 0xFFFF);   // out of range: nothing changes anywhere
    EXPECT_EQ(universe_input_address(199), 0);
}

TEST_F(UniverseSettingsTest, AddressesSetAndReadBackWithoutTouchingTheOtherDirection) {
    set_universe_input_address(engine_universe_table, 3, 0x7ff);
    set_universe_output_address(engine_universe_table, 3, 0x123);
    EXPECT_EQ(universe_output_address(3), 0x123);
    EXPECT_EQ(universe_input_address(3), 0x7ff);
    EXPECT_EQ(engine_universe_table.flags[3] & 0xf, 3u);
    EXPECT_EQ((engine_universe_table.second[3] >> 24) & 0xf, 2u);
    EXPECT_EQ((engine_universe_table.third[3] >> 8) & 0xff, 1u);
    set_universe_output_address(engine_universe_table, 200, 0x1);   // above the table: ignored
    EXPECT_EQ(universe_output_address(200), 0);
}

TEST_F(UniverseSettingsTest, SendOrderWithoutMixedUniversesIsAscending) {
    // Without the mode bit the pass number has no influence; with it, the odd pass 7 would start
    // at universe 6.
    EXPECT_EQ(order_of(13, 7, 0), range(0, 13));
}

TEST_F(UniverseSettingsTest, MixedUniversesRotateByGroupsOfSix) {
    // 13 universes: two groups, passes alternate between 0-12 and 6-12, 0-5.
    EXPECT_EQ(order_of(13, 0, rate_mode_mixed_universes), range(0, 13));
    // 13 / 6 gives 2 groups, so pass 1 starts at 6 and pass 2 is back at 0. Universe 12 is left
    // over from the groups and follows universe 11 in both orders.
    EXPECT_EQ(order_of(13, 1, rate_mode_mixed_universes), joined(range(6, 13), range(0, 6)));
    EXPECT_EQ(order_of(13, 2, rate_mode_mixed_universes), range(0, 13));
    // 12 or fewer: odd passes in order, even passes from the middle.
    EXPECT_EQ(order_of(12, 1, rate_mode_mixed_universes), range(0, 12));
    EXPECT_EQ(order_of(12, 2, rate_mode_mixed_universes), joined(range(6, 12), range(0, 6)));
    // 200 universes, pass 5: start 30.
    std::vector<int> o = order_of(200, 5, rate_mode_mixed_universes);
    // 200 / 6 gives 33 groups and pass 5 starts at 5 * 6 = 30. Universes 30 to 199 fill the first
    // 170 places, so universe 0 stands at index 170 and 29 comes last.
    ASSERT_EQ(o.size(), 200u);
    EXPECT_EQ(o.front(), 30);
    EXPECT_EQ(o[170], 0);
    EXPECT_EQ(o.back(), 29);
}

TEST_F(UniverseSettingsTest, RefreshTickFollowsTheUniverseIndexModulo33) {
    EXPECT_TRUE(is_universe_refresh_tick(66, 0));
    EXPECT_TRUE(is_universe_refresh_tick(66, 33));
    EXPECT_TRUE(is_universe_refresh_tick(67, 34));
    EXPECT_FALSE(is_universe_refresh_tick(68, 34));
    int sent = 0;
    // 330 consecutive ticks are ten full periods of 33, so the count is 10 wherever the run
    // starts.
    for (uint32_t t = 1000; t < 1000 + 330; ++t) sent += is_universe_refresh_tick(t, 34);
    EXPECT_EQ(sent, 10);
}

TEST_F(UniverseSettingsTest, InputMonitorTracksStartChangesAndSources) {
    // The last receive tick is still 0, and 2500 lies more than 1999.999 ticks after it, so the
    // first packet marks a start.
    output_engine.engine_tick = 2500;
    note_universe_input(2, 0x0A00000A, 10, universe_artnet_output, 7);
    UniverseInputMonitor& m = universe_input_monitor[2];
    EXPECT_EQ(m.input_start_tick, 2500u);   // first packet after a long silence
    EXPECT_EQ(m.source_changes, 0u);        // the first packet ever is no change
    EXPECT_EQ(m.monitored_value, 10u);
    // Only 100 ticks have passed, so the start tick stays. The value goes from 10 to 20, which
    // makes the gap 2600 - 2500 = 100.
    output_engine.engine_tick = 2600;
    note_universe_input(2, 0x0B00000A, 20, universe_artnet_output, 7);
    EXPECT_EQ(m.input_start_tick, 2500u);
    EXPECT_EQ(m.source_changes, 1u);
    EXPECT_EQ(m.longest_change_gap, 100u);
    EXPECT_EQ(m.last_change_tick, 2600u);
    // 2400 ticks of silence exceed the limit and mark a new start, though source and value are
    // unchanged.
    output_engine.engine_tick = 5000;
    note_universe_input(2, 0x0B00000A, 20, universe_artnet_output, 7);
    EXPECT_EQ(m.input_start_tick, 5000u);
    EXPECT_EQ(m.last_receive_tick, 5000u);
}

TEST_F(UniverseSettingsTest, InputOnAnOwnOutputAddressCountsAsALoopOnBoth) {
    engine_universe_table.flags[7] = universe_output_enabled | universe_artnet_output | 0x4;
    output_engine.engine_tick = 1000;
    note_universe_input(3, 0x0100007F, 0, universe_artnet_output, 4);
    EXPECT_EQ(universe_input_monitor[3].source_changes, 1u);
    EXPECT_EQ(universe_input_monitor[7].source_changes, 1u);
    EXPECT_EQ(universe_input_monitor[7].loop_time, 1000u);
    // Another protocol's bit does not match, and right after the output switched nothing is counted.
    note_universe_input(4, 0x0100007F, 0, universe_sacn_output, 4);
    EXPECT_EQ(universe_input_monitor[4].source_changes, 0u);
    // Tick 1000 is within 33.3333 ticks of 990, so the loop search is not reached and universe 7
    // keeps its count of 1.
    universe_input_monitor[5].configuration_tick = 990;
    note_universe_input(5, 0x0100007F, 0, universe_artnet_output, 4);
    EXPECT_EQ(universe_input_monitor[5].source_changes, 0u);
    EXPECT_EQ(universe_input_monitor[7].source_changes, 1u);
}

TEST_F(UniverseSettingsTest, ResetKeepsReceiveTicksAfterTheFirstSecond) {
    // The values go to the members in declaration order and the checks below depend on it; a
    // member inserted among them would shift the numbers.
    universe_input_monitor[1] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    output_engine.engine_tick = 100;
    reset_universe_input_monitor();
    const UniverseInputMonitor& m = universe_input_monitor[1];
    EXPECT_EQ(m.last_receive_tick, 1u);
    EXPECT_EQ(m.other_source_tick, 9u);
    EXPECT_EQ(m.configuration_tick, 11u);
    // One sum stands for all the members cleared at any tick. previous_receive_tick is not in it,
    // because the reset leaves that member as it is.
    EXPECT_EQ(m.monitored_value + m.last_change_tick + m.longest_change_gap + m.input_start_tick +
                  m.last_source + m.source_changes + m.loop_time + m.takeover_timer,
              0u);
    // Tick 20 is below 33.3333 and counts as the first second, so the receive ticks go too; the
    // configuration tick survives both resets.
    output_engine.engine_tick = 20;
    reset_universe_input_monitor();
    EXPECT_EQ(m.last_receive_tick, 0u);
    EXPECT_EQ(m.other_source_tick, 0u);
    EXPECT_EQ(m.configuration_tick, 11u);
}

}  // namespace

namespace {

// The protocols ask the engine's change test, which compares the engine's output frame with the
// copy it last sent and keeps its answer for the whole output pass.
struct OutputChangeTest : engine_test::EngineTest {
    void SetUp() override {
        EngineTest::SetUp();
        set_output_settings(rate_mode_changes_only);   // the last-sent copy
    }
    static void next_pass() { engine::dispatch_dmx_output(1); }
    static int changed(int universe) { return engine::universe_output_changed(uint32_t(universe)) ? 1 : 0; }
};

TEST_F(OutputChangeTest, AChangeHoldsForEveryProtocolInThePass) {
    uint8_t* frame3 = engine::es.engine_channel_buffers.output + 3 * dmx_slots;
    frame3[0] = 1;
    next_pass();
    EXPECT_EQ(changed(3), 1);   // differs from the frame last sent
    EXPECT_EQ(changed(3), 1);   // the second protocol
    // Frame 3 is not touched between the passes, so it now equals the copy last sent.
    next_pass();
    EXPECT_EQ(changed(3), 0);
    // The last slot alone is changed, which shows that the comparison reaches the end of the
    // universe.
    frame3[511] = 1;
    next_pass();
    EXPECT_EQ(changed(3), 1);
    EXPECT_EQ(changed(3), 1);
    EXPECT_EQ(changed(4), 0);   // universes are apart
    next_pass();
    EXPECT_EQ(changed(3), 0);
}

TEST_F(UniverseSettingsTest, CommandFortyOneStartsTheTakeoverTimerOrForgetsTheOtherSource) {
    UniverseInputMonitor& m = universe_input_monitor[6];
    m.takeover_timer = 300;
    m.other_source_tick = 700;
    m.input_start_tick = 50;
    m.last_receive_tick = 60;
    output_engine.engine_tick = 900;
    mark_universe_takeover(6, 1);
    EXPECT_EQ(m.takeover_timer, 900u);
    EXPECT_EQ(m.other_source_tick, 700u);
    mark_universe_takeover(6, 0);
    EXPECT_EQ(m.takeover_timer, 900u);
    EXPECT_EQ(m.other_source_tick, 0u);
    EXPECT_EQ(m.input_start_tick, 50u);   // the receive statistics are not the takeover's
    EXPECT_EQ(m.last_receive_tick, 60u);
    mark_universe_takeover(max_universes, 1);   // beyond the table: nothing
    EXPECT_EQ(universe_input_monitor[max_universes - 1].takeover_timer, 0u);
}

}  // namespace

// The GUI thread's copy of the input statistics changes only when the engine publishes it.
TEST_F(UniverseSettingsTest, TheInputStatisticsReachTheGuiThreadOnlyAsAPublishedCopy) {
    // The published copy keeps what earlier tests left, so a cleared entry is published before the
    // live one changes.
    universe_input_monitor[7] = UniverseInputMonitor{};
    publish_universe_input_monitor();
    note_universe_input(7, 0x0300007f, 42, universe_artnet_input, 7);
    EXPECT_EQ(universe_input_monitor[7].monitored_value, 42u);
    EXPECT_EQ(published_universe_input(7).monitored_value, 0u);
    publish_universe_input_monitor();
    EXPECT_EQ(published_universe_input(7).monitored_value, 42u);
    EXPECT_EQ(published_universe_input(7).last_source, 0x0300007fu);
    EXPECT_EQ(published_universe_input(200).monitored_value, 0u);   // outside the table
    // Leaves zeros in the published copy, which the fixture does not clear, for later tests.
    universe_input_monitor[7] = UniverseInputMonitor{};
    publish_universe_input_monitor();
}
