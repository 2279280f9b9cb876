#pragma once
// One channel's 512 samples into the seven sound-to-light band levels (0..127) through a
// Blackman-Harris window and the 512-point transform: level = 10 x ln of the loudest bin
// magnitude in the band, so a full-scale sine reads 100 and each tenfold drop about 23 less.
#include <cstdint>

#include "core/engine/real_fft_512.h"

namespace engine {

constexpr int spectrum_bands = 7;
// Upper edges in Hz of bands 0 to 8; bands 1 to 7 are reported.
constexpr float spectrum_band_edges[9] = {20, 100, 251, 631, 1580, 3980, 10000, 22000, 99999};

struct SpectrumWorker {
    RealFft512 fft;
    float window[real_fft_length];
    float block[real_fft_length];
    float out[real_fft_length];
    SpectrumWorker();
};

// The four-term Blackman-Harris window over 511 intervals, scaled by 1/128.
void build_spectrum_window(float window[real_fft_length]);
// The band levels of one block of 512 windowed samples: transform, then per band the loudest bin.
void spectrum_block_levels(SpectrumWorker& worker, const float* block, uint32_t rate, uint8_t levels[spectrum_bands]);
// samples: 512 signed 16-bit samples, `stride` values apart (2 for one side of stereo frames).
void spectrum_band_levels(SpectrumWorker& worker, const int16_t* samples, int stride, uint32_t rate,
                          uint8_t levels[spectrum_bands]);

}  // namespace engine
