#pragma once
// The generated pixel-map effects that are small games: snakes (8), bat and ball (9) and falling
// blocks (10). Each keeps its own state in the instance's effect_state and draws into image A.
#include <cstdint>

#include "core/engine/pixel_map_types.h"

namespace engine {

struct EffectCall;
struct PixelMapWork;

// Image A already sized to the tile; mode is the effect generator's step mode. Return image A.
const PixelMapImage* render_snakes(PixelMapWork& w, const EffectCall& call, uint16_t mode);
const PixelMapImage* render_bat_and_ball(PixelMapWork& w, const EffectCall& call);
const PixelMapImage* render_falling_blocks(PixelMapWork& w, const EffectCall& call);

// Falling-block pieces 0-6 in rotations 0-3, a 4 x 4 mask whose cell (i, j) lies on pixel
// (x + i - 1, y + j) of a W x H image.
void draw_block_piece(PixelMapImage& image, int x, int y, int piece, int rotation, uint32_t colour, int W, int H);
bool block_piece_fits(const PixelMapImage& image, int x, int y, int piece, int rotation, int W, int H);
bool block_piece_can_drop(const PixelMapImage& image, int x, int y, int piece, int rotation, int W, int H);
// Removes every full row, the rows above moving down; true when one was removed.
bool clear_full_rows(PixelMapImage& image, int W, int H);

}  // namespace engine
