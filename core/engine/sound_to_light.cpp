/*
 * Turns blocks of stereo samples into band levels and beats for the engine.
 * run_sound_to_light_block reads a block, analyse_sample_block makes a band frame of its newest
 * samples, and process_audio_band_frame applies gate and gain, looks for beats against a falling
 * peak per band and posts the result. The peaks and holds live in bands between frames until
 * reset_sound_to_light has them set up again.
 */
#include "core/engine/sound_to_light.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/spectrum_bands.h"
#include "core/input/setup_options.h"

namespace engine {
namespace {


struct BandState {
    uint16_t peak, beat_hold, decay_wait;
};
BandState bands[audio_frame_bands + 1];
bool started = false;
uint8_t last_frame[audio_frame_bands];

}  // namespace

void analyse_sample_block(SpectrumWorker& worker, const int16_t* lr, size_t frames, uint32_t rate,
                          uint8_t out[audio_frame_bands]) {
    int16_t latest[real_fft_length * 2];
    const size_t take = std::min(frames, real_fft_length);
    // A short block is padded with silence in front, so the newest sample stays last.
    std::fill(latest, latest + (real_fft_length - take) * 2, int16_t(0));
    std::memcpy(latest + (real_fft_length - take) * 2, lr + (frames - take) * 2, take * 2 * sizeof(int16_t));
    for (int side = 0; side < 2; ++side) spectrum_band_levels(worker, latest + side, 2, rate, out + side * bands_per_side);
}

bool run_sound_to_light_block(const SoundSampleSource& source) {
    if (!source.read) return false;
    std::vector<int16_t> block(sound_block_frames * 2);
    const size_t got = source.read(source.context, block.data(), sound_block_frames);
    if (got == 0) return false;
    static SpectrumWorker worker;
    uint8_t frame[audio_frame_bands];
    analyse_sample_block(worker, block.data(), std::min(got, sound_block_frames), source.rate, frame);
    process_audio_band_frame(frame);
    return true;
}

void process_audio_band_frame(uint8_t frame[audio_frame_bands]) {
    // Taken before the options are read and the frame is changed, so it keeps the raw bands even
    // when the frame is then dropped.
    std::memcpy(last_frame, frame, sizeof last_frame);
    if (!started) {
        for (BandState& b : bands) b = BandState{84, 0, 1};
        started = true;
    }
    const uint32_t input = setup_value(opt_audio_input);
    if (input == 0 || input > 5) return;
    if (input == 3) std::memcpy(frame + bands_per_side, frame, bands_per_side);
    const uint32_t gate = setup_value(opt_audio_min_level), gain = setup_value(opt_audio_max_level);

    uint8_t levels[audio_frame_bands + 1] = {};
    uint16_t beats = 0;
    for (int i = 1; i <= audio_frame_bands; ++i) {
        uint32_t e = uint32_t(frame[i - 1] & 0x7f) * 2;
        // Gate 64 turns 128 into 64 * 256 / 192 = 85, so what passes still spans nearly the full
        // range; a gain of 128 then doubles it to 170.
        if (gate >= 1 && gate <= 255) e = e > gate ? (e - gate) * 256 / (256 - gate) : 0;
        if (gain != 0) e = std::min<uint32_t>(255, e * 256 / gain);
        BandState& b = bands[i];
        bool beat;
        // A beat blocks its band for the next nine frames; on the tenth the hold reaches 0 and the
        // peak is tested again.
        if (b.beat_hold != 0) {
            --b.beat_hold;
            beat = b.beat_hold == 0 && e > b.peak;
        } else {
            beat = e > b.peak;
        }
        if (beat) {
            b.peak = uint16_t(e);
            b.beat_hold = 10;
            beats |= uint16_t(1u << i);
        }
        if (--b.decay_wait == 0) {
            if (b.peak > 84) b.peak = uint16_t(b.peak - 4);
            b.decay_wait = 1;
        }
        levels[i] = uint8_t(e);
    }
    // Equal levels go to the lowest band. Only a beat in the loudest band counts as an overall
    // beat, which bit 0 carries.
    int loudest = 1;
    for (int i = 2; i <= audio_frame_bands; ++i)
        if (levels[i] > levels[loudest]) loudest = i;
    levels[0] = levels[loudest];
    const bool overall_beat = beats & (1u << loudest);
    if (input == 1) {
        for (int i = 1; i <= audio_frame_bands; ++i) levels[i] = levels[0];
        beats = overall_beat ? 0xffff : 0;
    } else if (overall_beat) {
        beats |= 1;
    }
    engine_post_audio_levels(0, beats, levels);
    if (beats) engine_hooks().update_beat_tempo(beats);
}

const uint8_t* last_audio_band_frame() { return last_frame; }

void reset_sound_to_light() {
    started = false;
    std::memset(last_frame, 0, sizeof last_frame);
}

}  // namespace engine
