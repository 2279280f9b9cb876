/*
 * Drives a playback with simulated sound levels and beats and checks how its level, envelope and
 * current step respond. The fixture loads a stack with sound options into playback 0, and each
 * hear() then posts one command and runs one tick, so the expected values read as one result per
 * command. Two groups of tests follow: sound scaling the level through an envelope, and sound
 * choosing or advancing the step.
 */
#include "core/engine/engine_sound.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

constexpr uint32_t keep_all = 0xffffffffu;
constexpr uint32_t audio_controls_level = 0x40000000;
constexpr uint32_t audio_bumps_go = 0x80000000;

class SoundTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        reset_audio_band_levels();
    }
    // Bands not named here are sent as 0, so a call also silences them. Bit n of beats stands for
    // band n, as in 1u << 3 for a stack listening to band 3.
    void hear(uint8_t band0, uint8_t band3 = 0, uint16_t beats = 0) {
        uint8_t levels[15] = {};
        levels[0] = band0;
        levels[3] = band3;
        engine_post_audio_levels(0, beats, levels);
        tick();
    }
    // Playback 0 holds channel 1 at full; its stack takes its level from band 0.
    void sound_stack(uint16_t mode, uint16_t threshold, uint16_t step = 0) {
        patch(1, ch_intensity);
        post_cue(1, {{1, 255}});
        EngineStackOptions o;
        o.option_a = so_halt_at_last_step | audio_controls_level;
        o.audio_level = threshold;
        o.audio_parameter_1 = mode;
        o.audio_parameter_2 = step;
        load(0, {{1}}, o);
        activate(0);
        engine_post_playback_levels(0, 256, 0, 255, keep_all);
        ticks(2);
    }
};

TEST_F(SoundTest, ThresholdModeScalesAboveTheThreshold) {
    sound_stack(0, 128);
    hear(192);
    EXPECT_EQ(es.engine_playback_slots[0].audio_envelope, 128);   // (192 − 128) × 255 / 127
    EXPECT_EQ(es.engine_playback_slots[0].level_b, 128);          // 255 × 128 / 255
    // Integer division truncates: 64 × 255 / 127 gives 128, and 256 × 128 / 255 again gives 128.
    // Full level is 256 while level_b runs to 255, hence the two formulas.
    EXPECT_EQ(es.engine_playback_slots[0].level, 256 * 128 / 255);
    hear(100);   // below the threshold
    EXPECT_EQ(es.engine_playback_slots[0].level, 0);
    EXPECT_EQ(es.engine_playback_slots[0].level_b, 0);
    EXPECT_EQ(out(1), 0);
}

// The three vectors run in parallel, and the test indexes envelopes and levels without a check, so
// both need at least as many entries as heard.
struct ModeCase {
    uint16_t mode, threshold, step;
    std::vector<uint8_t> heard;
    std::vector<uint16_t> envelopes, levels;   // after each command
};

class SoundModeTest : public SoundTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SoundModeTest, TheEnvelopeFollowsTheBandByMode) {
    const ModeCase& m = GetParam();
    sound_stack(m.mode, m.threshold, m.step);
    for (size_t i = 0; i < m.heard.size(); ++i) {
        hear(m.heard[i]);
        EXPECT_EQ(es.engine_playback_slots[0].audio_envelope, m.envelopes[i]) << "command " << i;
        EXPECT_EQ(es.engine_playback_slots[0].level, m.levels[i]) << "command " << i;
    }
}

// The envelope is clamped at both ends: in mode 2 it goes 255, 128, 1 and then 0 rather than below
// it, and in mode 5 a third rise of 100 stops at 255. The gate case shows that a band equal to the
// threshold counts as closed.
INSTANTIATE_TEST_SUITE_P(
    Modes, SoundModeTest,
    ::testing::Values(
        // Peak hold with d = 5 (e = 51): the envelope falls by 51 while the band is lower.
        ModeCase{1, 0, 5, {200, 100, 0}, {200, 149, 98}, {256 * 200 / 255, 256 * 149 / 255, 256 * 98 / 255}},
        // Trigger and hold: full once above the threshold, then steps of e = 127 down to 0.
        ModeCase{2, 100, 2, {150, 0, 0, 0}, {255, 128, 1, 0}, {256, 256, 256, 256}},
        // Trigger and decay.
        ModeCase{3, 100, 2, {150, 0, 0}, {255, 128, 1}, {256 * 150 / 255, 256 * 128 / 255, 256 * 1 / 255}},
        // Gate.
        ModeCase{4, 100, 0, {101, 100}, {255, 0}, {256, 0}},
        // Follow with a slew of 100 per command.
        ModeCase{5, 0, 100, {255, 255, 255, 0}, {100, 200, 255, 155}, {256 * 100 / 255, 256 * 200 / 255, 256, 256 * 155 / 255}}));

TEST_F(SoundTest, BumpsGoStepsOnEveryFourthBeatOfItsBand) {
    patch(1, ch_intensity);
    for (uint16_t q = 1; q <= 3; ++q) post_cue(q, {{1, uint8_t(q * 60)}});
    EngineStackOptions o;
    o.option_a = audio_bumps_go;
    o.audio_channel = 3;
    o.audio_parameter_1 = 4;
    load(0, {{1, 0, st_halts}, {2, 0, st_halts}, {3, 0, st_halts}}, o);
    activate(0);
    tick();
    std::vector<uint16_t> steps;
    for (int beat = 0; beat < 8; ++beat) {
        hear(0, 0, 1u << 3);
        steps.push_back(es.engine_playback_slots[0].step);
        hear(0, 0, 1u << 2);   // a beat of another band never steps
    }
    // The first beat already steps, and the next step comes four beats later, on the fifth.
    EXPECT_EQ(steps, (std::vector<uint16_t>{1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST_F(SoundTest, AudioJumpsToTheStepChosenByTheBand) {
    patch(1, ch_intensity);
    for (uint16_t q = 1; q <= 4; ++q) post_cue(q, {{1, uint8_t(q * 60)}});
    EngineStackOptions o;
    o.option_b = 0x20;
    o.audio_channel = 3;
    load(0, {{1, 0, st_halts}, {2, 0, st_halts}, {3, 0, st_halts}, {4, 0, st_halts}}, o);
    activate(0);
    tick();
    // The order makes the playback jump backwards as well as forwards, each time within one tick.
    // The expected steps fit four equal parts of the band's range: 64 opens the second part, and
    // 200 lies in the last, from 192 up.
    for (auto [v, step] : {std::pair{255, 3}, {64, 1}, {0, 0}, {200, 3}}) {
        hear(0, uint8_t(v));
        EXPECT_EQ(es.engine_playback_slots[0].step, step) << "band " << v;
    }
}

}  // namespace
}  // namespace engine_test
