#include "core/engine/engine_fx.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

constexpr uint32_t keep_all = 0xffffffffu;   // function level left as it is

EngineStackOptions halt_at_last(uint32_t option_a = 0, uint32_t option_b = 0) {
    EngineStackOptions o;
    o.option_a = so_halt_at_last_step | option_a;
    o.option_b = option_b;
    return o;
}

class PlaybackLevelsTest : public PlaybackTest {
protected:
    void level(uint16_t slot, uint16_t l, uint16_t b, uint16_t solo = 0) {
        engine_post_playback_levels(slot, l, solo, b, keep_all);
        tick();
    }
    // Playback 0 holds channel 1 at full with no fade.
    void dimmer_at_full(uint16_t start_level = 256) {
        patch(1, ch_intensity);
        post_cue(1, {{1, 255}});
        load(0, {{1}}, halt_at_last());
        activate(0, 256, start_level);
        ticks(2);
    }
};

TEST_F(PlaybackLevelsTest, TheFaderScalesADimmerAtFullToHalfAndBack) {
    dimmer_at_full();
    EXPECT_EQ(out(1), 255);
    level(0, 128, 128);
    EXPECT_EQ(out(1), 127);   // 0xffff × 128 >> 8 = 0x7fff
    level(0, 256, 256);
    EXPECT_EQ(out(1), 255);
}

TEST_F(PlaybackLevelsTest, AFaderBackFromZeroRestoresTheCueLevel) {
    dimmer_at_full();
    level(0, 0, 0);
    EXPECT_EQ(out(1), 0);
    level(0, 128, 128);
    ticks(2);
    EXPECT_EQ(out(1), 127);
}

TEST_F(PlaybackLevelsTest, ALowerLevelRescalesTheTargetAndTheRunningFade) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 255}}, {0, 100, 0, 0});
    load(0, {{1}}, halt_at_last());
    activate(0, 256, 200);
    ticks(10);
    const PlaybackChannel& r = es.engine_playback_slots[0].channels[1];
    const ChannelSource before = es.live_channels[1].source(0);
    EXPECT_EQ(r.target_value, 0xff00 * 200 >> 8);
    engine_post_playback_levels(0, 100, 0, 100, keep_all);
    tick();
    const ChannelSource& after = es.live_channels[1].source(0);
    EXPECT_EQ(r.target_value, (0xff00 * 200 >> 8) * 100 / 200);
    // One step of the halved increment ran after the rescale.
    EXPECT_EQ(after.increment, before.increment * 100 / 200);
    EXPECT_EQ(after.value, uint32_t(before.value * 100 / 200 + before.increment * 100 / 200));
    level(0, 0, 0);
    EXPECT_EQ(es.live_channels[1].source(0).value, 0u);
    EXPECT_EQ(es.live_channels[1].source(0).increment, 0);
    EXPECT_EQ(out(1), 0);
}

// A fader taken to 0 and back while a step's wait is shorter than its fade: the step gives no
// elapsed point for the fade, which stands at its end.
TEST_F(PlaybackLevelsTest, AFaderBackDuringAWaitShorterThanTheFadeEndsTheFade) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 255}}, {0, 100, 0, 0});
    post_cue(2, {{1, 255}});
    load(0, {{1}, {2, 40}});
    activate(0);
    ticks(5);
    ASSERT_LT(out(1), 60) << "the fade is under way";
    ASSERT_EQ(es.engine_playback_slots[0].step, 0u);
    level(0, 0, 0);
    level(0, 256, 256);
    ASSERT_EQ(es.engine_playback_slots[0].step, 0u);
    EXPECT_EQ(out(1), 255);
}

struct MasterCase {
    uint16_t first, second;   // level b of the two intensity masters (256 = full)
    bool double_range;
    uint16_t scaler;
    uint8_t output;
};

class IntensityMasterTest : public PlaybackLevelsTest, public ::testing::WithParamInterface<MasterCase> {};

TEST_P(IntensityMasterTest, MastersMultiplyIntoTheChannelScaler) {
    const MasterCase& m = GetParam();
    dimmer_at_full();
    const uint32_t opt_b = m.double_range ? 0x100000 : 0;
    load(1, {{1}}, halt_at_last(0x1000000, opt_b));
    load(2, {{1}}, halt_at_last(0x1000000));
    tick();
    engine_post_playback_levels(1, 256, 0, m.first, keep_all);
    engine_post_playback_levels(2, 256, 0, m.second, keep_all);
    ticks(2);
    EXPECT_EQ(es.live_channels[1].scaler(), m.scaler);
    EXPECT_EQ(out(1), m.output);
}

INSTANTIATE_TEST_SUITE_P(Levels, IntensityMasterTest,
                         ::testing::Values(MasterCase{128, 256, false, 128, 127}, MasterCase{128, 128, false, 64, 63},
                                           MasterCase{0, 256, false, 0, 0}, MasterCase{128, 256, true, 256, 255},
                                           MasterCase{64, 128, true, 64, 63}));

TEST_F(PlaybackLevelsTest, ReleasingAnIntensityMasterRestoresFullScale) {
    dimmer_at_full();
    load(1, {{1}}, halt_at_last(0x1000000));
    level(1, 256, 64);
    EXPECT_EQ(es.live_channels[1].scaler(), 64);
    engine_post_reset_playback(1);
    ticks(2);
    EXPECT_EQ(es.live_channels[1].scaler(), 256);
    EXPECT_EQ(out(1), 255);
}

TEST_F(PlaybackLevelsTest, TheFaderChoosesTheStepOfAJumpingStack) {
    patch(1, ch_intensity);
    for (uint16_t q = 1; q <= 4; ++q) post_cue(q, {{1, uint8_t(q * 60)}});
    load(0, {{1, 0, st_halts}, {2, 0, st_halts}, {3, 0, st_halts}, {4, 0, st_halts}}, halt_at_last(0, so_fader_jumps_to_step));
    activate(0);
    tick();
    for (auto [b, step] : {std::pair{255, 3}, {64, 1}, {0, 0}, {256, 3}}) {
        level(0, 256, uint16_t(b));
        ticks(2);
        EXPECT_EQ(es.engine_playback_slots[0].step, step) << "level b " << b;
    }
}

TEST_F(PlaybackLevelsTest, TheFaderOfALoadedJumpingStackChoosesWhereItStartsAndRunsNothing) {
    patch(1, ch_intensity);
    for (uint16_t q = 1; q <= 4; ++q) post_cue(q, {{1, uint8_t(q * 60)}});
    load(0, {{1, 0, st_halts}, {2, 0, st_halts}, {3, 0, st_halts}, {4, 0, st_halts}}, halt_at_last(0, so_fader_jumps_to_step));
    level(0, 256, 200);
    ticks(2);
    EXPECT_FALSE(es.engine_playback_slots[0].flags & pb_active);
    EXPECT_EQ(es.live_channels[1].source_count(), 0);   // nothing a release could not reach
    EXPECT_EQ(out(1), 0);
    // Activated with level b 64 of 255 it starts at the second of its four steps.
    engine_post_activate_playback(0, 256, 0, 0, 0, 64, 256, 256, 0, 0);
    ticks(2);
    EXPECT_EQ(es.engine_playback_slots[0].step, 1);
    EXPECT_EQ(out(1), 120);
    engine_post_release_playback(0, 0, 0);
    tick();
    EXPECT_EQ(es.live_channels[1].source_count(), 0);
}

// A fader on an LTP channel another playback holds at 200, taking it to 100: the LTP fader
// crossfades from where the channel stood, the absolute one from nothing.
TEST_F(PlaybackLevelsTest, AnAbsoluteFaderCrossfadesAnLtpChannelFromNothing) {
    struct Case {
        const char* name;
        uint32_t option_a, option_b;
        uint8_t at_half, at_full, at_zero;
    };
    const Case cases[] = {
        {"LTP (IPCB)", 0x20, 0, 150, 100, 200},
        {"Absolute", 0, 0x200000, 50, 100, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        engine_post_reset_playback(1);
        engine_post_reset_playback(2);
        patch(5, ch_ltp);
        post_cue(1, {{5, 200}});
        post_cue(2, {{5, 100}});
        load(1, {{1}}, halt_at_last());
        activate(1);
        ticks(2);
        ASSERT_EQ(out(5), 200);
        load(2, {{2}}, halt_at_last(k.option_a, k.option_b));
        engine_post_activate_playback(2, 256, 0, 0, 0, 128, 256, 256, 0, 0);
        ticks(2);
        EXPECT_EQ(out(5), k.at_half);
        level(2, 256, 256);
        ticks(2);
        EXPECT_EQ(out(5), k.at_full);
        level(2, 256, 0);
        ticks(2);
        EXPECT_EQ(out(5), k.at_zero);
    }
}

// A dimmer at 200 in a stack activated at full level with its second fader at a quarter: a stack
// run all LTP whose fader works only its LTP channels crossfades the dimmer by that fader; with
// the HTP fader option too, or without all LTP, the level scales it.
TEST_F(PlaybackLevelsTest, AnAllLtpStackWithOnlyTheLtpFaderCrossfadesItsDimmersByTheFader) {
    struct Case {
        const char* name;
        uint32_t option_a, option_b;
        uint8_t at_quarter, at_full;
    };
    const Case cases[] = {
        {"all LTP, LTP fader", 0x20, so_all_ltp, 50, 200},
        {"all LTP, both faders", 0x30, so_all_ltp, 200, 200},
        {"LTP fader only", 0x20, 0, 200, 200},
    };
    patch(1, ch_intensity);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        engine_post_reset_playback(1);
        ticks(2);
        ASSERT_EQ(out(1), 0);
        post_cue(1, {{1, 200}});
        load(1, {{1}}, halt_at_last(k.option_a, k.option_b));
        engine_post_activate_playback(1, 256, 0, 0, 0, 64, 256, 256, 0, 0);
        ticks(2);
        EXPECT_EQ(out(1), k.at_quarter);
        level(1, 256, 256);
        ticks(2);
        EXPECT_EQ(out(1), k.at_full);
    }
}

TEST_F(PlaybackLevelsTest, TheOtherPlaybacksLightAgainWhenASoloedOnesTimedReleaseEnds) {
    patch(1, ch_intensity);
    patch(2, ch_intensity);
    post_cue(1, {{1, 100}});
    post_cue(2, {{2, 200}});
    load(1, {{1}}, halt_at_last());
    load(2, {{2}}, halt_at_last());
    activate(1);
    engine_post_activate_playback(2, 256, 1, 0, 0, 256, 256, 256, 0, 0);   // soloed
    ticks(3);
    ASSERT_EQ(out(1), 0);
    ASSERT_EQ(out(2), 200);
    engine_post_release_playback(2, 3, 0);
    ticks(6);
    EXPECT_EQ(es.solo_count, 0);
    EXPECT_EQ(out(1), 100);
}

TEST_F(PlaybackLevelsTest, SoloIsCountedOnceWhileItStays) {
    dimmer_at_full();
    level(0, 256, 256, 1);
    level(0, 256, 256, 1);
    EXPECT_EQ(es.solo_count, 1);
    level(0, 256, 256, 0);
    EXPECT_EQ(es.solo_count, 0);
}

TEST_F(PlaybackLevelsTest, ASizeMasterFadesTheMasterSizeInTheCueTime) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 255}}, {0, 0, 0, 4});
    load(1, {{1}}, halt_at_last(0x2000000));
    tick();
    EngineChannel& c = es.live_channels[1];
    const uint16_t before = c.master_size;
    ASSERT_EQ(before, 256);
    level(1, 256, 128);
    EXPECT_EQ(c.master_size_target, 128);
    EXPECT_EQ(c.master_size, before);
    EXPECT_EQ(c.master_size_increment, (128 - int32_t(before)) / 4);
    engine_post_reset_playback(1);
    tick();
    EXPECT_EQ(c.master_size, 256);
    EXPECT_EQ(c.master_size_increment, 0);
}

TEST_F(PlaybackLevelsTest, RemoteSoloCountsOnceWhileOn) {
    for (auto [v, count] : {std::pair{1, 1}, {2, 1}, {0, 0}, {0, 0}}) {
        engine_post_remote_solo(uint16_t(v));
        tick();
        EXPECT_EQ(es.solo_count, count) << "remote solo " << v;
    }
}

// The preview programmer lights the preview channels, patched before and after the preview was
// first asked for, and its fader scales them as any playback's does the live ones; the live output
// stays dark.
TEST_F(PlaybackLevelsTest, ThePreviewProgrammerLightsAndScalesThePreviewOutputOnly) {
    patch(1, ch_intensity);
    EngineCommand vis;
    vis.type = cmd_vis_source;
    vis.args[0] = pack16(2, 0x2);   // the preview programmer alone on the preview output
    apply(vis);
    patch(2, ch_intensity);
    post_cue(1, {{1, 255}, {2, 255}});
    load(slot_preview_programmer, {{1}}, halt_at_last());
    activate(slot_preview_programmer, 256, 256);
    ticks(2);
    ASSERT_NE(es.engine_channel_buffers.preview_output, nullptr);
    EXPECT_EQ(es.engine_channel_buffers.preview_output[0], 255);
    EXPECT_EQ(es.engine_channel_buffers.preview_output[1], 255);
    level(slot_preview_programmer, 128, 128);
    EXPECT_EQ(es.engine_channel_buffers.preview_output[0], 127);
    EXPECT_EQ(es.engine_channel_buffers.preview_output[1], 127);
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(out(2), 0);
}

// A step whose cue brings in a pixel-map instance's control channel gives the instance the
// playback's FX size and speed at once, without waiting for the fader to move.
TEST_F(PlaybackLevelsTest, AStepBringingInAPixelMapControlGivesItTheFadersSizeAndSpeed) {
    patch(1, ch_intensity);
    patch(10, 0);
    patch(43, 0);   // the instance of channel 10 is controlled 33 channels on
    ASSERT_EQ(claim_pixmap_instance(10), 1);
    post_cue(1, {{1, 255}});
    post_cue(2, {{1, 255}, {43, 100}});
    load(0, {{1, 0, st_halts}, {2, 0, st_halts}}, halt_at_last(so_fader_fx_size | so_fader_fx_speed));
    activate(0);
    ticks(2);
    level(0, 256, 100);   // the control channel is not the playback's yet
    EXPECT_EQ(es.pixmap_live[0].scalers[pixmap_scaler_size], 256);
    control(0, 0x4);   // GO
    ticks(2);
    ASSERT_EQ(es.engine_playback_slots[0].step, 1);
    EXPECT_EQ(es.pixmap_live[0].scalers[pixmap_scaler_size], 100);
    EXPECT_EQ(es.pixmap_live[0].scalers[pixmap_scaler_speed], 100);
    EXPECT_EQ(es.pixmap_preview[0].scalers[pixmap_scaler_size], 100);
}

// Handing a pixel-map control channel back to the playback below gives the instance that
// playback's FX size and speed.
TEST_F(PlaybackLevelsTest, AReleasedPixelMapControlTakesTheNextOwnersSizeAndSpeed) {
    patch(10, 0);
    patch(43, ch_ltp);
    ASSERT_EQ(claim_pixmap_instance(10), 1);
    post_cue(1, {{43, 100}});
    post_cue(2, {{43, 200}});
    load(1, {{1}}, halt_at_last(so_fader_fx_size | so_fader_fx_speed));
    load(2, {{2}}, halt_at_last(so_fader_fx_size | so_fader_fx_speed));
    activate(1);
    ticks(2);
    level(1, 256, 100);
    activate(2);
    ticks(2);
    level(2, 256, 200);
    ASSERT_EQ(es.pixmap_live[0].scalers[pixmap_scaler_size], 200);
    engine_post_release_playback(2, 0, 0);
    ticks(2);
    ASSERT_EQ(es.live_channels[43].source(0).playback, &es.engine_playback_slots[1]);
    EXPECT_EQ(es.pixmap_live[0].scalers[pixmap_scaler_size], 100);
    EXPECT_EQ(es.pixmap_live[0].scalers[pixmap_scaler_speed], 100);
}

}  // namespace
}  // namespace engine_test
