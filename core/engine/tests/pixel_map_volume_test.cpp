// Volume grids: the volume effects on their own, and a pixel-map head writing every layer of a
// two-layer grid, fed by what another head captured in the same pass.
#include <algorithm>
#include <vector>

#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/pixel_map_volume.h"
#include "core/engine/tests/pixel_map_fixture.h"

namespace engine_test {
namespace {

constexpr uint32_t red_px = 0xff0000, white_px = 0xffffff;

struct VolumeRun {
    uint32_t W, H, Z;
    std::vector<uint32_t> layer, out;
    VolumeState state;
    VolumeCaptures captures;
    VolumeRun(uint32_t w, uint32_t h, uint32_t z, uint32_t fill) : W(w), H(h), Z(z), layer(w * h, fill), out(w * h * z) {}
    void run(const VolumeParams& v, uint32_t tick = 0) {
        run_volume_effect(v, layer.data(), W, H, Z, captures, state, tick, out.data());
    }
    uint32_t at(uint32_t cell, uint32_t z) const { return out[z * W * H + cell]; }
    // The pixel of cell 0 on every layer.
    std::vector<uint32_t> column() const {
        std::vector<uint32_t> c;
        for (uint32_t z = 0; z < Z; ++z) c.push_back(at(0, z));
        return c;
    }
};

VolumeParams params(uint8_t mode, uint8_t depth, uint8_t spread = 0, uint8_t decay = 0) {
    VolumeParams v;
    v.mode = mode, v.depth = depth, v.spread = spread, v.decay = decay, v.intensity = 255;
    return v;
}

TEST(VolumeEffects, SlabsAndSurfacesLightTheLayersAroundTheirDepth) {
    struct Case {
        VolumeParams v;
        uint32_t pixel;
        std::vector<uint32_t> layers;   // cell 0 from layer 0 up
    } cases[] = {
        {params(5, 0), white_px, {white_px, 0, 0, 0}},                   // no depth: layer 0 only
        {params(5, 128), white_px, {0, 0, white_px, 0}},                 // 4 x 128 >> 8 = layer 2
        {params(5, 128, 64), white_px, {0, 0x7f7f7f, white_px, 0x7f7f7f}},   // half-thickness 1 fades by half
        {params(6, 128), white_px, {white_px, white_px, white_px, 0}},   // everything below is full
        {params(7, 128), white_px, {0, 0, white_px, white_px}},          // everything above is full
        {params(130, 0), white_px, {white_px, white_px, white_px, white_px}},
        // Surface by the red byte, thickness 128: depth 3, half-thickness 2.
        {params(30, 8), red_px, {0, 0x550000, 0xaa0000, red_px}},
        {params(30, 200), red_px, {red_px, 0xaa0000, 0x550000, 0}},     // above 151: depth 0
        {params(99, 0), white_px, {0, 0, 0, 0}},                         // other modes stay dark
    };
    for (const Case& k : cases) {
        VolumeRun r(3, 2, 4, k.pixel);
        r.run(k.v);
        EXPECT_EQ(r.column(), k.layers) << "mode " << int(k.v.mode) << " depth " << int(k.v.depth);
        EXPECT_EQ(r.at(5, 3), k.layers[3]) << "every cell alike, mode " << int(k.v.mode);
    }
}

TEST(VolumeEffects, CapturedImagesMoveTheSlabAndWidenIt) {
    VolumeRun r(2, 1, 4, white_px);
    std::vector<uint32_t> bright(2, 0x808080);   // brightness 128
    r.captures.image[0] = bright.data();
    r.run(params(5, 0));
    EXPECT_EQ(r.column(), (std::vector<uint32_t>{0, 0, white_px, 0}));
    r.captures.image[0] = nullptr;
    r.captures.image[1] = bright.data();   // half-thickness 4 x 128 >> 8 = 2
    r.run(params(5, 0));
    EXPECT_EQ(r.column(), (std::vector<uint32_t>{white_px, 0xaaaaaa, 0x555555, 0}));
}

TEST(VolumeEffects, DepthScrollMovesOneLayerAtItsRate) {
    // Depth 0: every tick toward lower layers, the picture entering at the top.
    VolumeRun down(1, 1, 3, 0);
    const uint32_t frames[] = {0x000001, 0x000002, 0x000003};
    for (uint32_t t = 0; t < 3; ++t) {
        down.layer[0] = frames[t];
        down.run(params(10, 0), t);
    }
    EXPECT_EQ(down.column(), (std::vector<uint32_t>{1, 2, 3}));
    // Depth 129: every second tick toward higher layers, entering at layer 0.
    VolumeRun up(1, 1, 3, 0);
    for (uint32_t t = 0; t < 4; ++t) {
        up.layer[0] = frames[std::min<uint32_t>(t, 2)];
        up.run(params(10, 129), t);
    }
    EXPECT_EQ(up.column(), (std::vector<uint32_t>{3, 1, 0}));
}

TEST(VolumeEffects, ParticlesSpawnByDensityAndLeaveNoTrailsWithoutDecay) {
    // Type 0 from the near end: with density 255 every free record spawns on the first tick.
    VolumeRun r(4, 4, 5, 0);
    VolumeParams v = params(24, 0x20);
    v.density = 255, v.saturation = 0, v.brightness = 255;
    seed_volume_random(7);
    r.run(v);
    const auto live = [&] {
        return std::count_if(r.state.particles.begin(), r.state.particles.end(),
                             [](const VolumeParticle& p) { return p.life != 0; });
    };
    ASSERT_EQ(size_t(live()), r.state.particles.size());
    ASSERT_EQ(r.state.particles.size(), 4u * 4 * 4 / 4);
    // No decay: only voxels where a particle is are lit, in the particles' grey (saturation 0,
    // value 255; the hexcone's integer minimum gives blue 254).
    for (int t = 1; t < 6; ++t) {
        r.run(v, uint32_t(t));
        const auto lit = std::count_if(r.out.begin(), r.out.end(), [](uint32_t p) { return p != 0; });
        EXPECT_LE(lit, live()) << "tick " << t;
        EXPECT_GT(lit, 0) << "tick " << t;
        for (uint32_t p : r.out) EXPECT_TRUE(p == 0 || p == 0xfffffe) << std::hex << p;
    }
    // Density 0 spawns in about one record in 256.
    VolumeRun sparse(16, 16, 5, 0);
    v.density = 0;
    sparse.run(v);
    const auto spawned = std::count_if(sparse.state.particles.begin(), sparse.state.particles.end(),
                                       [](const VolumeParticle& p) { return p.life != 0; });
    EXPECT_LT(spawned, 8);
}

TEST(VolumeEffects, TheFountainLaunchesEachCellsColourByHowMuchItsCaptureBrightened) {
    VolumeRun r(4, 1, 5, red_px);
    std::vector<uint32_t> capture = {200, 0, 0, 0};   // blue bytes: cell 0 brightened by 200
    r.captures.image[0] = capture.data();
    VolumeParams v = params(25, 0);
    v.fixed_decay = 255;   // trails fade by one a step
    r.run(v);
    EXPECT_EQ(r.state.particles[0].dz, 100 - 6) << "launched at 200 / 2, then gravity";
    EXPECT_EQ(r.state.particles[1].dz, -6);
    r.run(v);
    // Cell 0's particle has risen to layer 1 (z 100); cell 1's stays on the floor.
    EXPECT_EQ(r.at(0, 1), red_px);
    EXPECT_EQ(r.at(1, 1), 0u);
    EXPECT_EQ(r.at(1, 0), red_px);
}

TEST(VolumeEffects, PackedColoursFollowTheHexcone) {
    struct Case {
        uint32_t hue, saturation, value, pixel;
    } cases[] = {
        {0, 255, 255, 0xff0000}, {21844, 255, 255, 0x00ff00}, {43688, 255, 255, 0x0000ff},
        {10922, 255, 255, 0xffff00}, {0, 0, 200, 0xc8c8c7}, {65535, 255, 255, 0xff0000},
    };
    for (const Case& k : cases)
        EXPECT_EQ(packed_colour_pixel((k.hue >> 1) << 16 | k.saturation << 8 | k.value), k.pixel) << "hue " << k.hue;
}

// Two layers: grid 7 (channels 1 ..) and grid 8 (its cells on the channels after grid 7's).
class VolumeGridTest : public PixelMapTest {
protected:
    static constexpr uint32_t capturing_head = 300;   // renders before the head at 400
    void SetUp() override {
        PixelMapTest::SetUp();
        volume_test = this;
        engine_hooks().open_pixel_grid = [](uint16_t number, PixelGridView* out) {
            if (number == grid_number) *out = volume_test->grid;
            else if (number == grid_number + 1) *out = volume_test->upper;
            else return false;
            return true;
        };
    }
    void make_volume(uint16_t width, uint16_t height) {
        make_grid(width, height);
        grid.layers = 2;
        const uint32_t n = uint32_t(width) * height;
        upper_cells = cells;
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t k = 0; k < 3; ++k) upper_cells[i].colour[k] = 1 + 3 * (n + i) + k;
            upper_cells[i].head = n + i + 1;
            patch_head_attributes(1 + 3 * (n + i), {16, 17, 18});
        }
        upper = grid;
        upper.number = grid_number + 1;
        upper.cells = upper_cells.data();
    }
    uint8_t upper_red(uint32_t cell) const { return out(1 + 3 * (grid.width * grid.height + cell)); }

    std::vector<PixelGridCell> upper_cells;
    PixelGridView upper;
    static VolumeGridTest* volume_test;
};
VolumeGridTest* VolumeGridTest::volume_test = nullptr;

TEST_F(VolumeGridTest, AVolumeHeadWritesEveryLayerAndACapturingHeadWritesNone) {
    make_volume(4, 2);
    patch_pixel_head();
    play_shape(255);
    set_param(56, 5);     // slabs
    set_param(40, 255);   // depth: 2 x 255 >> 8 = layer 1
    steps(2);
    for (uint32_t c = 0; c < 8; ++c) {
        EXPECT_EQ(red(c), 0) << "layer 0 cell " << c;
        EXPECT_EQ(upper_red(c), 253) << "layer 1 cell " << c;
    }

    // Depth 0 with a second head capturing the same white picture before it: the capture's
    // brightness moves the slab up to layer 1 again, and the capturing head writes nothing itself.
    set_param(40, 0);
    patch_pixel_head(ch_pixmap_b, capturing_head);
    for (uint32_t k : {1u, 2u, 3u}) set_param(k, 128, capturing_head);
    for (uint32_t k : {4u, 6u, 8u, 10u}) set_param(k, 128, capturing_head);
    set_param(0, 255, capturing_head);
    set_param(18, 255, capturing_head);
    set_param(29, grid_number, capturing_head);
    set_param(56, 1, capturing_head);   // capture image 1
    steps(2);
    for (uint32_t c = 0; c < 8; ++c) {
        EXPECT_EQ(red(c), 0) << "layer 0 cell " << c;
        EXPECT_EQ(upper_red(c), 253) << "layer 1 cell " << c;
    }
    // Without the capture the slab sits on layer 0.
    set_param(56, 0, capturing_head);
    set_param(0, 0, capturing_head);
    steps(2);
    for (uint32_t c = 0; c < 8; ++c) {
        EXPECT_EQ(red(c), 253) << "layer 0 cell " << c;
        EXPECT_EQ(upper_red(c), 0) << "layer 1 cell " << c;
    }
}

// Without a volume mode the flat picture reaches every layer of the grid alike.
TEST_F(VolumeGridTest, AFlatHeadLightsEveryLayerAlike) {
    make_volume(4, 2);
    patch_pixel_head();
    play_shape(255);
    steps(2);
    for (uint32_t c = 0; c < 8; ++c) {
        EXPECT_GT(red(c), 0) << "layer 0 cell " << c;
        EXPECT_EQ(upper_red(c), red(c)) << "layer 1 cell " << c;
    }
}

// A layer grid of another size keeps the base grid's cell numbering: its cell i gets pixel i
// of the picture, for each cell both grids have.
TEST_F(VolumeGridTest, ALayerGridOfAnotherSizeWritesEachCellItHas) {
    struct Case {
        uint16_t width, height;
        uint32_t written;
    } cases[] = {{2, 2, 4}, {8, 1, 8}, {1, 3, 3}};
    make_volume(4, 2);
    patch_pixel_head();
    play_shape(255);
    for (const Case& k : cases) {
        upper.width = k.width;
        upper.height = k.height;
        steps(2);
        for (uint32_t c = 0; c < 8; ++c) {
            ASSERT_GT(red(c), 0) << "layer 0 cell " << c;
            EXPECT_EQ(upper_red(c), c < k.written ? red(c) : 0) << k.width << "x" << k.height << " layer cell " << c;
        }
    }
}

// A group cell of a volume grid takes the flat picture, once: its group has no layers, so the
// layer grid's cell under it is left alone.
TEST_F(VolumeGridTest, AGroupCellTakesTheFlatPictureAndHasNoLayers) {
    make_volume(4, 2);
    patch_head_attributes(100, {0});   // a dimmer alone
    const uint32_t members[] = {100};
    ASSERT_EQ(engine_post_group_copy(9, members, 1), 1);
    EngineCommand c;
    take_engine_command(c);
    apply(c);
    cells[0] = PixelGridCell{9, {0, 0, 0}, 0, uint16_t(pixel_cell_group), 0};
    patch_pixel_head();
    play_shape(255);
    set_param(56, 5);     // slabs
    set_param(40, 255);   // depth: layer 1 only
    steps(2);
    EXPECT_EQ(red(1), 0) << "layer 0 of the volume is dark";
    EXPECT_EQ(upper_red(1), 253);
    EXPECT_EQ(out(100), 253) << "the group's head takes the flat picture";
    EXPECT_EQ(upper_red(0), 0) << "the layer cell under the group";
}

TEST_F(VolumeGridTest, AVolumeLargerThanTheUniversesRendersNothing) {
    make_volume(4, 2);
    grid.layers = 60000;   // far more cells than the universes' pixels
    patch_pixel_head();
    play_shape(255);
    set_param(56, 5);
    steps(2);
    for (uint32_t c = 0; c < 8; ++c) EXPECT_EQ(red(c), 0) << "cell " << c;
}

}  // namespace
}  // namespace engine_test
