#pragma once
// Smooth pseudo-random values over three-dimensional space, summed over octaves: the classic
// gradient noise with a table of 1024 lattice points, for the pixel-map noise effect.
#include <cstdint>

inline constexpr int noise_table_size = 1024;

struct GradientNoise {
    int32_t octaves = 0;
    float frequency = 1.0f;
    float amplitude = 1.0f;
    int32_t seed = 0;
    int32_t perm[2 * noise_table_size + 2] = {};
    float grad4[2 * noise_table_size + 2][4] = {};
    float grad3[2 * noise_table_size + 2][3] = {};
    float grad2[2 * noise_table_size + 2][2] = {};
    float grad1[2 * noise_table_size + 2] = {};
    bool rebuild = true;
};

// The tables are rebuilt before the next value.
void set_noise_params(GradientNoise& noise, int octaves, float frequency, float amplitude, int seed);
// One octave, roughly in [-1, 1]; 0 at every lattice point.
float noise3(GradientNoise& noise, float x, float y, float z);
// The octaves summed, the first at frequency and amplitude, each further one at twice the
// frequency and half the weight; 0 for no octaves.
float fractal_noise3(GradientNoise& noise, float x, float y, float z);
