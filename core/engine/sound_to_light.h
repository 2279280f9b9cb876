#pragma once
// The sound-to-light analyser: sound samples split into 14 band values (seven bands a side), and
// each band frame turned into band levels, an overall level and beat flags for the engine
// (command 43). GUI thread only.
#include <cstddef>
#include <cstdint>

#include "core/engine/spectrum_bands.h"

namespace engine {

constexpr int audio_frame_bands = 14;
constexpr int bands_per_side = 7;

// Where samples come from: a device reader, or a test's generated tones. `read` fills up to
// `frames` interleaved stereo frames and returns how many it gave.
struct SoundSampleSource {
    size_t (*read)(void* context, int16_t* left_right, size_t frames);
    void* context;
    uint32_t rate;
};
constexpr size_t sound_block_frames = 1024;

// One block of interleaved stereo frames into a band frame: bands 0-6 left, 7-13 right, 0-127;
// the newest 512 frames, a shorter block padded with silence in front. Each thread that analyses
// has its own worker.
void analyse_sample_block(SpectrumWorker& worker, const int16_t* left_right, size_t frames, uint32_t rate,
                          uint8_t out[audio_frame_bands]);
// Reads one block from the source and processes its band frame; false when it gave nothing.
bool run_sound_to_light_block(const SoundSampleSource& source);

// One 14-byte band frame (top bit of each byte ignored) through the noise gate and gain of the
// setup options "Audio min level" and "Audio max level", with beats, posted as command 43.
// "Audio input" 0 or above 5 sends nothing; 1 sends the loudest band on every band; 3 copies the
// left bands over the right.
void process_audio_band_frame(uint8_t frame[audio_frame_bands]);
// The last frame received, as it came (the audio displays read it).
const uint8_t* last_audio_band_frame();
// Back to the state at program start.
void reset_sound_to_light();

}  // namespace engine
