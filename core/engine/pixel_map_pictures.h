#pragma once
// Pictures, GIFs and movies of the pixel maps: decoded beside the engine and handed over through a
// queue, so a slow or broken file never stretches an engine step. The engine asks for what it
// lacks with event 144; a picture that cannot be had is asked for again only after the retry
// interval.
#include <cstdint>
#include <memory>

#include "core/engine/pixel_map_types.h"

namespace engine {

// Engine steps between two requests for the same missing picture (5 s).
constexpr uint32_t picture_retry_ticks = 167;

// Event 144 modes.
enum : uint16_t { picture_load = 0, picture_free = 1, picture_load_frames = 2, picture_text = 3 };

// Engine thread: the picture at index, null when not here (yet).
const PixelPicture* pixel_picture(uint32_t index);
// Engine thread: posts event 144 (index, media id, mode, first frame, buffer half) unless a load
// of this index was asked for within the retry interval. True when posted.
bool request_pixel_picture(uint32_t index, uint32_t media_id, uint16_t mode = picture_load, uint32_t first_frame = 0,
                           uint16_t half = 0);
// Engine thread: drops a picture (event 144 mode 1 tells the preparation side).
void drop_pixel_picture(uint32_t index);
// Engine thread, start of each pass: installs what the preparation handed over.
void take_prepared_pictures();

// Preparation side, any thread: a decoded picture, or the news that index could not be had.
void hand_over_picture(std::unique_ptr<PixelPicture> picture);
void hand_over_picture_failure(uint32_t index);
// Preparation side: frees pictures the engine replaced or dropped.
void free_retired_pictures();

// Any thread, when another show is loaded: the engine's next pass drops every picture it holds
// and what waits to be installed, so each is asked for again.
void forget_show_pictures();

// Not while the engine runs: forgets every picture and request.
void reset_pixel_pictures();

}  // namespace engine
