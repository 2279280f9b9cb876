#pragma once
// Generated pixel-map effects drawn over an instance's source image, and their shared step timing.
#include <cstdint>

#include "core/engine/pixel_map_types.h"

namespace engine {

struct PixelMapWork;

struct EffectCall {
    const PixelMapImage* source;   // may be null
    uint16_t effect, p1, p2, p3, mode;
    uint16_t width, height;        // the tile
    uint16_t *red, *green, *blue;  // the renderer's tint words, already times the level (feeds set them)
    uint16_t level;
};
// Draws effect call.effect into the instance's image A; the image to sample from then on, or null
// for an effect that is not drawn (0, 11-15, 19, above 37, or not built here).
const PixelMapImage* render_generated_effect(PixelMapWork& w, const EffectCall& call);
// True when the effect draws a new frame now; may point out at image B or the crossfade image.
bool advance_effect_step(const PixelMapImage*& out, PixelMapWork& w, uint16_t effect, uint16_t speed, uint16_t mode,
                         uint32_t count);
// Steps the instance's frame counter through a bitmap movie at speed (128 one frame a tick, 0
// frozen); the pixels to show (frame_pixels, or a crossfade into the last frame shown at slow
// speeds), null when frozen.
const uint32_t* advance_frame_counter(const PixelMapImage& frame, const uint32_t* frame_pixels, PixelMapWork& w,
                                      uint16_t speed);
void crossfade_images(PixelMapImage& destination, const uint32_t* new_pixels, const uint32_t* old_pixels,
                      uint32_t numerator, uint32_t denominator);
uint32_t hue_colour(uint32_t period, uint32_t position, uint32_t offset);
bool scale_image_nearest(const PixelMapImage& source, PixelMapImage& destination);
void prepare_rotation_tables(PixelMapWork& w);

}  // namespace engine
