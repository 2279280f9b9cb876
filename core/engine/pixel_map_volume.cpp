/*
 * Builds the lit volume for one instance: run_volume_effect clears the output, sizes the state and
 * picks an effect by mode. The slab and surface effects need only the layer, the captures and the
 * parameters, while scrolling and the particle modes carry VolumeState from tick to tick. A
 * particle tick has a fixed order: fade_voxels dims the trails and writes them out, new particles
 * are launched, then draw_and_move draws over the trails and moves the particles on. Voxels and
 * particles hold packed hue, saturation and value, which packed_colour_pixel turns into pixels.
 */
#include "core/engine/pixel_map_volume.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

uint32_t random_state = 1;

// Non-negative pseudo-random integers, one engine-thread sequence.
uint32_t next_random() {
    random_state = random_state * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after short cycles;
    // the result is 0 to 32767.
    return (random_state >> 16) & 0x7fff;
}

uint32_t brightness(const uint32_t* image, uint32_t i) {
    if (!image) return 0;
    const uint32_t p = image[i];
    return (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3;
}

uint32_t scaled(uint32_t p, uint32_t num, uint32_t den) {
    const uint32_t r = ((p >> 16) & 0xff) * num / den, g = ((p >> 8) & 0xff) * num / den, b = (p & 0xff) * num / den;
    return r << 16 | g << 8 | b;
}

// Lights layers lower..upper of one column of voxels around c, fading by distance from c.
void light_around(uint32_t* out, uint32_t cell, uint32_t plane, int layers, uint32_t p, int c, int t, int lower,
                  int upper) {
    // The range is cut to the volume, so c - t and c + t may lie outside it. With t = 2 the layers
    // at distance 0, 1 and 2 get 3/3, 2/3 and 1/3 of the pixel.
    for (int m = std::max(lower, 0); m <= std::min(upper, layers - 1); ++m)
        out[size_t(m) * plane + cell] = scaled(p, uint32_t(t + 1 - std::abs(m - c)), uint32_t(t + 1));
}

void slabs(const VolumeParams& v, const uint32_t* layer, uint32_t plane, int Z, const VolumeCaptures& cap,
           uint32_t* out) {
    for (uint32_t i = 0; i < plane; ++i) {
        const uint32_t p = layer[i];
        // The position wraps round the volume while the thickness below stops at its maximum: with
        // Z = 8, depth 200 and brightness 100, 300 & 255 = 44 and c = 8 * 44 >> 8 = 1. Without a
        // capture the brightness is 0 and the parameters alone decide.
        const int c = int(uint32_t(Z) * ((v.depth + brightness(cap.image[0], i)) & 255) >> 8);
        const int t = int(uint32_t(Z) * std::min<uint32_t>(255, v.spread + brightness(cap.image[1], i)) >> 8);
        switch (v.mode) {
            case 5: case 128: light_around(out, i, plane, Z, p, c, t, c - t, c + t); break;
            case 6: case 129:
                for (int m = 0; m < std::min(c, Z); ++m) out[size_t(m) * plane + i] = p;
                light_around(out, i, plane, Z, p, c, t, c, c + t);
                break;
            default:
                for (int m = c + 1; m < Z; ++m) out[size_t(m) * plane + i] = p;
                light_around(out, i, plane, Z, p, c, t, c - t, c);
                break;
        }
    }
}

void depth_scroll(const VolumeParams& v, const uint32_t* layer, uint32_t plane, uint32_t Z, VolumeState& s,
                  uint32_t tick, uint32_t* out) {
    // The low seven bits give the ticks per step, the top bit the direction: depth 0x83 moves
    // every 4 ticks and feeds the new image in at layer 0.
    const uint32_t every = (v.depth & 127u) + 1;
    if (tick % every == 0) {
        uint32_t* d = s.last.data();
        if (v.depth & 0x80) {
            std::memmove(d + plane, d, size_t(Z - 1) * plane * 4);
            std::memcpy(d, layer, size_t(plane) * 4);
        } else {
            std::memmove(d, d + plane, size_t(Z - 1) * plane * 4);
            std::memcpy(d + size_t(Z - 1) * plane, layer, size_t(plane) * 4);
        }
    }
    // Copied on ticks without a step too, because the caller has cleared out.
    std::memcpy(out, s.last.data(), size_t(plane) * Z * 4);
}

uint32_t pack(uint32_t hue, uint32_t saturation, uint32_t value) {
    return ((hue & 0xffff) >> 1) << 16 | (saturation & 0xff) << 8 | (value & 0xff);
}

uint32_t packed_hue(uint32_t c) { return ((c >> 16) & 0x7fff) << 1; }

void fade_voxels(const VolumeParams& v, VolumeState& s, uint32_t* out) {
    const uint32_t d = v.fixed_decay ? v.fixed_decay : v.decay;
    if (d == 0) {
        std::fill(s.voxels.begin(), s.voxels.end(), 0u);
        return;
    }
    // With d = 3 a value of 255 falls by 64 a tick: 191, 127, 63, 0.
    const uint32_t drop = 256 / (d + 1);
    for (size_t i = 0; i < s.voxels.size(); ++i) {
        const uint32_t c = s.voxels[i];
        const uint32_t value = c & 0xff;
        const uint32_t left = value > drop ? value - drop : 0;
        const uint32_t hue = std::min<uint32_t>(packed_hue(c), 65531);
        s.voxels[i] = pack(hue, (c >> 8) & 0xff, left);
        // Intensity is applied to the output only; stored in the voxel it would multiply in again
        // each tick.
        out[i] = packed_colour_pixel(pack(hue, (c >> 8) & 0xff, left * v.intensity / 255));
    }
}

void spawn(const VolumeParams& v, uint32_t W, uint32_t H, uint32_t Z, VolumeState& s) {
    // depth holds three fields: the axis type in bits 6-7, the side of entry in bit 5 and the
    // speed in bits 2-4. Depth 0x2c gives type 0 from layer 0 at 3 + 4 = 7 units a tick, about
    // nine ticks per cell.
    const uint32_t type = v.depth >> 6;
    const bool near = v.depth & 0x20;
    const int8_t speed = int8_t((((v.depth >> 2) & 7) + 4) * (near ? 1 : -1));
    const uint32_t per_cell = type == 2 ? 4 : 2;
    const uint32_t a = type == 1 ? W : type == 2 ? H : W;   // the plane's two sides
    const uint32_t b = type == 0 ? H : Z;
    const uint32_t cells = type == 3 ? W * H * Z : a * b;
    const uint32_t length = type == 0 ? Z : type == 1 ? H : W;   // along the particle's axis
    const size_t count = s.particles.size();
    for (uint32_t cell = 0; cell < cells; ++cell) {
        for (uint32_t j = 0; j < per_cell; ++j) {
            const size_t k = size_t(cell) * per_cell + j;
            if (k >= count) return;
            VolumeParticle& p = s.particles[k];
            if (p.life != 0) continue;
            const uint32_t r1 = next_random();
            if ((r1 & 255) > v.density) continue;
            const uint32_t r2 = next_random(), r3 = next_random();
            int32_t hue = v.hue;
            // A spread of 10 shifts the hue by -5 to 5 steps of 256; pack wraps a negative result
            // round.
            if (v.spread) hue += (int32_t(next_random() % (v.spread + 1u)) - v.spread / 2) * 256;
            p = VolumeParticle{};
            p.colour = pack(uint32_t(hue), v.saturation, uint32_t(v.brightness) * v.intensity / 255);
            const int16_t start = int16_t(near ? 0 : 64 * int32_t(length) - 1);
            p.life = 255;
            switch (type) {
                case 0: p.x = int16_t(64 * (cell % W)), p.y = int16_t(64 * (cell / W)), p.z = start, p.dz = speed; break;
                case 1: p.x = int16_t(64 * (cell % W)), p.z = int16_t(64 * (cell / W)), p.y = start, p.dy = speed; break;
                case 2: p.y = int16_t(64 * (cell % H)), p.z = int16_t(64 * (cell / H)), p.x = start, p.dx = speed; break;
                default:
                    p.x = int16_t(r1 % (64 * W)), p.y = int16_t(r2 % (64 * H)), p.z = int16_t(r3 % (64 * Z));
                    if (!near) {
                        // Life 0 leaves the slot free again; 1 to 7 is the number of ticks the
                        // sparkle is drawn.
                        p.life = uint8_t(r2 % 8);   // a sparkle: stays where it is
                    } else if (k % 3 == 0) {
                        p.dx = speed;
                    } else if (k % 3 == 1) {
                        p.dy = speed;
                    } else {
                        p.dz = speed;
                    }
                    break;
            }
        }
    }
}

void draw_and_move(uint32_t W, uint32_t H, uint32_t Z, VolumeState& s, uint32_t* out) {
    for (VolumeParticle& p : s.particles) {
        if (p.life == 0) continue;
        const bool inside = p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < int32_t(64 * W) && p.y < int32_t(64 * H) &&
                            p.z < int32_t(64 * Z);
        if (inside) {
            const size_t i = (size_t(p.z / 64) * H + size_t(p.y / 64)) * W + size_t(p.x / 64);
            s.voxels[i] = p.colour;
            out[i] = packed_colour_pixel(p.colour);
        } else if (!(p.flags & particle_survives)) {
            // The decrement below turns this into 0, which frees the slot in the same tick.
            p.life = 1;
        }
        p.x = int16_t(p.x + p.dx), p.y = int16_t(p.y + p.dy), p.z = int16_t(p.z + p.dz);
        // Clamped because dz has only eight bits: a long fall would otherwise wrap to an upward
        // speed.
        if (p.flags & particle_gravity) p.dz = int8_t(std::max(-128, p.dz - 6));
        if (p.life != 255) --p.life;
    }
}

// The hue (six sectors of 10922), saturation and value of a layer pixel, packed.
uint32_t pixel_packed(uint32_t px) {
    const int r = int((px >> 16) & 0xff), g = int((px >> 8) & 0xff), b = int(px & 0xff);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx == mn) return pack(0, 0, uint32_t(mx));
    const int span = mx - mn;
    int hue;
    if (r == mx) hue = 10922 * (g - b) / span;
    else if (g == mx) hue = 21844 + 10922 * (b - r) / span;
    else hue = 43688 + 10922 * (r - g) / span;
    // Six sectors make a circle of 65532, not 65536, so 4 more is taken off before wrapping.
    // Magenta (255, 0, 255) gives -10922, then 54610, which is 5 * 10922.
    if (hue < 0) hue = (hue - 4) & 0xffff;
    return pack(uint32_t(hue), uint32_t(255 * span / mx), uint32_t(mx));
}

void fountain(const uint32_t* layer, uint32_t W, uint32_t H, const VolumeCaptures& cap, VolumeState& s) {
    const uint32_t plane = W * H;
    for (uint32_t k = 0; k < plane && k < s.particles.size(); ++k) {
        VolumeParticle& p = s.particles[k];
        p.flags = particle_gravity | particle_survives;
        // A particle still in flight is left alone; one back at the bottom, or moving sideways
        // from the other particle mode, is launched afresh.
        if (p.z >= 1 && p.life == 255 && p.dx == 0 && p.dy == 0) continue;
        const uint32_t now = cap.image[0] ? cap.image[0][k] & 0xff : 0, before = s.previous_capture[k] & 0xff;
        p.x = int16_t(64 * (k % W)), p.y = int16_t(64 * (k / W)), p.z = 0;
        p.dx = p.dy = 0;
        // Only a rise in the capture's low byte throws the particle up: 40 to 200 gives 80, and
        // against gravity it climbs 574 units, about nine layers. Without a rise it just lights
        // layer 0 for the tick.
        p.dz = int8_t(std::min<uint32_t>(now > before ? (now - before) / 2 : 0, 127));
        p.life = 255;
        p.colour = pixel_packed(layer[k]);
    }
    if (cap.image[0]) std::memcpy(s.previous_capture.data(), cap.image[0], size_t(plane) * 4);
}

void surface(const VolumeParams& v, const uint32_t* layer, uint32_t plane, int Z, uint32_t* out) {
    // depth / 8 picks the channels that give the position and, from 13 to 18, the thickness as
    // well. Depths above 151 reach the default case and are then centred on layer 0.
    const uint32_t k = v.depth >> 3;
    const uint32_t thick_default = v.decay ? v.decay : 128;
    for (uint32_t i = 0; i < plane; ++i) {
        const uint32_t p = layer[i];
        const uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        uint32_t depth, thick = thick_default;
        switch (k) {
            case 0: depth = (r + g + b) / 3; break;
            case 1: case 7: depth = r; break;
            case 2: case 8: depth = g; break;
            case 3: case 9: depth = b; break;
            case 5: case 11: depth = (g + b) / 2; break;
            case 6: case 12: depth = (r + g) / 2; break;
            case 13: depth = r, thick = b; break;
            case 14: depth = g, thick = r; break;
            case 15: depth = b, thick = g; break;
            case 16: depth = (r + b) / 2, thick = g; break;
            case 17: depth = (g + b) / 2, thick = r; break;
            case 18: depth = (r + g) / 2, thick = b; break;
            default: depth = (r + b) / 2; break;
        }
        if (v.depth > 151) depth = 0;
        const int c = int(depth * uint32_t(Z) / 256), t = int(uint32_t(Z) * thick >> 8);
        light_around(out, i, plane, Z, p, c, t, c - t, c + t);
    }
}

void size_state(VolumeState& s, uint32_t W, uint32_t H, uint32_t Z) {
    // State is kept as long as the size stays the same, even when the mode changes, so trails and
    // particles carry over between the particle modes.
    if (s.width == W && s.height == H && s.layers == Z) return;
    s.width = W, s.height = H, s.layers = Z;
    s.last.assign(size_t(W) * H * Z, 0);
    s.voxels.assign(size_t(W) * H * Z, 0);
    s.previous_capture.assign(size_t(W) * H, 0);
    // Zeroed particles have life 0 and so are free. Z - 1 relies on the caller having turned away
    // volumes of fewer than two layers.
    s.particles.assign(size_t(W) * H * (Z - 1) / 4, VolumeParticle{});
}

}  // namespace

uint32_t packed_colour_pixel(uint32_t packed) {
    // Capping the hue at 65531 keeps n within 0 to 5 and f below 10922. Hue 5460 at full
    // saturation and value gives n = 0, rising = 127 and low = 0: the orange (255, 127, 0).
    const uint32_t h = std::min<uint32_t>(packed_hue(packed), 65531), s = (packed >> 8) & 0xff, v = packed & 0xff;
    constexpr uint32_t full = 2785110;   // 255 x 10922
    const uint32_t n = std::min<uint32_t>(h / 10922, 5), f = h - 10922 * n;
    const uint32_t low = (255 - s) * v / 256;
    const uint32_t rising = uint32_t(uint64_t(v) * (full - (10922 - f) * s) / full);
    const uint32_t falling = uint32_t(uint64_t(v) * (full - f * s) / full);
    uint32_t r, g, b;
    switch (n) {
        case 0: r = v, g = rising, b = low; break;
        case 1: r = falling, g = v, b = low; break;
        case 2: r = low, g = v, b = rising; break;
        case 3: r = low, g = falling, b = v; break;
        case 4: r = rising, g = low, b = v; break;
        default: r = v, g = low, b = falling; break;
    }
    return r << 16 | g << 8 | b;
}

void run_volume_effect(const VolumeParams& v, const uint32_t* layer, uint32_t W, uint32_t H, uint32_t Z,
                       const VolumeCaptures& captures, VolumeState& state, uint32_t tick, uint32_t* out) {
    const uint32_t plane = W * H;
    std::fill(out, out + size_t(plane) * Z, 0u);
    if (Z < 2 || plane == 0) return;
    size_state(state, W, H, Z);
    switch (v.mode) {
        case 5: case 6: case 7: case 128: case 129: case 130: slabs(v, layer, plane, int(Z), captures, out); break;
        case 10: depth_scroll(v, layer, plane, Z, state, tick, out); break;
        case 24:
            fade_voxels(v, state, out);
            spawn(v, W, H, Z, state);
            draw_and_move(W, H, Z, state, out);
            break;
        case 25: case 131:
            fade_voxels(v, state, out);
            fountain(layer, W, H, captures, state);
            draw_and_move(W, H, Z, state, out);
            break;
        case 30: surface(v, layer, plane, int(Z), out); break;
        default: break;
    }
}

void seed_volume_random(uint32_t seed) { random_state = seed; }

}  // namespace engine
