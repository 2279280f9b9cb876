#pragma once
// An engine with one grid of RGB heads and one pixel-map head that plays on it. The grid reaches
// the renderer through the test's own grid hook.
#include <initializer_list>
#include <vector>

#include "core/engine/pixel_map_types.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {

class PixelMapTest : public EngineTest {
protected:
    static constexpr uint32_t control = 400;   // first channel of the pixel-map head
    static constexpr uint16_t grid_number = 7;

    void SetUp() override;
    void TearDown() override;

    // A width x height grid; cell i is head i + 1 with red, green, blue on 1 + 3i, 2 + 3i, 3 + 3i.
    void make_grid(uint16_t width, uint16_t height);
    // The pixel-map head's 57 channels, `flags` on its first.
    void patch_pixel_head(uint32_t flags = ch_pixmap_b, uint32_t first = control);
    // A head from `first` with one channel of each attribute, offsets from 0.
    void patch_head_attributes(uint32_t first, std::initializer_list<uint16_t> attributes);
    // Sets the head channel at offset to an 8-bit value (its level after the next step).
    void set_param(uint32_t offset, uint8_t value, uint32_t first = control);
    // The usual playing head: grid, intensity, tints, zoom and position centred, shape bank 0.
    void play_shape(uint8_t shape, uint8_t intensity = 255, uint8_t tint = 128);
    void steps(int n);
    // Hands picture `index` over as the decoding beside the engine does: `frames` frames of
    // width x height pixels (red in bits 0-7), each shown frame_ms.
    static void hand_over(uint32_t index, uint16_t width, uint16_t height, std::vector<uint32_t> pixels,
                          uint32_t frames = 1, uint16_t frame_ms = 40);
    uint8_t red(uint32_t cell) const { return out(1 + 3 * cell); }
    uint8_t green(uint32_t cell) const { return out(2 + 3 * cell); }
    uint8_t blue(uint32_t cell) const { return out(3 + 3 * cell); }

public:
    std::vector<engine::PixelGridCell> cells;
    engine::PixelGridView grid;
};

}  // namespace engine_test
