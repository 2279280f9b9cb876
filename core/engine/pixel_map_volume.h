#pragma once
// Volume effects: a grid of two or more layers (grid g + l is layer l) is a volume. A head-driven
// pixel map with a volume mode turns its flat layer image, and the images other instances of the
// pass captured, into a volume image of width x height x layers pixels: depth slabs, scrolling
// through the depth, particles, an image fountain and a brightness surface. Engine thread only.
#include <cstdint>
#include <vector>

#include "core/engine/pixel_map_types.h"

namespace engine {

struct VolumeParams {
    uint8_t intensity = 0;   // coarse byte of the 16-bit intensity
    uint8_t depth = 0, decay = 0, density = 0, spread = 0, fixed_decay = 0;
    uint16_t hue = 0;
    uint8_t saturation = 0, brightness = 0, mode = 0;
};

// Particle: 64 units per cell; life 255 lives until it leaves, 1-254 counts down, 0 is free.
struct VolumeParticle {
    int16_t x, y, z;
    int8_t dx, dy, dz;
    uint8_t life, flags;   // flags: 0x1 gravity, 0x2 survives leaving the volume
    uint32_t colour;       // hue / 2 in bits 16-30, saturation 8-15, value 0-7
};
constexpr uint8_t particle_gravity = 0x1, particle_survives = 0x2;

// A head slot's volume state, sized to its grid when the grid's size changes.
struct VolumeState {
    uint32_t width = 0, height = 0, layers = 0;
    std::vector<uint32_t> last;           // the scrolled volume
    std::vector<uint32_t> voxels;         // packed colours of the particle modes
    std::vector<uint32_t> previous_capture;
    std::vector<VolumeParticle> particles;
};

// The flat images instances capture in one pass (layer format), and whose grid each holds.
struct VolumeCaptures {
    const uint32_t* image[2] = {nullptr, nullptr};
    uint16_t grid[2] = {0, 0};
};

// Capture modes: the instance fills a capture image instead of writing channels.
inline bool volume_captures(uint8_t mode) { return mode == 1 || mode == 2 || mode == 250 || mode == 251; }
// 0 for capture image 1, 1 for image 2, -1 when the mode captures nothing.
inline int volume_capture_slot(uint8_t mode) {
    return (mode == 1 || mode == 250) ? 0 : (mode == 2 || mode == 251) ? 1 : -1;
}

// Packed hue, saturation and value to a pixel of the layer format (red in bits 16-23).
uint32_t packed_colour_pixel(uint32_t packed);
// The volume of `layer` (width x height, layer format) into `out` (width x height x layers).
void run_volume_effect(const VolumeParams& v, const uint32_t* layer, uint32_t width, uint32_t height,
                       uint32_t layers, const VolumeCaptures& captures, VolumeState& state, uint32_t tick,
                       uint32_t* out);
// The random numbers of the particle modes start again from their seed (tests).
void seed_volume_random(uint32_t seed);

}  // namespace engine
