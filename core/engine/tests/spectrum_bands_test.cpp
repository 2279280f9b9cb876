// The 512-point transform and the band levels of one channel block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/engine/spectrum_bands.h"

namespace {

using namespace engine;

// The spectrum comes back in one array of 512: outputs 0 to 256 are the cosine sums of the bins,
// output 256 + k is the negated sine sum of bin k. A wave of amplitude 1 that fits the block in
// whole periods sums to 512 / 2 = 256; the constant and the alternating input have no sine partner
// and reach the full 512.
TEST(RealFft512, KnownInputsGiveTheirSpectraInTheHalfComplexLayout) {
    struct Case {
        const char* what;
        float (*x)(int n);
        int peak;          // the one output that is not 0, or -1 for the impulse
        float peak_value;
    };
    const Case cases[] = {
        {"all ones", [](int) { return 1.0f; }, 0, 512},
        {"cosine of bin 10", [](int n) { return float(std::cos(2 * M_PI * 10 * n / 512)); }, 10, 256},
        {"alternating", [](int n) { return n % 2 ? -1.0f : 1.0f; }, 256, 512},
        {"sine of bin 3", [](int n) { return float(std::sin(2 * M_PI * 3 * n / 512)); }, 256 + 3, -256},
        {"impulse", [](int n) { return n == 0 ? 1.0f : 0.0f; }, -1, 1},
    };
    RealFft512 fft;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The output starts at 99, so an element the transform leaves unwritten fails the
        // comparison below.
        std::vector<float> in(512), out(512, 99);
        for (int n = 0; n < 512; ++n) in[size_t(n)] = c.x(n);
        const std::vector<float> kept = in;
        fft.transform(in.data(), out.data());
        EXPECT_EQ(in, kept);
        for (int k = 0; k < 512; ++k) {
            // An impulse at sample 0 has cos(0) = 1 in each cosine output and sin(0) = 0 in the
            // sine outputs from 257 on.
            const float want = c.peak < 0 ? (k <= 256 ? 1.0f : 0.0f) : k == c.peak ? c.peak_value : 0.0f;
            ASSERT_NEAR(out[size_t(k)], want, 1e-3) << "output " << k;
        }
    }
}

std::vector<int16_t> tone(double hz, double amplitude, uint32_t rate) {
    std::vector<int16_t> s(512);
    // Rounded to the nearest sample step: truncating toward zero loses a little of a quiet tone
    // (at amplitude 328 the level would read 53 in place of 54).
    for (size_t n = 0; n < s.size(); ++n)
        s[n] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(n) / rate)));
    return s;
}

TEST(SpectrumBands, AOneKilohertzToneReadsInBandFourAtTenTimesTheLogOfItsMagnitude) {
    struct Case {
        double amplitude;
        uint8_t band4;
    };
    SpectrumWorker worker;
    // The log is the natural one: a tenth of the amplitude lowers the level by 10 × ln 10, about
    // 23, which gives 100, 77, 54. Silence must read 0, where a log alone has no value.
    for (const Case& c : {Case{32767, 100}, Case{3277, 77}, Case{328, 54}, Case{0, 0}}) {
        SCOPED_TRACE(c.amplitude);
        const std::vector<int16_t> s = tone(1000, c.amplitude, 44100);
        uint8_t levels[spectrum_bands];
        spectrum_band_levels(worker, s.data(), 1, 44100, levels);
        for (int b = 0; b < spectrum_bands; ++b) EXPECT_EQ(levels[b], b == 3 ? c.band4 : 0) << "band " << b + 1;
    }
}

TEST(SpectrumBands, At48kTheTopBinsFallBeyondTheLastReportedBand) {
    // 21 kHz is bin 224 at 48 kHz (band 7); 23 kHz is bin 245, beyond 22 kHz and not reported.
    SpectrumWorker worker;
    uint8_t levels[spectrum_bands];
    std::vector<int16_t> s = tone(21000, 32767, 48000);
    spectrum_band_levels(worker, s.data(), 1, 48000, levels);
    EXPECT_GT(levels[6], 95);
    // levels still holds band 7 of the 21 kHz tone, so the zeros below also show that the call
    // overwrites what an earlier one left.
    s = tone(23000, 32767, 48000);
    spectrum_band_levels(worker, s.data(), 1, 48000, levels);
    for (int b = 0; b < spectrum_bands; ++b) EXPECT_EQ(levels[b], 0) << "band " << b + 1;
}

TEST(SpectrumBands, TheRightSideIsReadFromEveryOtherSample) {
    const std::vector<int16_t> loud = tone(1000, 32767, 44100);
    std::vector<int16_t> stereo(1024, 0);
    for (size_t n = 0; n < 512; ++n) stereo[2 * n + 1] = loud[n];
    SpectrumWorker worker;
    uint8_t left[spectrum_bands], right[spectrum_bands];
    spectrum_band_levels(worker, stereo.data(), 2, 44100, left);
    // Starting one sample in with a step of 2 reads 1, 3 and so on up to 1 + 2 × 511 = 1023, the
    // last element.
    spectrum_band_levels(worker, stereo.data() + 1, 2, 44100, right);
    EXPECT_EQ(left[3], 0);
    EXPECT_EQ(right[3], 100);
}

}  // namespace
