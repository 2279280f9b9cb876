/*
 * Checks channel levels in two ways. The first suite fills in channel 1's record and sources by
 * hand, runs three steps of the active-channel walk, puts the saved state back and runs three
 * steps of the full rule computation, so both paths start alike and must end alike byte for byte.
 * The second suite works through cues and playbacks: it leaves two channels at rest, changes what
 * feeds them and looks for the new output. Both act on the engine state es, and the first depends
 * on the order of saving, running and restoring.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine/engine_levels.h"
#include "core/engine/tests/engine_fixture.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

// A channel state the walk's short path takes; both paths must leave the same records and bytes.
struct PlainCase {
    // Becomes the gtest case name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    uint32_t flags;
    // The output byte stands in bits 16 to 23, so 0x800000 is level 0x80; the lower bits hold the
    // fraction that slow fades move through.
    uint32_t value;
    int32_t increment;
    uint16_t counter;
    uint16_t scaler = 256, low = 0, high = 0xffff, curve = 0;
    uint16_t sources = 1;
    bool solo_elsewhere = false;
    bool crossfade = false;   // every second holder fades the other way
    int holder_slot = 1;      // slot of the first holder
    int later_slot = -1;      // slot of the second holder when not the next one
    uint16_t programmer_mode = 0;
    // At -1 only the agreement of the two paths is checked.
    int byte = -1;            // the output byte the rules give, when the case pins it
};

class PlainLevelsTest : public EngineTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainLevelsTest, TheShortPathLeavesWhatEveryRuleWouldHave) {
    const PlainCase& pc = GetParam();
    // The curves fall as the level rises, from 51000 at 0 to 0 at 255, within 16 bits. A path that
    // skips the curve therefore lands on a clearly different level at most inputs.
    for (int k = 0; k < 17; ++k)
        for (int i = 0; i < 256; ++i) es.dimmer_curves[k][i] = uint16_t((255 - i) * 200);
    EngineChannel& c = es.live_channels[1];
    c.flags() = pc.flags;
    c.scaler() = pc.scaler;
    c.low_limit() = pc.low;
    c.high_limit() = pc.high;
    c.curve = pc.curve;
    // Channel 2 takes the fine byte, which is why the checks below cover two channels and two
    // output bytes.
    if (pc.flags & ch_16bit) c.fine_channel = 2;
    for (int i = 0; i < pc.sources; ++i) {
        const int32_t inc = pc.crossfade && (i % 2) ? -pc.increment : pc.increment;
        // Later holders start one output level higher than the one before: 0x400000 is followed by
        // 0x410000, so the byte tells which holder won. Slots run on from holder_slot unless
        // later_slot is set; slot_programmer with later_slot 1 puts the first holder in the
        // programmer and the second in slot 1.
        c.source(i) = ChannelSource{pc.value + uint32_t(i) * 0x10000, inc, uint16_t(pc.counter + i),
                                     &es.engine_playback_slots[i && pc.later_slot >= 0 ? pc.later_slot + i - 1 : pc.holder_slot + i]};
        ++c.source_count();
    }
    // Comes after the sources are filled in and before the snapshot, so both runs start from the
    // same activated record.
    activate_channel(c);
    // Raises the count without soloing a holder's slot here, so the holders meet a solo that
    // belongs to someone else.
    if (pc.solo_elsewhere) es.solo_count = 1;
    es.settings.programmer_htp_mode = pc.programmer_mode;

    // Records are indexed by channel number, so three of them reach channel 2, while output bytes
    // start at 0 for channel 1. Copies are needed because the walk changes the arrays in place.
    std::vector<EngineChannel> before(es.live_channels, es.live_channels + 3);
    std::vector<ChannelLane> lanes_before(es.live_lane, es.live_lane + 3);
    std::vector<uint8_t> out_before(es.engine_channel_buffers.output, es.engine_channel_buffers.output + 2);
    // Three steps carry a case such as ltp_fade_ending, whose counter is 2, through the end of its
    // fade.
    for (int step = 0; step < 3; ++step) run_active_channels();
    std::vector<EngineChannel> walked(es.live_channels, es.live_channels + 3);
    std::vector<ChannelLane> lanes_walked(es.live_lane, es.live_lane + 3);
    std::vector<uint8_t> out_walked(es.engine_channel_buffers.output, es.engine_channel_buffers.output + 2);

    // Records, lanes and bytes go back together; any of them left as walked would start the second
    // run from the first one's result.
    std::copy(before.begin(), before.end(), es.live_channels);
    std::copy(lanes_before.begin(), lanes_before.end(), es.live_lane);
    std::copy(out_before.begin(), out_before.end(), es.engine_channel_buffers.output);
    // Names channel 1 directly instead of going through the active channels.
    for (int step = 0; step < 3; ++step) compute_channel_by_all_rules(es.live_channels[1], 1, es.engine_channel_buffers.output);

    for (int n = 1; n <= 2; ++n) {
        // Comparing whole records also catches a path that gives the right byte but leaves another
        // value, increment or counter for the next step.
        EXPECT_EQ(std::memcmp(&walked[size_t(n)], &es.live_channels[n], sizeof(EngineChannel)), 0) << "channel " << n;
        EXPECT_EQ(std::memcmp(&lanes_walked[size_t(n)], &es.live_lane[n], sizeof(ChannelLane)), 0) << "channel " << n;
    }
    // Two paths can agree on a wrong level, so these cases also tie the walk to a fixed number.
    if (pc.byte >= 0) {
        EXPECT_EQ(out_walked[0], pc.byte);
    }
    EXPECT_EQ(out_walked[0], es.engine_channel_buffers.output[0]);
    EXPECT_EQ(out_walked[1], es.engine_channel_buffers.output[1]);
}

// The fields are positional, so a new PlainCase member belongs at the end or the rows shift. In
// int_two_crossfading the holders start at 0x7f and 0x80 and move two levels towards each other,
// so the higher one changes on the first step. The programmer pair holds 0x40 below a playback's
// 0x41: mode 1 expects 0x40, mode 0 expects 0x41.
INSTANTIATE_TEST_SUITE_P(
    Levels, PlainLevelsTest,
    ::testing::Values(PlainCase{"ltp_at_rest", ch_ltp, 0x123456, 0, 0},
                      PlainCase{"ltp_fading", ch_ltp, 0x100000, 0x180, 9},
                      PlainCase{"ltp_past_full", ch_ltp, 0xfffff0, 0x100, 0},
                      PlainCase{"ltp_two_holders", ch_ltp, 0x400000, -0x40, 0, 256, 0, 0xffff, 0, 2},
                      PlainCase{"ltp_two_holders_fading", ch_ltp, 0x400000, 0x80, 7, 256, 0, 0xffff, 0, 2},
                      PlainCase{"ltp_fade_ending", ch_ltp, 0x100000, 0x180, 2},
                      PlainCase{"int_fade_ending", ch_intensity, 0x100000, 0x180, 2},
                      PlainCase{"int_fading_in_limits", ch_intensity, 0x100000, 0x4000, 9, 256, 0x1800, 0x2000},
                      PlainCase{"int_soloed_fading", ch_intensity, 0x800000, 0x100, 5, 256, 0, 0xffff, 0, 1, true},
                      PlainCase{"ltp_16bit_curve", ch_ltp | ch_16bit | ch_curve, 0x80c000, 0x10, 0, 256, 0, 0xffff, 5},
                      PlainCase{"ltp_not_stored", ch_ltp | ch_level_not_stored, 0x808000, 0, 0},
                      PlainCase{"int_falling_below_zero", ch_intensity, 0x100, -0x300, 4},
                      PlainCase{"int_rising_past_full", ch_intensity, 0xffff00, 0x200, 0},
                      PlainCase{"int_half_scaler", ch_intensity, 0xc00000, 0, 0, 128},
                      PlainCase{"int_inverted_limits", ch_intensity | ch_inverted, 0x300000, 0x1000, 0, 256, 0x1000, 0xe000},
                      PlainCase{"int_output_zero", ch_intensity | ch_output_zero, 0x800000, 0, 0},
                      PlainCase{"int_fixed_level", ch_intensity | ch_fixed_level, 0x800000, 0, 0},
                      PlainCase{"int_soloed_out", ch_intensity, 0x800000, 0, 0, 256, 0, 0xffff, 0, 1, true},
                      PlainCase{"int_two_crossfading", ch_intensity, 0x7f0000, 0x20000, 0, 256, 0, 0xffff, 0, 2, false, true},
                      PlainCase{"int_three_running_out", ch_intensity, 0x200000, 0x8000, 1, 200, 0, 0xffff, 0, 3, false, true},
                      PlainCase{"int_ten_holders", ch_intensity | ch_inverted, 0x10000, 0x1000, 0, 256, 0, 0xffff, 0, 10, false, true},
                      PlainCase{"int_two_soloed_out", ch_intensity, 0x800000, 0x100, 0, 256, 0, 0xffff, 0, 2, true},
                      PlainCase{"int_parked_floor", ch_intensity, 0x400000, -0x100, 0, 256, 0, 0xffff, 0, 2, false, false, slot_parked_floor},
                      PlainCase{"int_programmer_first", ch_intensity, 0x400000, 0x100, 0, 256, 0, 0xffff, 0, 2, false, false, slot_programmer},
                      // The cases the level rules single out, each with the byte they give.
                      PlainCase{"ltp_half_scaler_ignored", ch_ltp, 0x800000, 0, 0, 128, 0, 0xffff, 0, 1, false, false, 1, -1, 0, 0x80},
                      PlainCase{"int_curve15_wraps", ch_intensity | ch_curve, 0x900000, 0, 0, 256, 0x8000, 0xffff, 15, 1, false, false, 1, -1, 0, 0x10},
                      PlainCase{"int_programmer_htp_over_higher_playback", ch_intensity, 0x400000, 0, 0, 256, 0, 0xffff, 0, 2, false, false, slot_programmer, 1, 1, 0x40},
                      PlainCase{"int_programmer_htp_mode0_highest", ch_intensity, 0x400000, 0, 0, 256, 0, 0xffff, 0, 2, false, false, slot_programmer, 1, 0, 0x41},
                      PlainCase{"int_parked_replace_under_higher", ch_intensity, 0x400000, 0, 0, 256, 0, 0xffff, 0, 2, false, false, slot_parked_replace, 1, 0, 0x40},
                      PlainCase{"int_parked_replace_over_lower", ch_intensity, 0x400000, 0, 0, 256, 0, 0xffff, 0, 2, false, false, 1, slot_parked_replace, 0, 0x41},
                      PlainCase{"int_parked_floor_under_higher", ch_intensity, 0x400000, 0, 0, 256, 0, 0xffff, 0, 2, false, false, slot_parked_floor, 1, 0, 0x41},
                      PlainCase{"int_parked_floor_over_lower", ch_intensity, 0x400000, 0, 0, 256, 0, 0xffff, 0, 2, false, false, 1, slot_parked_floor, 0, 0x41},
                      PlainCase{"int_parked_replace_alone_soloed", ch_intensity, 0x600000, 0, 0, 256, 0, 0xffff, 0, 1, true, false, slot_parked_replace, -1, 0, 0x60}),
    [](const ::testing::TestParamInfo<PlainCase>& i) { return std::string(i.param.name); });

// A channel left at rest for many steps still follows the next value a playback gives it, on the
// very next step: the walk keeps no stale result for channels that did not change for a while.
class RestingChannelTest : public PlaybackTest, public ::testing::WithParamInterface<uint32_t> {};

// Runs once for LTP and once for intensity; the levels rise at both changes, so latest-wins and
// highest-wins expect the same bytes.
TEST_P(RestingChannelTest, ANewSourceValueReachesTheOutputOnTheNextStep) {
    const uint32_t flags = GetParam();
    patch(1, flags);
    patch(2, flags);
    post_cue(1, {{1, 100}, {2, 40}});
    post_cue(2, {{1, 200}});
    post_cue(3, {{2, 90}});
    EngineStackOptions halt;
    halt.option_a = so_halt_at_last_step;
    load(1, {{1}, {2, 1, st_halts}}, halt);
    load(2, {{3}}, halt);
    activate(1);
    ticks(30);
    // A reference, so the later reads of s see the live source change.
    const ChannelSource& s = es.live_channels[1].source(0);
    ASSERT_EQ(out(1), 100);
    // The channel must truly be at rest here, or the rest of the test would prove nothing about
    // resting channels.
    ASSERT_EQ(s.increment, 0);
    ASSERT_EQ(s.counter, 0);

    control(1, 0x4);   // GO: the next step snaps channel 1 to 200
    uint32_t before = s.value;
    // Waits at most five ticks for the command to reach the source; if it never does, the
    // assertion after the loop fails instead of the test hanging.
    int waited = 0;
    while (s.value == before && waited++ < 5) tick();
    ASSERT_NE(s.value, before);
    tick();
    // The top byte of the value is the level, 0xc8 in the high bits giving 200; the cap covers a
    // value above 24 bits.
    EXPECT_EQ(out(1), std::min<uint32_t>(s.value >> 16, 255));
    EXPECT_EQ(out(1), 200);

    // Channel 2 rested all along; a second playback takes it over.
    ASSERT_EQ(out(2), 40);
    activate(2);
    before = es.live_channels[2].source(0).value;
    waited = 0;
    // The second playback may replace source 0 or join as another source, so the wait ends on a
    // changed value or on a changed count.
    while (es.live_channels[2].source(0).value == before && es.live_channels[2].source_count() == 1 && waited++ < 5)
        tick();
    tick();
    EXPECT_EQ(out(2), 90);
    // The new levels must also hold once both channels have come to rest again.
    ticks(5);
    EXPECT_EQ(out(1), 200);
    EXPECT_EQ(out(2), 90);
}

INSTANTIATE_TEST_SUITE_P(Levels, RestingChannelTest, ::testing::Values(uint32_t(ch_ltp), uint32_t(ch_intensity)),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                             // Gives the two flag values readable, distinct case names.
                             return std::string(i.param == ch_ltp ? "ltp" : "intensity");
                         });

}  // namespace
}  // namespace engine_test
