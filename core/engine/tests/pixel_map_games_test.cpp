// The pixel-map games as the effect generator plays them: falling blocks' drops, inputs and game
// over, the piece routines, bat and ball at rest and in play, and the snakes' length and turns.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/pixel_map_effects.h"
#include "core/engine/pixel_map_games.h"
#include "core/engine/pixel_map_work.h"

namespace engine {
namespace {

using Pixel = std::pair<int, int>;

struct PixelMapGames : ::testing::Test {
    std::unique_ptr<PixelMapWork> w = std::make_unique<PixelMapWork>();
    uint32_t saved_tick = 0;
    int W = 0, H = 0;

    void SetUp() override { saved_tick = engine_tick.load(); }
    void TearDown() override { engine_tick.store(saved_tick); }

    void grid(int width, int height) {
        W = width, H = height;
        w->a_pixels.assign(size_t(W) * H, 0);
        w->b_pixels.assign(size_t(W) * H, 0);
        w->a.pixels = w->a_pixels.data();
        w->b.pixels = w->b_pixels.data();
    }
    // One call of the generator at this tick; mode 4 draws on every call.
    const PixelMapImage* play(uint16_t effect, uint32_t tick, uint16_t p1, uint16_t p2, uint16_t p3, uint16_t mode = 4) {
        engine_tick.store(tick);
        uint16_t r = 255, g = 255, b = 255;
        const EffectCall call{nullptr, effect, p1, p2, p3, mode, uint16_t(W), uint16_t(H), &r, &g, &b, 255};
        return render_generated_effect(*w, call);
    }
    std::set<Pixel> lit() const {
        std::set<Pixel> s;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (w->a_pixels[size_t(y) * W + x]) s.insert({x, y});
        return s;
    }
    void light(std::initializer_list<Pixel> pixels) {
        for (const Pixel& p : pixels) w->a_pixels[size_t(p.second) * W + p.first] = 0xffffff;
    }
    // The row of the falling piece's top (the first lit row), -1 when nothing is lit.
    int top_row() const {
        const std::set<Pixel> s = lit();
        int top = -1;
        for (const Pixel& p : s)
            if (top < 0 || p.second < top) top = p.second;
        return top;
    }
    int left_column() const {
        const std::set<Pixel> s = lit();
        return s.empty() ? -1 : s.begin()->first;
    }
};

TEST_F(PixelMapGames, FallingBlocksOnTenByTwentyDropOneRowEveryTenTicks) {
    grid(10, 20);
    ASSERT_EQ(play(10, 1, 0, 128, 128), &w->a);
    // The first piece is the bar, flat, white, on columns 4-7 of row 0.
    EXPECT_EQ(lit(), (std::set<Pixel>{{4, 0}, {5, 0}, {6, 0}, {7, 0}}));
    EXPECT_EQ(w->a_pixels[4], 0xffffffu);
    for (uint32_t tick = 2; tick < 35; ++tick) {
        play(10, tick, 0, 128, 128);
        EXPECT_EQ(top_row(), int(tick / 10)) << "tick " << tick;
        EXPECT_EQ(lit().size(), 4u) << "tick " << tick;
    }
}

TEST_F(PixelMapGames, AHeldInputMovesThePieceOnceUntilItComesBackToTheMiddle) {
    grid(10, 20);
    struct Step {
        uint16_t p2, p3;
        int column;      // the piece's leftmost lit column after the call
        size_t width;    // lit pixels in its top row
    } steps[] = {
        {128, 128, 4, 4}, {0, 128, 3, 4},   {0, 128, 3, 4},   {0, 128, 3, 4},   {100, 128, 3, 4},
        {0, 128, 2, 4},   {255, 128, 3, 4}, {255, 128, 3, 4}, {128, 255, 4, 1}, {128, 255, 4, 1},
        {128, 0, 3, 4},
    };
    uint32_t tick = 1;
    for (const Step& s : steps) {
        play(10, tick++, 0, s.p2, s.p3);
        EXPECT_EQ(left_column(), s.column) << "P2 " << s.p2 << " P3 " << s.p3 << " at call " << tick - 1;
        size_t top = 0;
        for (const Pixel& p : lit()) top += p.second == top_row();
        EXPECT_EQ(top, s.width) << "at call " << tick - 1;
    }
}

TEST_F(PixelMapGames, APieceThatCannotDropAtTheTopEndsTheGameAndALowInputPlaysOn) {
    grid(10, 20);
    play(10, 1, 0, 128, 128);
    light({{5, 1}});
    const std::set<Pixel> board = lit();
    play(10, 10, 0, 128, 128);   // the drop is blocked at row 0: game over
    for (uint32_t tick = 11; tick < 40; ++tick) play(10, tick, 0, 255, 0);
    EXPECT_EQ(lit(), board) << "nothing moves after game over";
    play(10, 41, 0, 0, 128);     // low P2 clears the grid and plays on with the same piece
    EXPECT_EQ(lit(), (std::set<Pixel>{{4, 0}, {5, 0}, {6, 0}, {7, 0}}));
    play(10, 50, 0, 0, 128);     // held low: no move, and the piece drops again
    EXPECT_EQ(lit(), (std::set<Pixel>{{4, 1}, {5, 1}, {6, 1}, {7, 1}}));
}

TEST_F(PixelMapGames, PieceRoutinesKeepToTheGridAndTheLitPixels) {
    grid(6, 5);
    light({{2, 4}, {3, 2}});
    const PixelMapImage& a = w->a;
    struct Case {
        const char* what;
        int x, y, piece, rotation;
        bool fits, can_drop;
    } cases[] = {
        {"bar flat at the top", 1, 0, 0, 0, true, true},
        {"bar flat one column too far left", 0, 0, 0, 0, false, true},
        {"bar flat reaching past the right edge", 4, 0, 0, 0, false, true},
        {"bar flat over a lit pixel", 1, 2, 0, 0, false, true},
        {"bar upright standing on the bottom row", 1, 1, 0, 1, true, false},
        {"bar upright below the grid", 2, 2, 0, 1, false, false},
        {"square above the lit pixel of the bottom row", 1, 2, 2, 0, true, false},
        {"square clear of everything", 4, 0, 2, 0, true, true},
        {"square over the lit pixel it would drop onto", 3, 0, 2, 0, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(block_piece_fits(a, c.x, c.y, c.piece, c.rotation, W, H), c.fits) << c.what;
        EXPECT_EQ(block_piece_can_drop(a, c.x, c.y, c.piece, c.rotation, W, H), c.can_drop) << c.what;
    }
    // Mask cell (i, j) lands on (x + i - 1, y + j).
    draw_block_piece(w->a, 1, 0, 1, 0, 0xff, W, H);
    EXPECT_EQ(lit(), (std::set<Pixel>{{0, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 4}, {3, 2}}));
}

TEST_F(PixelMapGames, ClearingFullRowsRemovesTwoAdjacentRowsInOneCall) {
    grid(3, 5);
    light({{1, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {0, 4}, {1, 4}, {2, 4}});
    EXPECT_TRUE(clear_full_rows(w->a, W, H));
    EXPECT_EQ(lit(), (std::set<Pixel>{{1, 3}, {0, 4}}));
    EXPECT_FALSE(clear_full_rows(w->a, W, H));
}

TEST_F(PixelMapGames, BatAndBallStaysIdleUntilAPaddleMovesAndThenTheBallTravels) {
    grid(12, 12);   // paddles 2 rows high; P2 = P3 = 128 puts their tops at row 4
    const std::set<Pixel> idle{{0, 4}, {0, 5}, {11, 4}, {11, 5}, {6, 6}};
    for (uint32_t tick = 1; tick <= 30; ++tick) {
        play(9, tick, 0, 128, 128);
        ASSERT_EQ(lit(), idle) << "tick " << tick;
    }
    play(9, 31, 0, 0, 128);   // the left paddle to the bottom: play starts
    for (uint32_t tick = 32; tick <= 51; ++tick) play(9, tick, 0, 0, 128);
    // 21 moves of 0.15 to the right from (6, 6), and of 12 / 24 x 0.125 down.
    const std::set<Pixel> playing{{0, 10}, {0, 11}, {11, 4}, {11, 5}, {9, 7}};
    EXPECT_EQ(lit(), playing);
}

TEST_F(PixelMapGames, BatAndBallOnOneRowLeavesTheImageAlone) {
    grid(8, 1);
    w->a_pixels[3] = 0x123456;
    EXPECT_EQ(play(9, 1, 0, 0, 255), &w->a);
    EXPECT_EQ(w->a_pixels, (std::vector<uint32_t>{0, 0, 0, 0x123456, 0, 0, 0, 0}));
}

TEST_F(PixelMapGames, SnakesAreAsManyAndAsLongAsTheirParametersSay) {
    struct Case {
        uint16_t p2, p3;
        size_t most_lit, least_of_most;   // the most pixels lit at once over ten steps
    } cases[] = {
        {0, 0, 1, 1},     // len 0: one snake; P2 0: one pixel
        {0, 63, 12, 1},   // twelve snakes of one pixel (they may overlap)
        {255, 0, 11, 4},  // one snake of up to 16 pixels: its head and the ten moves behind it
    };
    for (const Case& c : cases) {
        *w = PixelMapWork{};
        grid(16, 16);
        size_t most = 0;
        for (uint32_t tick = 1; tick <= 10; ++tick) {
            play(8, tick, 127, c.p2, c.p3);
            ASSERT_GE(lit().size(), 1u) << "P2 " << c.p2 << " P3 " << c.p3 << " step " << tick;
            most = std::max(most, lit().size());
        }
        EXPECT_LE(most, c.most_lit) << "P2 " << c.p2 << " P3 " << c.p3;
        EXPECT_GE(most, c.least_of_most) << "P2 " << c.p2 << " P3 " << c.p3;
    }
}

TEST_F(PixelMapGames, ASnakeHeadingLeftAtTheTopLeftCornerTurnsDownAndDrawsItsPathBack) {
    grid(4, 4);
    // One snake at (0, 0) heading -x with a run of 2: x, y, older history, current segment.
    const uint16_t snake[4] = {0, 0, 0, uint16_t(0 << 6 | 2)};
    std::memcpy(w->effect_state, snake, sizeof snake);
    w->step2 = 1;
    play(8, 1, 127, 255, 0);
    // The head moved to (0, 1); behind it the new run of 1 and the old run of 2 towards +x.
    EXPECT_EQ(lit(), (std::set<Pixel>{{0, 1}, {0, 0}, {1, 0}, {2, 0}}));
}

}  // namespace
}  // namespace engine
