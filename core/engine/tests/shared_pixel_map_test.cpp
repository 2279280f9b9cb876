// Pixel-map passes shared with the walk helpers: every channel gets, step by step, what the
// engine thread rendering alone gives, with instances of every kind (the random effects among
// them) blending over the same channels, and passes that must run in order in between.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "core/engine/engine_hooks.h"
#include "core/engine/engine_walk_team.h"
#include "core/engine/pixel_map_render.h"
#include "core/engine/tests/pixel_map_fixture.h"

namespace engine_test {
namespace {

constexpr uint16_t width = 24, height = 12;
constexpr uint32_t heads = 11;
constexpr uint32_t first_control = 1001;
constexpr uint32_t control_of(uint32_t i) { return first_control + 60 * i; }
// A second grid of 8 x 6 RGB heads on its own channels, after the heads' controls.
constexpr uint16_t second_grid = 9, second_width = 8, second_height = 6;
constexpr uint32_t second_first = 1800;
constexpr uint32_t show_channels = second_first + 3 * second_width * second_height;

std::vector<PixelGridCell> second_cells;
bool (*fixture_open)(uint16_t, PixelGridView*) = nullptr;
int grid_opens = 0;
bool counting_open(uint16_t number, PixelGridView* out) {
    ++grid_opens;
    if (number != second_grid) return fixture_open(number, out);
    *out = PixelGridView{};
    out->number = second_grid;
    out->width = second_width;
    out->height = second_height;
    out->cells = second_cells.data();
    return true;
}

class SharedWalkPixelMaps : public PixelMapTest {
protected:
    void TearDown() override {
        set_walk_helper_count(default_helpers);
        set_pixel_map_share_threshold(default_threshold);
        PixelMapTest::TearDown();
    }

    struct Head {
        uint8_t shape, effect, speed, p2, p3, blend, bank, number;
        uint8_t rotation_speed = 0, zoom = 128, tiling = 0;
        uint16_t grid = grid_number;
    };

    // Changes to the show before it runs: the main grid's cells, heads' blend modes, and a level
    // held on every other channel of the main grid (which the additive marks mix with).
    void (*edit_cells)(std::vector<PixelGridCell>&) = nullptr;
    std::vector<std::pair<uint32_t, uint8_t>> blends;
    bool grid_levels_held = false;

    void build_show() {
        configure_universes(4);
        make_grid(width, height);
        if (edit_cells) edit_cells(cells);
        second_cells.assign(size_t(second_width) * second_height, PixelGridCell{});
        for (uint32_t i = 0; i < second_cells.size(); ++i) {
            const uint32_t first = second_first + 3 * i;
            second_cells[i] = PixelGridCell{i + 500, {first, first + 1, first + 2}, 0, uint16_t(0x1 | pixel_cell_rgb_head), 0};
            patch_head_attributes(first, {16, 17, 18});
        }
        fixture_open = engine_hooks().open_pixel_grid;
        engine_hooks().open_pixel_grid = &counting_open;
        // A still picture and a movie, in the pictures' order (red in the low byte).
        std::vector<uint32_t> still(size_t(width) * height), movie(size_t(width) * height * 8);
        for (uint32_t i = 0; i < still.size(); ++i) still[i] = (i * 0x030507u) & 0xffffff;
        for (uint32_t i = 0; i < movie.size(); ++i) movie[i] = (i * 0x0b0d11u + 0x404040u) & 0xffffff;
        hand_over(3, width, height, still);
        hand_over(1024, width, height, movie, 8, 60);
        const Head show[heads] = {
            {255, 1, 128, 0, 0, 0, 0, 0},              // a bar chase, added
            {255, 6, 140, 0, 0, 2, 0, 0, 0, 100},      // a rainbow, zoomed, the larger kept
            {255, 5, 128, 3, 0, 20, 0, 0},             // sparkle: the random sequence
            {255, 3, 128, 2, 8, 1, 0, 0},              // drops: the random sequence, subtracted
            {0, 16, 128, 0, 0, 11, 1, 3},              // the still picture scrolled, multiplied
            {0, 0, 0, 0, 0, 21, 64, 0},                // the movie, subtracted with wrap
            {6, 0, 0, 0, 0, 6, 0, 0, 140},             // a rotating cross where it is lit
            {255, 29, 120, 0, 0, 2, 0, 0, 0, 128, 18}, // bars on tiles, the larger kept
            {255, 31, 128, 2, 3, 20, 1, 3},            // the picture repeated, added up to full
            {255, 2, 128, 0, 0, 0, 0, 0, 0, 128, 0, second_grid},    // bars down the second grid
            {255, 7, 128, 0, 0, 21, 0, 0, 0, 128, 0, second_grid},   // a rainbow over them, subtracted
        };
        for (uint32_t i = 0; i < heads; ++i) {
            const Head& h = show[i];
            const uint32_t c = control_of(i);
            patch_pixel_head(ch_pixmap_b, c);
            set_param(0, h.grid == second_grid ? 0 : 255, c);   // the second grid's heads start later
            for (uint32_t k = 1; k <= 3; ++k) set_param(k, uint8_t(90 + 20 * k + 7 * i), c);
            for (uint32_t k : {4u, 6u}) set_param(k, 128, c);
            for (uint32_t k : {8u, 10u}) set_param(k, h.zoom, c);
            set_param(14, h.rotation_speed, c);
            set_param(16, h.tiling, c);
            set_param(17, h.bank, c);
            set_param(18, h.bank ? h.number : h.shape, c);
            set_param(27, h.blend, c);
            set_param(29, uint8_t(h.grid), c);
            set_param(32, h.effect, c);
            set_param(33, h.speed, c);
            set_param(34, h.p2, c);
            set_param(35, h.p3, c);
            set_param(37, 128, c);   // movie speed
        }
        for (const auto& [head, blend] : blends) set_param(27, blend, control_of(head));
        if (grid_levels_held)
            for (uint32_t n = 1; n <= 3u * width * height; n += 2) set_param(0, uint8_t(40 + n % 150), n);
    }

    struct Run {
        std::vector<std::vector<uint8_t>> frames;   // the show's channels after each step
        std::vector<int> opens;                     // grid opens in each step
        std::vector<uint32_t> active;               // the active list at the end
    };

    // The show over 60 steps; from step 20 to 25 one head plays a text, which runs the pass in
    // order on the engine thread, and from step 31 the second grid's heads play, so its channels
    // join the active list in a shared pass.
    Run run_show() {
        build_show();
        std::srand(7);
        Run run;
        for (int t = 0; t < 60; ++t) {
            if (t == 20) set_param(19, 1, control_of(4));
            if (t == 26) set_param(19, 0, control_of(4));
            if (t == 30)
                for (uint32_t i = 9; i < heads; ++i) set_param(0, 255, control_of(i));
            grid_opens = 0;
            steps(1);
            run.opens.push_back(grid_opens);
            run.frames.emplace_back(es.engine_channel_buffers.output, es.engine_channel_buffers.output + show_channels);
        }
        run.active.assign(es.live_active.channels, es.live_active.channels + es.live_active.count);
        return run;
    }

    // The show on the engine thread alone, then on a fresh engine shared with three helpers.
    std::pair<Run, Run> alone_and_shared() {
        set_walk_helper_count(0);
        Run alone = run_show();
        TearDown();
        SetUp();
        set_walk_helper_count(3);
        set_pixel_map_share_threshold(1);
        return {std::move(alone), run_show()};
    }

    static void expect_same_channels(const Run& alone, const Run& shared) {
        ASSERT_EQ(alone.frames.size(), shared.frames.size());
        for (size_t t = 0; t < alone.frames.size(); ++t)
            for (uint32_t n = 0; n < show_channels; ++n)
                ASSERT_EQ(int(alone.frames[t][n]), int(shared.frames[t][n])) << "step " << t + 1 << ", channel " << n + 1;
        // The channels joined the active list in the same order.
        EXPECT_EQ(alone.active, shared.active);
    }

    const uint32_t default_helpers = walk_helper_count();
    const uint32_t default_threshold = pixel_map_share_threshold();
};

TEST_F(SharedWalkPixelMaps, EveryChannelGetsWhatTheEngineThreadAloneGives) {
    const auto [alone, shared] = alone_and_shared();
    expect_same_channels(alone, shared);
    // Alone, every head opens its grid; a shared pass holds each grid once for all of them, except
    // while the pictures arrive and while the text plays.
    EXPECT_EQ(alone.opens[40], int(heads));
    EXPECT_EQ(shared.opens[10], 2);
    EXPECT_EQ(shared.opens[22], int(heads));
    EXPECT_EQ(shared.opens[40], 2);
    // The show really moves, and the random effects with it.
    EXPECT_NE(alone.frames[30], alone.frames[31]);
    EXPECT_NE(alone.frames[40], alone.frames[50]);
    const auto second_lit = [](const std::vector<uint8_t>& frame) {
        for (uint32_t n = second_first; n < show_channels; ++n)
            if (frame[n - 1]) return true;
        return false;
    };
    EXPECT_FALSE(second_lit(alone.frames[29]));
    EXPECT_TRUE(second_lit(alone.frames[31]));
}

// A part whose cells name their colour channels one after another blends as a block; one with a
// cell that does not is written cell by cell. Either way, with the additive marks of modes 18,
// 19 and 22 among the blends, every channel gets what the engine thread alone gives.
TEST_F(SharedWalkPixelMaps, PartsBlendedAsBlocksOrCellByCellGiveWhatTheEngineThreadAloneGives) {
    struct Case {
        const char* what;
        void (*edit)(std::vector<PixelGridCell>&);
        std::vector<std::pair<uint32_t, uint8_t>> blends;
        bool levels_held;
    };
    const Case cases[] = {
        {"additive marks over held levels", nullptr, {{0, 18}, {1, 19}, {7, 22}, {8, 20}, {9, 18}, {10, 22}}, true},
        {"a cell without a head", [](std::vector<PixelGridCell>& c) { c[40].head = 0; }, {{0, 19}}, true},
        {"a cell's colours turned round",
         [](std::vector<PixelGridCell>& c) { std::swap(c[100].colour[0], c[100].colour[2]); }, {{7, 22}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit_cells = c.edit;
        blends = c.blends;
        grid_levels_held = c.levels_held;
        const auto [alone, shared] = alone_and_shared();
        expect_same_channels(alone, shared);
        EXPECT_NE(alone.frames[40], alone.frames[50]);
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace engine_test
