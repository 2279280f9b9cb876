// The gradient noise: 0 at lattice points, the same value 1024 apart, one octave is the scaled
// noise, equal parameters give equal patterns and a new seed another one.
#include "core/engine/gradient_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<GradientNoise> generator(int octaves, float frequency, float amplitude, int seed) {
    auto n = std::make_unique<GradientNoise>();
    set_noise_params(*n, octaves, frequency, amplitude, seed);
    return n;
}

}  // namespace

TEST(GradientNoise, IsZeroAtLatticePointsAndRepeatsEvery1024) {
    auto n = generator(1, 1.0f, 1.0f, 12);
    for (float x : {0.0f, 1.0f, 7.0f, 1023.0f, -3.0f})
        for (float y : {0.0f, 2.0f, -5.0f}) EXPECT_EQ(noise3(*n, x, y, 4.0f), 0.0f) << x << "," << y;
    bool any = false;
    const struct {
        float x, y, z;
    } points[] = {{0.25f, 0.75f, 0.125f}, {5.25f, 9.5f, 2.75f}, {100.125f, 3.875f, 0.5f}};  // exact in floats
    for (const auto& p : points) {
        const float v = noise3(*n, p.x, p.y, p.z);
        any = any || v != 0.0f;
        EXPECT_LE(std::abs(v), 1.5f);
        EXPECT_EQ(noise3(*n, p.x + 1024.0f, p.y, p.z), v);
        EXPECT_EQ(noise3(*n, p.x, p.y + 1024.0f, p.z), v);
        EXPECT_EQ(noise3(*n, p.x, p.y, p.z + 1024.0f), v);
    }
    EXPECT_TRUE(any) << "the noise is flat";
}

TEST(GradientNoise, OctavesScaleAndTheSeedFixesThePattern) {
    auto one = generator(1, 2.0f, 300.0f, 12);
    auto plain = generator(1, 1.0f, 1.0f, 12);
    EXPECT_FLOAT_EQ(fractal_noise3(*one, 0.3f, 0.4f, 0.2f), 300.0f * noise3(*plain, 0.6f, 0.8f, 0.4f));
    auto two = generator(2, 1.0f, 1.0f, 12);
    EXPECT_FLOAT_EQ(fractal_noise3(*two, 0.3f, 0.4f, 0.2f),
                    noise3(*plain, 0.3f, 0.4f, 0.2f) + 0.5f * noise3(*plain, 0.6f, 0.8f, 0.4f));
    EXPECT_EQ(fractal_noise3(*generator(0, 1.0f, 1.0f, 12), 0.3f, 0.4f, 0.2f), 0.0f);

    auto same = generator(1, 1.0f, 1.0f, 12);
    EXPECT_EQ(noise3(*same, 0.3f, 0.4f, 0.2f), noise3(*plain, 0.3f, 0.4f, 0.2f));
    // A changed seed rebuilds the tables before the next value.
    const float before = noise3(*same, 0.3f, 0.4f, 0.2f);
    set_noise_params(*same, 1, 1.0f, 1.0f, 13);
    EXPECT_NE(noise3(*same, 0.3f, 0.4f, 0.2f), before);
}
