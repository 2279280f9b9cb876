/*
 * Builds seeded tables of random gradients and sums smooth noise from them. set_noise_params only
 * stores its values and marks the tables stale; the next noise3 call rebuilds them, so that call
 * writes to the object and must finish before other threads read it. fractal_noise3 scales the
 * point and calls noise3 once per octave.
 */
#include "core/engine/gradient_noise.h"

#include <cmath>
#include <utility>

namespace {

constexpr int mask = noise_table_size - 1;

// The generator's own random sequence (integers 0 to 32767), so the pattern depends on the seed
// alone and the engine thread shares no random state with the rest of the program.
struct Random {
    uint32_t state;
    int next() {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) & 0x7fff);
    }
    // [-1, 1) in steps of 1/1024.
    float unit() { return float(next() % 2048 - 1024) / 1024.0f; }
};

// A draw with no length has no direction: it stays zero and adds nothing to the noise.
template <int N>
void normalise(float (&v)[N]) {
    double length = 0;
    for (float c : v) length += double(c) * c;
    length = std::sqrt(length);
    if (length == 0) return;
    for (float& c : v) c = float(c / length);
}

void build_tables(GradientNoise& n) {
    // The pattern depends on the order of the draws below as well as on the seed: moving a draw or
    // the shuffle changes the noise of an existing seed.
    Random random{uint32_t(n.seed)};
    for (int i = 0; i < noise_table_size; ++i) {
        n.perm[i] = i;
        n.grad1[i] = random.unit();
        for (float& c : n.grad2[i]) c = random.unit();
        normalise(n.grad2[i]);
        for (float& c : n.grad3[i]) c = random.unit();
        normalise(n.grad3[i]);
        for (float& c : n.grad4[i]) c = random.unit();
        normalise(n.grad4[i]);
    }
    for (int i = mask; i > 0; --i) std::swap(n.perm[i], n.perm[random.next() % noise_table_size]);
    // The copy past the end lets noise3 index with a sum and no mask: a perm value and a masked
    // coordinate are at most 1023 each, so the largest index is 2046.
    for (int i = 0; i < noise_table_size + 2; ++i) {
        const int j = noise_table_size + i;
        n.perm[j] = n.perm[i];
        n.grad1[j] = n.grad1[i];
        for (int k = 0; k < 2; ++k) n.grad2[j][k] = n.grad2[i][k];
        for (int k = 0; k < 3; ++k) n.grad3[j][k] = n.grad3[i][k];
        for (int k = 0; k < 4; ++k) n.grad4[j][k] = n.grad4[i][k];
    }
    n.rebuild = false;
}

struct Axis {
    int b0, b1;
    float r0, r1;
};

// Negative coordinates keep their negative fractions: there is no offset.
Axis axis(float c) {
    const float whole = std::trunc(c);
    Axis a;
    // The mask makes the lattice repeat after 1024 units: 1023.5 gives b0 = 1023, b1 = 0, r0 = 0.5
    // and r1 = -0.5.
    a.b0 = int(whole) & mask;
    a.b1 = (a.b0 + 1) & mask;
    a.r0 = c - whole;
    a.r1 = a.r0 - 1.0f;
    return a;
}

// The slope is zero at 0 and 1, so neighbouring cells join without a crease.
float s_curve(float t) { return t * t * (3.0f - 2.0f * t); }
float lerp(float t, float a, float b) { return a + t * (b - a); }
float dot(const float (&g)[3], float x, float y, float z) { return g[0] * x + g[1] * y + g[2] * z; }

}  // namespace

void set_noise_params(GradientNoise& noise, int octaves, float frequency, float amplitude, int seed) {
    noise.octaves = octaves;
    noise.frequency = frequency;
    noise.amplitude = amplitude;
    noise.seed = seed;
    noise.rebuild = true;
}

float noise3(GradientNoise& n, float x, float y, float z) {
    if (n.rebuild) build_tables(n);
    const Axis ax = axis(x), ay = axis(y), az = axis(z);
    // Nested lookups hash x, then y; layer adds z to pick the gradient of each of the eight
    // corners.
    const int i = n.perm[ax.b0], j = n.perm[ax.b1];
    const int b00 = n.perm[i + ay.b0], b10 = n.perm[j + ay.b0];
    const int b01 = n.perm[i + ay.b1], b11 = n.perm[j + ay.b1];
    const float sx = s_curve(ax.r0), sy = s_curve(ay.r0), sz = s_curve(az.r0);
    auto layer = [&](int bz, float rz) {
        const float a = lerp(sx, dot(n.grad3[b00 + bz], ax.r0, ay.r0, rz), dot(n.grad3[b10 + bz], ax.r1, ay.r0, rz));
        const float b = lerp(sx, dot(n.grad3[b01 + bz], ax.r0, ay.r1, rz), dot(n.grad3[b11 + bz], ax.r1, ay.r1, rz));
        return lerp(sy, a, b);
    };
    return lerp(sz, layer(az.b0, az.r0), layer(az.b1, az.r1));
}

float fractal_noise3(GradientNoise& n, float x, float y, float z) {
    // An amplitude of 300 over three octaves gives the weights 300, 150 and 75.
    float sum = 0.0f, weight = n.amplitude;
    x *= n.frequency, y *= n.frequency, z *= n.frequency;
    for (int o = 0; o < n.octaves; ++o) {
        sum += noise3(n, x, y, z) * weight;
        x *= 2.0f, y *= 2.0f, z *= 2.0f;
        weight *= 0.5f;
    }
    return sum;
}
