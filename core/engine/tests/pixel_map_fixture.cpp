/*
 * Gives a test an engine with one pixel grid and a pixel-map head to play on it. SetUp points the
 * engine's grid hook at open_test_grid, which hands out the live fixture's grid view. A test then
 * calls make_grid and patch_pixel_head, sets levels through play_shape or set_param, and advances
 * the engine with steps.
 */
#include "core/engine/tests/pixel_map_fixture.h"

#include "core/engine/engine_hooks.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_tick.h"
#include "core/engine/pixel_map_pictures.h"
#include "core/engine/pixel_map_render.h"

#include <memory>

namespace engine_test {
namespace {

// The hook receives only a grid number and an output view, so it finds the fixture here. Null
// outside a test, when open_test_grid refuses every number.
PixelMapTest* current = nullptr;

bool open_test_grid(uint16_t number, PixelGridView* out) {
    if (!current || number != current->grid.number || !current->grid.cells) return false;
    *out = current->grid;
    return true;
}

}  // namespace

void PixelMapTest::SetUp() {
    EngineTest::SetUp();
    reset_pixel_map_renderer();
    current = this;
    engine_hooks().open_pixel_grid = &open_test_grid;
    configure_universes(2);
}

void PixelMapTest::TearDown() {
    reset_pixel_map_renderer();
    current = nullptr;
    EngineTest::TearDown();
}

void PixelMapTest::make_grid(uint16_t width, uint16_t height) {
    cells.assign(size_t(width) * height, PixelGridCell{});
    for (uint32_t i = 0; i < cells.size(); ++i) {
        cells[i].head = i + 1;
        // Cell 2, for example, is head 3 with its colours on channels 7, 8 and 9.
        for (uint32_t k = 0; k < 3; ++k) cells[i].colour[k] = 1 + 3 * i + k;
        patch_head_attributes(1 + 3 * i, {16, 17, 18});
        cells[i].flags = 0x1 | pixel_cell_rgb_head;
    }
    grid = PixelGridView{};
    grid.number = grid_number;
    grid.width = width;
    grid.height = height;
    // The view points into the vector, so cells must not be resized without setting this pointer
    // again.
    grid.cells = cells.data();
}

void PixelMapTest::patch_pixel_head(uint32_t flags, uint32_t first) {
    for (uint32_t k = 0; k < 57; ++k) {
        ChannelPatchRecord r{};
        r.channel = first + k;
        r.flags = k == 0 ? flags : 0;
        r.high_limit = 0xffff;
        r.head_offset = uint16_t(k);
        patch_record(r);
    }
}

void PixelMapTest::patch_head_attributes(uint32_t first, std::initializer_list<uint16_t> attributes) {
    uint16_t offset = 0;
    for (uint16_t a : attributes) {
        ChannelPatchRecord r{};
        r.channel = first + offset;
        r.high_limit = 0xffff;
        r.attribute = a;
        r.head_offset = offset++;
        patch_record(r);
    }
}

// A channel with no source gets one from the programmer slot; otherwise only the first source's
// value is replaced, and its increment is not touched here. The level sits above 16 fraction bits:
// 128 becomes 0x800000.
void PixelMapTest::set_param(uint32_t offset, uint8_t value, uint32_t first) {
    EngineChannel& c = es.current[first + offset];
    if (c.source_count() == 0) return hold(first + offset, slot_programmer, uint32_t(value) << 16);
    c.source(0).value = uint32_t(value) << 16;
    activate_channel(c);
}

void PixelMapTest::play_shape(uint8_t shape, uint8_t intensity, uint8_t tint) {
    set_param(0, intensity);
    for (uint32_t k = 1; k <= 3; ++k) set_param(k, tint);
    for (uint32_t k : {4u, 6u, 8u, 10u}) set_param(k, 128);   // centred, one source pixel per cell
    set_param(17, 0);
    set_param(18, shape);
    set_param(29, grid_number);
}

void PixelMapTest::hand_over(uint32_t index, uint16_t width, uint16_t height, std::vector<uint32_t> pixels,
                             uint32_t frames, uint16_t frame_ms) {
    auto pic = std::make_unique<PixelPicture>();
    pic->index = index;
    pic->width = width, pic->height = height, pic->frame_count = frames;
    pic->pixels = std::move(pixels);
    // A single-frame picture leaves frame_ms empty.
    if (frames > 1) pic->frame_ms.assign(frames, frame_ms);
    hand_over_picture(std::move(pic));
}

void PixelMapTest::steps(int n) {
    for (int i = 0; i < n; ++i) run_engine_step();
}

}  // namespace engine_test
