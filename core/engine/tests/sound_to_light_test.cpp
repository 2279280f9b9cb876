// The sound-to-light analyser: generated tones into band frames, and band frames into the levels
// and beats of command 43.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"
#include "core/engine/sound_to_light.h"
#include "core/input/setup_options.h"

namespace {

using namespace engine;

// One drained audio level command in readable form. Bit 0 of beats and levels[0] belong to the
// overall level. Bit b and levels[b] belong to band b counted from 1, so a frame byte at index b
// is compared with levels[b + 1].
struct Posted {
    uint16_t beats;
    uint8_t levels[15];
};

// Each test starts with empty rings, default setup values and a fresh analyser, because the peaks
// and holds behind the beats carry over from frame to frame.
struct SoundToLight : ::testing::Test {
    void SetUp() override {
        clear_engine_rings();
        reset_setup_values();
        reset_sound_to_light();
        set_setup_value(111, 2);   // the audio interface
    }
    void TearDown() override { clear_engine_rings(); }
    // Drains the command ring until a command of type 0 comes back, which marks it empty. Commands
    // of other types are taken off and dropped, so a second call returns only what was posted
    // since.
    std::vector<Posted> posted() {
        std::vector<Posted> out;
        for (EngineCommand c; take_engine_command(c), c.type != 0;) {
            if (c.type != cmd_audio_levels) continue;
            // The beats are the high half of args[0]. The 15 level bytes start at args[1] and run
            // on through the following argument words, hence the copy across them.
            Posted p{high16(c.args[0]), {}};
            std::memcpy(p.levels, &c.args[1], 15);
            out.push_back(p);
        }
        return out;
    }
    // Feeds one frame with the same byte in every band. The analyser is not reset here, so
    // repeated calls play successive frames.
    Posted one_frame(uint8_t fill) {
        uint8_t f[audio_frame_bands];
        std::memset(f, fill, sizeof f);
        process_audio_band_frame(f);
        std::vector<Posted> p = posted();
        EXPECT_EQ(p.size(), 1u);
        // EXPECT_EQ does not stop the function, so an empty result must be caught before p[0] is
        // read.
        return p.empty() ? Posted{} : p[0];
    }
};

// A sine source for the analyser. The sample position is kept between reads, so the wave runs on
// without a jump in phase when a block is fetched in several pieces.
struct Tone {
    double hz, amplitude;
    uint32_t rate;
    size_t at = 0;
    static size_t read(void* self, int16_t* lr, size_t frames) {
        Tone& t = *static_cast<Tone*>(self);
        for (size_t i = 0; i < frames; ++i, ++t.at) {
            const int16_t v = int16_t(std::lround(t.amplitude * 32767 * std::sin(2 * M_PI * t.hz * double(t.at) / t.rate)));
            // Both sides get the same sample, which is why the test expects the same band to light
            // on each side.
            lr[2 * i] = lr[2 * i + 1] = v;
        }
        return frames;
    }
};

TEST_F(SoundToLight, AOneKilohertzToneDrivesTheFourthBandOfEachSideAndSilenceNothing) {
    struct Case {
        double amplitude;
        bool lit;
    };
    for (const Case& c : {Case{0.8, true}, Case{0.0, false}}) {
        SCOPED_TRACE(c.amplitude);
        reset_sound_to_light();
        Tone tone{1000, c.amplitude, 44100};
        const SoundSampleSource source{&Tone::read, &tone, tone.rate};
        ASSERT_TRUE(run_sound_to_light_block(source));
        const uint8_t* frame = last_audio_band_frame();
        const std::vector<Posted> p = posted();
        ASSERT_EQ(p.size(), 1u);
        for (int b = 0; b < audio_frame_bands; ++b) {
            // Indexes 3 and 10 with seven bands a side, which are bands 4 and 11 counted from 1.
            const bool band_1k = b % bands_per_side == 3;   // bands 4 and 11
            if (c.lit && band_1k) {
                EXPECT_GT(frame[b], 90) << "band " << b + 1;
                EXPECT_EQ(p[0].levels[b + 1], frame[b] * 2) << "band " << b + 1;
            } else {
                // A lit tone may leak a little into the other bands, but silence must leave
                // exactly 0 in each of them.
                EXPECT_LT(frame[b], c.lit ? 8 : 1) << "band " << b + 1;
            }
        }
        if (c.lit) {
            EXPECT_EQ(p[0].levels[0], p[0].levels[4]);                // the loudest band is band 4
            // Bits 4, 11 and 0 give 0x0811: the two lit bands and the overall beat.
            EXPECT_EQ(p[0].beats, (1u << 4) | (1u << 11) | 1u);      // and it beats
        } else {
            EXPECT_EQ(p[0].beats, 0);
            for (uint8_t l : p[0].levels) EXPECT_EQ(l, 0);
        }
    }
}

TEST_F(SoundToLight, GateGainAndInputModesShapeTheLevels) {
    struct Case {
        uint32_t input, gate, gain;
        uint8_t fill;
        uint8_t level;
    };
    const Case cases[] = {
        {2, 0, 0, 0x7f, 254},     // 127 x 2
        {2, 0, 0, 0xff, 254},     // the top bit is ignored
        {2, 128, 0, 64, 0},       // 128 is gated away
        {2, 128, 0, 127, 252},    // (254 - 128) x 256 / 128
        {2, 0, 128, 50, 200},     // 100 x 256 / 128
        {2, 0, 128, 100, 255},    // 200 doubled is limited
    };
    // The analyser is reset before each case so that no state of the previous frame shapes the
    // next level. The loop over the levels runs to audio_frame_bands inclusive, because levels[0]
    // holds the overall one.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gate << "/" << c.gain << "/" << int(c.fill));
        reset_sound_to_light();
        set_setup_value(111, c.input);
        set_setup_value(112, c.gate);
        set_setup_value(113, c.gain);
        const Posted p = one_frame(c.fill);
        for (int b = 0; b <= audio_frame_bands; ++b) EXPECT_EQ(p.levels[b], c.level) << "band " << b;
    }
    // With input 0 a frame posts no command at all, rather than one with zero levels.
    set_setup_value(111, 0);
    uint8_t f[audio_frame_bands] = {};
    process_audio_band_frame(f);
    EXPECT_TRUE(posted().empty());
}

TEST_F(SoundToLight, ALoudFrameBeatsOnEveryBandThenAgainWhenItsHoldRunsOut) {
    // The hold of 10 frames runs out while the peak decays by 4 a frame from 254.
    std::vector<int> beating;
    // 21 frames, 0 to 20, are just enough to see the first beat and two repeats. By frame 10 the
    // peak has fallen by about 40 from 254, so the unchanged level of 254 stands above it again.
    for (int i = 0; i < 21; ++i) {
        const Posted p = one_frame(0x7f);
        if (p.beats != 0) {
            EXPECT_EQ(p.beats, 0x7fff) << "frame " << i;   // bands 1-14 and the overall beat
            beating.push_back(i);
        }
    }
    EXPECT_EQ(beating, (std::vector<int>{0, 10, 20}));
}

TEST_F(SoundToLight, EnergyOnlyGivesEveryBandTheLoudestLevel) {
    set_setup_value(111, 1);
    // The loudest byte is 100, so every level becomes 100 x 2 = 200, even in the bands that are 0.
    uint8_t f[audio_frame_bands] = {10, 20, 100, 30, 100, 5, 0, 0, 100, 0, 0, 0, 0, 0};
    process_audio_band_frame(f);
    const std::vector<Posted> p = posted();
    ASSERT_EQ(p.size(), 1u);
    for (uint8_t l : p[0].levels) EXPECT_EQ(l, 200);
    // In this mode all 16 bits are set, bit 15 included, whereas a beat on every single band gives
    // 0x7fff.
    EXPECT_EQ(p[0].beats, 0xffff);
}

}  // namespace
