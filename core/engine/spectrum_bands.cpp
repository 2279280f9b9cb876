/*
 * Turns 512 samples of one channel into seven band levels: window, transform, then a search for
 * the loudest bin of each band. spectrum_band_levels windows the samples into the worker's block
 * and hands it to spectrum_block_levels, which also takes a block windowed elsewhere. The results
 * of each step stay in the worker's buffers, so one worker serves one call at a time.
 */
#include "core/engine/spectrum_bands.h"

#include <cmath>

namespace engine {

void build_spectrum_window(float window[real_fft_length]) {
    constexpr double two_pi = 2 * M_PI;
    for (size_t n = 0; n < real_fft_length; ++n) {
        const double x = two_pi * double(n) / 511.0;
        window[n] = float((0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x)) / 128);
    }
}

SpectrumWorker::SpectrumWorker() { build_spectrum_window(window); }

void spectrum_band_levels(SpectrumWorker& w, const int16_t* samples, int stride, uint32_t rate,
                          uint8_t levels[spectrum_bands]) {
    for (size_t k = 0; k < real_fft_length; ++k) w.block[k] = float(samples[k * size_t(stride)]) * w.window[k];
    spectrum_block_levels(w, w.block, rate, levels);
}

void spectrum_block_levels(SpectrumWorker& w, const float* block, uint32_t rate, uint8_t levels[spectrum_bands]) {
    w.fft.transform(block, w.out);
    const float bin_width = float(rate) * (1.0f / float(real_fft_length));
    int bins[9] = {};
    float level[9] = {};
    int band = 0;
    for (int k = 1; k <= 253; ++k) {
        // The band moves up by at most one per bin. At 44100 Hz a bin is 86.1 Hz wide, so bins 1,
        // 2 and 3 open bands 1, 2 and 3.
        if (float(k) * bin_width > spectrum_band_edges[band] && band < 8) ++band;
        ++bins[band];
        const float re = w.out[k], im = w.out[256 + k];
        const float m = std::sqrt(re * re + im * im);
        const float l = m > 1.0f ? std::log(m) : 0.0f;   // also 0 for silence, where ln is -inf
        if (l > level[band]) level[band] = l;
    }
    for (int b = 1; b <= spectrum_bands; ++b) {
        const float v = 10 * level[b];
        levels[b - 1] = bins[b] == 0 ? 0 : v >= 127 ? 127 : v > 0 ? uint8_t(v) : 0;
    }
}

}  // namespace engine
