#pragma once
// The records the pixel-map renderer works on: images, the engine's view of a grid, and a picture
// handed over by the media preparation beside the engine.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// rows x columns 32-bit pixels, row by row. Pictures and instance images hold red in bits 0-7,
// the layer image red in bits 16-23.
struct PixelMapImage {
    uint16_t rows = 0, columns = 0;
    uint32_t* pixels = nullptr;
};

// One grid cell as the show keeps it: head (or group) number, colour-mix channels, intensity
// channel and flags. The console wiring hands the show's cells over without copying them, so this
// layout matches the show's cell record (checked where the view is filled).
struct PixelGridCell {
    uint32_t head;
    uint32_t colour[3];
    uint32_t intensity;
    uint16_t flags;
    uint16_t rotation;
};
constexpr uint16_t pixel_cell_rgb_head = 0x2;     // the head mixes red, green, blue (not CMY)
constexpr uint16_t pixel_cell_no_intensity = 0x8;
constexpr uint16_t pixel_cell_group = 0x80;
constexpr uint32_t pixel_grid_of_groups = 0x1;

// A grid while its read lock is held.
struct PixelGridView {
    uint16_t number = 0;
    uint16_t width = 0, height = 0;
    uint16_t layers = 1;
    uint16_t element_width = 0, element_height = 0;
    uint32_t flags = 0;
    const PixelGridCell* cells = nullptr;   // width x height, row by row
};

// A decoded picture, GIF or movie: frames of width x height pixels (red in bits 0-7), with the
// time each frame is shown (GIFs; movies use their frame rate).
struct PixelPicture {
    uint32_t index = 0;
    uint16_t width = 0, height = 0;
    uint32_t frame_count = 0;
    std::vector<uint32_t> pixels;          // frames_in_memory() x width x height
    std::vector<uint16_t> frame_ms;        // per frame; empty for stills
    // A movie longer than its memory holds buffered_frames frames in two halves: the first half
    // from movie frame first_half_frame, the second from second_half_frame. 0: every frame.
    uint32_t buffered_frames = 0;
    uint32_t first_half_frame = 0, second_half_frame = 0;
    uint32_t frames_in_memory() const { return buffered_frames ? buffered_frames : frame_count; }
    const uint32_t* frame(uint32_t f) const { return pixels.data() + size_t(f) * width * height; }
};

// Largest side and largest total of a prepared picture: a show or file asking for more gets no
// buffer sized from it.
constexpr uint32_t pixel_picture_max_side = 2048;
constexpr uint64_t pixel_picture_max_pixels = 32u * 1024 * 1024;   // all frames together

}  // namespace engine
