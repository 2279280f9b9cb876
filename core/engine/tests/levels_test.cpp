/*
 * Patches a few channels, gives them sources and checks what the engine's level computation sends
 * out. A test sets a channel up with patch or patch_record, adds sources with hold, runs one
 * engine step per call of run_active_channels and then reads out or the channel's stored state.
 * Settings, playback slots and buffers live in the shared es, so a test sets what it depends on
 * before the step. The FX tests at the end also call fx_wave_value directly.
 */
#include <gtest/gtest.h>

#include "core/engine/engine_channel_setup.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_rest.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

using LevelTest = EngineTest;

// Source values carry the DMX byte in bits 16 to 23, the fine byte in bits 8 to 15 and a fraction
// below, so dmx(200) is 0xc80000.
constexpr uint32_t dmx(uint32_t v) { return v << 16; }

struct HtpCase {
    const char* name;
    // The order counts: sources are held as listed, and two cases differ only in that.
    std::vector<std::pair<int, uint32_t>> sources;   // slot, DMX value
    uint8_t expected;
};

class HtpMergeTest : public EngineTest, public ::testing::WithParamInterface<HtpCase> {};

TEST_P(HtpMergeTest, IntensitySourcesMergeByTheirSlots) {
    patch(40, ch_intensity);
    for (auto [slot, value] : GetParam().sources) hold(40, slot, dmx(value));
    run_active_channels();
    EXPECT_EQ(out(40), GetParam().expected);
}

// Slots 1 to 3 compete by value, so 100, 150 and 20 give 150. Slot 203 beats slot 1 although it is
// lower, whichever was held first. Slot 204 sets the result outright, 30 against 250, while slot
// 202 is only a minimum: it raises 10 to 30 and leaves 200 alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtpMergeTest,
    ::testing::Values(HtpCase{"highest_playback", {{1, 100}, {2, 150}, {3, 20}}, 150},
                      HtpCase{"programmer_after_higher_playback", {{1, 200}, {203, 50}}, 50},
                      HtpCase{"programmer_before_higher_playback", {{203, 50}, {1, 200}}, 50},
                      HtpCase{"parked_replace_fixes_the_value", {{1, 200}, {2, 250}, {204, 30}}, 30},
                      HtpCase{"parked_floor_lifts_a_low_value", {{1, 10}, {202, 30}}, 30},
                      HtpCase{"parked_floor_lets_higher_through", {{1, 200}, {202, 30}}, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelTest, WithProgrammerModeZeroTheProgrammerIsJustAnotherPlayback) {
    // With the mode at 0 slot 203 loses its precedence: the same 200 and 50 give 50 in the cases
    // above.
    es.settings.programmer_htp_mode = 0;
    patch(41, ch_intensity);
    hold(41, 1, dmx(200));
    hold(41, 203, dmx(50));
    run_active_channels();
    EXPECT_EQ(out(41), 200);
}

TEST_F(LevelTest, TheScalerHalvesIntensityButNotLtp) {
    patch(1, ch_intensity);
    patch(2, ch_ltp);
    // Both channels get the same scaler and value, so only the patch flag can explain the
    // different results.
    es.live_channels[1].scaler() = 128;
    es.live_channels[2].scaler() = 128;
    hold(1, 1, dmx(200));
    hold(2, 1, dmx(200));
    run_active_channels();
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(out(2), 200);
}

struct OutputCase {
    const char* name;
    uint32_t flags;
    uint16_t low, high, curve;
    uint32_t value;   // 16.8
    uint8_t expected;
};

class OutputShapeTest : public EngineTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputShapeTest, CurvesLimitsAndInversionShapeTheByte) {
    const OutputCase& t = GetParam();
    // Curve 3 becomes a falling ramp: entry 0x10 holds 0xffff - 0x1000 = 0xefff, which goes out as
    // 0xef.
    for (int i = 0; i < 256; ++i) es.dimmer_curves[3][i] = uint16_t(0xffff - i * 256);
    patch(70, t.flags, t.low, t.high, 0, t.curve);
    hold(70, 1, t.value);
    run_active_channels();
    EXPECT_EQ(out(70), t.expected);
}

// Curve 15 adds the low limit and wraps at 16 bits: 0x9000 + 0x8000 leaves 0x1000, byte 0x10.
// Curve 16 takes it as a signed offset and clamps: 0xf000 counts as -0x1000, so 0x3000 becomes
// 0x2000, while 0xf800 + 0x1000 stops at full. Inversion subtracts from 0xffff, so 0x4000 becomes
// 0xbfff. Curve 14 scales by the high limit, bringing 0xff down to 0x7f. The last two cases give 0
// although their source holds 0x90.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputShapeTest,
    ::testing::Values(OutputCase{"plain", ch_ltp, 0, 0xffff, 0, dmx(0x90), 0x90},
                      OutputCase{"high_limit", ch_intensity, 0, 0xc0ff, 0, dmx(250), 0xc0},
                      OutputCase{"low_limit", ch_intensity, 0x2000, 0xffff, 0, dmx(0), 0x20},
                      OutputCase{"inverted", ch_ltp | ch_inverted, 0, 0xffff, 0, dmx(0x40), 0xbf},
                      OutputCase{"curve_15_wraps", ch_ltp | ch_curve, 0x8000, 0xffff, 15, dmx(0x90), 0x10},
                      OutputCase{"curve_16_offsets_down", ch_ltp | ch_curve, 0xf000, 0xffff, 16, dmx(0x30), 0x20},
                      OutputCase{"curve_16_offsets_up", ch_ltp | ch_curve, 0x1000, 0xffff, 16, dmx(0xf8), 0xff},
                      OutputCase{"dimmer_curve", ch_intensity | ch_curve, 0, 0xffff, 3, dmx(0x10), 0xef},
                      OutputCase{"curve_14_scales_into_range", ch_ltp | ch_curve, 0, 0x7fff, 14, dmx(0xff), 0x7f},
                      OutputCase{"held_at_zero", ch_ltp | ch_output_zero, 0, 0xffff, 0, dmx(0x90), 0},
                      OutputCase{"fixed_level_intensity", ch_intensity | ch_fixed_level, 0, 0xffff, 0, dmx(0x90), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelTest, CurvesFifteenAndSixteenAreOffWithTheVisualiserBit) {
    es.settings.visualiser_word = 0x8;
    patch(71, ch_ltp | ch_curve, 0x8000, 0xffff, 0, 15);
    hold(71, 1, dmx(0x90));
    run_active_channels();
    EXPECT_EQ(out(71), 0x90);
}

// The low limit of curves 15 and 16 is their offset: left out, it does not become a floor either.
TEST_F(LevelTest, CurvesFifteenAndSixteenOffKeepLevelsBelowTheirOffset) {
    es.settings.visualiser_word = 0x8;
    for (uint16_t curve : {15, 16}) {
        const uint32_t channel = 57u + curve;
        patch(channel, ch_ltp | ch_curve, 0x8000, 0xffff, 0, curve);
        // 0x20 lies below the low limit's 0x80 on purpose: a floor would send 0x80, and curve 15's
        // offset 0xa0.
        hold(channel, 1, dmx(0x20));
        run_active_channels();
        EXPECT_EQ(out(channel), 0x20) << curve;
    }
}

TEST_F(LevelTest, ASixteenBitChannelGivesItsLowByteToTheFineChannel) {
    patch(100, ch_ltp | ch_16bit, 0, 0xffff, 0, 0, 101);
    patch(101, ch_ltp);
    // The value 0x123400 is level 0x1234 without its fraction. The low byte 0x34 becomes the fine
    // channel's level 0x3400, because the output takes the high byte of a level.
    hold(100, 1, (0x12u << 16) | (0x34u << 8));
    run_active_channels();
    EXPECT_EQ(es.live_channels[100].level(), 0x1234);
    EXPECT_EQ(es.live_channels[101].level(), 0x3400);
    EXPECT_EQ(out(100), 0x12);
}

// A spot's 16-bit pan and tilt as the show's patch links them: the fine channel's axis link
// points at itself, or with pan and tilt swapped each channel's at its counterpart. Both bytes
// of each aim reach the output.
struct SixteenBitAxisCase {
    const char* name;
    uint32_t pan_axis, pan_fine_axis, tilt_axis, tilt_fine_axis;
};

class SixteenBitAxisTest : public EngineTest, public ::testing::WithParamInterface<SixteenBitAxisCase> {};

TEST_P(SixteenBitAxisTest, BothBytesOfPanAndTiltReachTheOutput) {
    constexpr uint32_t pan = 100, tilt = 102, position = 0x30;
    const SixteenBitAxisCase& k = GetParam();
    const auto link = [](uint32_t ch, uint32_t flags, uint32_t axis, uint32_t fine) {
        ChannelPatchRecord r{};
        r.channel = ch;
        r.flags = flags | position;
        r.high_limit = 0xffff;
        r.axis_channel = axis;
        r.fine_channel = fine;
        return r;
    };
    patch_record(link(pan, ch_ltp | ch_16bit, k.pan_axis, pan + 1));
    patch_record(link(pan + 1, ch_ltp | ch_level_not_stored, k.pan_fine_axis, 0));
    patch_record(link(tilt, ch_ltp | ch_16bit, k.tilt_axis, tilt + 1));
    patch_record(link(tilt + 1, ch_ltp | ch_level_not_stored, k.tilt_fine_axis, 0));
    hold(pan, 1, (0x80u << 16) | (0x4du << 8));
    hold(tilt, 1, (0x10u << 16) | (0xc8u << 8));
    run_active_channels();
    EXPECT_EQ(out(pan), 0x80);
    EXPECT_EQ(out(pan + 1), 0x4d);
    EXPECT_EQ(out(tilt), 0x10);
    EXPECT_EQ(out(tilt + 1), 0xc8);
    // A fade moves the fine byte with the level step by step.
    ChannelSource& s = es.live_channels[pan].source(0);
    s.value = 0x80u << 16;
    s.increment = 0x1234;
    for (uint32_t step = 1; step <= 3; ++step) {
        run_active_channels();
        // The part of the increment below the fine byte must add up in the source: the values
        // 0x801234, 0x802468 and 0x80369c give the fine bytes 0x12, 0x24 and 0x36 while the coarse
        // byte stays at 0x80.
        const uint32_t level = ((0x80u << 16) + step * 0x1234) >> 8;
        EXPECT_EQ(out(pan), level >> 8) << step;
        EXPECT_EQ(out(pan + 1), level & 0xff) << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SixteenBitAxisTest,
                         ::testing::Values(SixteenBitAxisCase{"fine_links_itself", 0, 101, 0, 103},
                                           SixteenBitAxisCase{"pan_and_tilt_swapped", 102, 103, 100, 101}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelTest, AnUnheldLtpChannelReturnsToItsDefaultsWithTheFineDefault) {
    es.settings.return_to_defaults = 1;
    patch(200, ch_ltp | ch_16bit, 0, 0xffff, 0x100 | 90, 0, 201);
    patch(201, ch_ltp, 0, 0xffff, 0x100 | 7);
    // Channels count from 1, so channel 200 is at index 199. Once cleared, the 90 read below can
    // only come from this step.
    es.engine_channel_buffers.output[199] = 0;
    // Nothing holds the channel, so it is put on the active list by hand for the step to reach it.
    activate_channel(es.live_channels[200]);
    run_active_channels();
    EXPECT_EQ(es.live_channels[200].source(0).value, (90u << 16) | (7u << 8));
    EXPECT_EQ(es.live_channels[200].level(), 0x5a07);
    EXPECT_EQ(out(200), 90);
    // Without sources it leaves the active list after this step.
    EXPECT_EQ(es.live_active.count, 0u);
    EXPECT_FALSE(es.live_channels[200].flags2() & f2_active);
}

TEST_F(LevelTest, ChannelsLeavingTheActiveListDoNotCostTheOthersTheirStep) {
    for (uint32_t ch = 1; ch <= 5; ++ch) patch(ch, ch_intensity);
    activate_channel(es.live_channels[1]);   // no sources: leaves after this step
    for (uint32_t ch = 2; ch <= 5; ++ch) hold(ch, 1, dmx(ch * 10));
    activate_channel(es.live_channels[3]);   // already on the list: no second entry
    // Channel 1 leaves while the list is being worked through. The entries behind it must not be
    // skipped when the gap closes, or one of channels 2 to 5 would miss its only step.
    run_active_channels();
    for (uint32_t ch = 2; ch <= 5; ++ch) EXPECT_EQ(out(ch), ch * 10) << ch;
    ASSERT_EQ(es.live_active.count, 4u);
    // Each channel records its own index in the list, and the two must still agree after a
    // removal.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(es.live_channels[es.live_active.channels[i]].active_position, i);
    es.live_channels[3].source_count() = 0;
    wake_channel(es.live_channels[3]);
    run_active_channels();
    EXPECT_EQ(es.live_active.count, 3u);
    EXPECT_FALSE(es.live_channels[3].flags2() & f2_active);
}

struct FollowCase {
    const char* name;
    bool own_role;        // the holder's record of the following channel has a level role
    int followed_slot;    // holder of the followed channel
    uint32_t followed;    // its DMX value
    uint8_t expected;
};

class FollowTest : public EngineTest, public ::testing::WithParamInterface<FollowCase> {
protected:
    // The owner mark sits in the playback slot, not in the channel, so it is taken out after each
    // case.
    void TearDown() override {
        es.engine_playback_slots[1].channels[70].owner = 0;
        EngineTest::TearDown();
    }
};

// An intensity channel with one holder, following channel 71: it takes the followed value when its
// holder has no role on it or another playback holds the followed channel, and whenever that
// value is higher.
TEST_P(FollowTest, AFollowingIntensityChannelTakesTheFollowedValue) {
    const FollowCase& k = GetParam();
    patch(71, ch_intensity);
    patch(70, ch_intensity | ch_follows);
    es.live_channels[70].follow_channel = 71;
    // Equal priorities keep rank from deciding between the two playbacks.
    es.engine_playback_slots[1].priority = es.engine_playback_slots[2].priority = 5;
    if (k.own_role) es.engine_playback_slots[1].channels[70].owner = 0x02;
    hold(71, k.followed_slot, dmx(k.followed));
    hold(70, 1, dmx(200));
    run_active_channels();
    EXPECT_EQ(out(70), k.expected);
}

// The channel's own value is 200 throughout. A followed 50 replaces it in the first two cases but
// not in the third, where playback 1 has a role on the channel and also holds the followed one. In
// the fourth the followed 250 wins by being higher.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowTest,
    ::testing::Values(FollowCase{"holder_without_a_role", false, 2, 50, 50},
                      FollowCase{"followed_held_by_another_playback", true, 2, 50, 50},
                      FollowCase{"followed_held_by_the_same_playback", true, 1, 50, 200},
                      FollowCase{"followed_higher_from_the_same_playback", true, 1, 250, 250}),
    [](const auto& info) { return std::string(info.param.name); });

// A following channel with nothing to follow, on the linked list through its axis partner: a
// slow fade of its own holder keeps moving (the link pass must not cut its value back to the level).
TEST_F(LevelTest, AFollowingChannelWithNothingToFollowFadesOnItsOwn) {
    ChannelPatchRecord r{};
    r.channel = 72;
    r.flags = ch_intensity | ch_follows;
    r.high_limit = 0xffff;
    r.axis_channel = 73;
    patch_record(r);
    es.engine_playback_slots[1].channels[72].owner = 0x02;
    hold(72, 1, 0, 0x40);   // a quarter of a level step per engine step
    // 10240 steps of 0x40 add up to 10 << 16, a DMX value of 10. If the value were cut back to its
    // 16-bit level after each step, the 0x40 would be lost every time and the output would stay at
    // 0.
    for (int i = 0; i < 4 * 256 * 10; ++i) run_active_channels();
    es.engine_playback_slots[1].channels[72].owner = 0;
    EXPECT_EQ(out(72), 10);
}

TEST_F(LevelTest, AFadeRunsItsIncrementUntilTheCounterEndsIt) {
    patch(300, ch_intensity);
    hold(300, 1, 0, int32_t(dmx(10)));
    // Three increments of 10 give 30; the two steps run after that must add nothing.
    es.live_channels[300].source(0).counter = 3;
    for (int i = 0; i < 5; ++i) run_active_channels();
    EXPECT_EQ(out(300), 30);
    hold(301, 1, dmx(250), int32_t(dmx(10)));
    // Patched after the source is held, so the source has to survive the patch for 250 + 10 to
    // reach the limit.
    patch(301, ch_intensity);
    run_active_channels();
    EXPECT_EQ(out(301), 255);   // saturates at full
}

TEST_F(LevelTest, LinkedChannelsTakeTheirLinkSourceEveryStep) {
    patch(40, ch_ltp);
    hold(40, 1, dmx(0x80));
    ChannelPatchRecord r{};
    r.channel = 50;
    r.flags = ch_ltp;
    r.high_limit = 0xffff;
    r.link_channel = 40;
    patch_record(r);
    // Two steps, so the result does not hang on whether channel 40 is computed before channel 50
    // reads it.
    run_active_channels();
    run_active_channels();
    EXPECT_EQ(out(50), 0x80);

    r.channel = 60;
    r.flags = ch_ltp | ch_from_input;
    // With ch_from_input the link names a DMX input instead of a channel, counted from 1: input 5
    // is dmx_input[4].
    r.link_channel = 5;
    patch_record(r);
    es.engine_channel_buffers.dmx_input[4] = 77;
    run_active_channels();
    EXPECT_EQ(out(60), 77);
}

// A channel scaled by a DMX input: the input at full passes the channel's level whole (255 stays
// 255), and below full it scales by the input's share of full.
TEST_F(LevelTest, AChannelScaledByItsInputGoesOutWholeAtAFullInput) {
    struct Case {
        uint32_t level;
        uint8_t input;
        uint8_t expected;
    };
    // The first case tells a division by 255 from one by 256, since 255 × 255 / 256 would come out
    // as 254.
    const Case cases[] = {{255, 255, 255}, {150, 255, 150}, {255, 128, 128}, {200, 0, 0}};
    uint32_t channel = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(channel);
        ChannelPatchRecord r{};
        r.channel = channel;
        r.flags = ch_ltp | ch_from_input | ch_scaled_by_input;
        r.high_limit = 0xffff;
        r.link_channel = 5;
        patch_record(r);
        hold(channel, 1, dmx(c.level));
        es.engine_channel_buffers.dmx_input[4] = c.input;
        run_active_channels();
        run_active_channels();
        EXPECT_EQ(out(channel), c.expected);
        ++channel;
    }
}

TEST_F(LevelTest, APartnerChannelScalesItsChannel) {
    patch(80, ch_ltp);
    patch(81, ch_ltp);
    hold(80, 1, dmx(200));
    hold(81, 1, dmx(0x80));
    auto* pairs = static_cast<ChannelPair*>(std::calloc(1, sizeof(ChannelPair)));
    pairs[0] = {80, 81};
    EngineCommand c;
    c.type = cmd_channel_pairs;
    c.args[0] = 1;
    put_pointer(c, 2, pairs);
    apply(c);
    apply_channel_pairs();
    run_active_channels();
    run_active_channels();
    EXPECT_EQ(out(80), 100);   // 200 × 0x8000 / 0xffff
}

// A layer that moves linearly from 0 to 255. A speed of 0x8000 covers half a step per call, and
// next_step 1 starts it on the way from step 0 to step 1.
FxLayer linear_two_steps() {
    FxLayer f{};
    f.steps = 2;
    f.step_levels[0] = 0;
    f.step_levels[1] = 255;
    f.step_shapes[1] = 5;
    f.count = 1;
    f.amplitude = 1;
    f.duty = 1000;
    f.speed = 0x8000;
    f.fade_level = 0x10000;
    f.next_step = 1;
    return f;
}

TEST_F(LevelTest, AnFxLayerRunsLinearlyBetweenItsSteps) {
    EngineChannel& c = es.live_channels[90];
    c.fx_layer[0] = linear_two_steps();
    // Each call also advances the layer, so the same call twice gives two successive points of the
    // wave.
    EXPECT_EQ(fx_wave_value(c, 0), 32640);   // half way from 0 to 255 × 256
    EXPECT_EQ(fx_wave_value(c, 0), 65280);   // step 1 starts at its own level
    EXPECT_EQ(c.fx_layer[0].next_step, 0);
    EXPECT_EQ(c.fx_layer[0].current_step, 1);
}

TEST_F(LevelTest, AOneShotFxRunsOnePassThenFallsSilent) {
    EngineChannel& c = es.live_channels[91];
    FxLayer& f = c.fx_layer[0];
    f.steps = 1;
    f.step_levels[0] = 200;
    f.count = 1;
    f.amplitude = 1;
    f.duty = 1000;
    // A speed of 0x10000 covers the layer's single step in one call, so the first call is the
    // whole pass.
    f.speed = 0x10000;
    f.options = 0x2000;
    f.fade_level = 0x10000;
    EXPECT_EQ(fx_wave_value(c, 0), 55 * 256);
    EXPECT_TRUE(c.flags2() & f2_one_shot_a);
    EXPECT_EQ(fx_wave_value(c, 0), 0);
    EXPECT_EQ(fx_wave_value(c, 0), 0);
}

TEST_F(LevelTest, IntensityFxAddsToTheOwnersValueScaledByItsLevel) {
    patch(92, ch_intensity);
    EnginePlayback& owner = es.engine_playback_slots[4];
    owner.level = 128;
    hold(92, 4, dmx(0));
    EngineChannel& c = es.live_channels[92];
    set_channel_fx_owner(c, &owner);
    c.fx_layer[0] = linear_two_steps();
    // An amplitude of 256 gives the wave its whole range. The first step stands at 32640, about
    // 127 in DMX terms, and the playback level of 128 halves that to 63.
    c.fx_layer[0].amplitude = 256;
    run_active_channels();
    // Half the FX range at a playback level of one half: a quarter.
    EXPECT_EQ(out(92), 63);
}

}  // namespace
}  // namespace engine_test
