// Generated effects over a picture source: scrolls, tiles and the sound display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/engine/pixel_map_effects.h"
#include "core/engine/pixel_map_work.h"
#include "core/engine/pixel_map_pictures.h"
#include "core/engine/tests/pixel_map_fixture.h"

namespace engine_test {
namespace {

struct PixelMapEffects : PixelMapTest {
    // A 4 x 2 grid playing picture 5: column 0 red, the rest black.
    void play_red_column() {
        make_grid(4, 2);
        patch_pixel_head();
        play_shape(0);
        set_param(17, 1);
        set_param(18, 5);
        hand_over(5, 4, 2, {0x0000ff, 0, 0, 0, 0x0000ff, 0, 0, 0});
    }
    void effect(uint8_t number, uint8_t p1, uint8_t p2, uint8_t p3) {
        set_param(32, number), set_param(33, p1), set_param(34, p2), set_param(35, p3);
    }
    // The columns whose cells are red in both rows; -1 where the rows differ.
    std::vector<int> red_columns() {
        std::vector<int> lit;
        for (uint32_t x = 0; x < 4; ++x) {
            const bool top = red(x) != 0, bottom = red(4 + x) != 0;
            if (top != bottom) return {-1};
            if (top) lit.push_back(int(x));
        }
        return lit;
    }
    void sound_levels(uint8_t loud) {
        uint8_t levels[15];
        std::memset(levels, loud, sizeof levels);
        sound_record(levels);
    }
    // The engine's record: L0 the loudest band, then bands 1 to 14.
    void sound_record(const uint8_t (&levels)[15]) {
        EngineCommand c;
        c.type = cmd_audio_levels;
        std::memcpy(&c.args[1], levels, 15);
        apply(c);
    }
};

TEST_F(PixelMapEffects, HorizontalScrollMovesThePictureOneColumnPerStepAndWraps) {
    play_red_column();
    effect(17, 128, 0, 0);
    steps(3);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        steps(1);
        const std::vector<int> lit = red_columns();
        ASSERT_EQ(lit.size(), 1u);
        seen.push_back(lit[0]);
    }
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], (seen[i - 1] + 3) % 4) << "step " << i;
}

TEST_F(PixelMapEffects, TileWithFactorOneShowsTheSourceUnchanged) {
    play_red_column();
    effect(31, 1, 0, 0);
    steps(3);
    EXPECT_EQ(red_columns(), std::vector<int>{0});
    effect(31, 2, 0, 0);   // shrunk twice: the red column comes again at column 2
    steps(2);
    EXPECT_EQ(red_columns(), (std::vector<int>{0, 2}));
}

TEST_F(PixelMapEffects, SoundDisplayShowsThePictureOnlyAsFarAsTheLevelReaches) {
    play_red_column();
    effect(32, 0, 1, 0);   // bars of L1
    struct Case {
        uint8_t level;
        std::vector<int> columns;
    };
    for (const Case& c : {Case{0, {}}, Case{255, {0}}}) {
        SCOPED_TRACE(int(c.level));
        sound_levels(c.level);
        steps(2);
        EXPECT_EQ(red_columns(), c.columns);
    }
}

// On a grid two cells wide the bars show band 1 and the loudest of bands 1 to 7, whatever band
// P2 names; the masked views keep the band P2 names in both columns.
TEST_F(PixelMapEffects, TwoSoundBarsShowTheFirstBandAndTheLoudestOfTheFirstSeven) {
    make_grid(2, 2);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 1);
    set_param(18, 5);
    hand_over(5, 2, 2, {0x0000ff, 0x0000ff, 0x0000ff, 0x0000ff});
    uint8_t levels[15] = {};
    levels[3] = 255;   // band 3 loud, band 1 silent
    levels[5] = 128;   // the band P2 names
    sound_record(levels);
    struct Case {
        uint8_t view;
        bool column0_lit, columns_alike;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, true}}) {
        SCOPED_TRACE(int(c.view));
        effect(32, 0, 5, c.view);
        steps(2);
        EXPECT_EQ(red(0) != 0, c.column0_lit);
        EXPECT_EQ(red(2) != 0, c.column0_lit);
        EXPECT_NE(red(1), 0) << "column 1";
        if (c.columns_alike) {
            EXPECT_EQ(red(0), red(1));
        }
    }
}

TEST_F(PixelMapEffects, ACometOfOneCellRunsAlongTheRowsOrDownTheColumns) {
    struct Case {
        uint8_t effect;
        std::vector<uint32_t> cells;   // the lit cell step after step (cell = row x 4 + column)
    };
    for (const Case& c : {Case{26, {0, 1, 2, 3, 4, 5, 6, 7, 0}}, Case{25, {0, 4, 1, 5, 2, 6, 3, 7, 0}}}) {
        SCOPED_TRACE(int(c.effect));
        make_grid(4, 2);
        patch_pixel_head();
        play_shape(255);
        effect(c.effect, 128, 0, 7);   // length 7: (7 + 1) x 8 / 64 = one cell
        steps(3);
        std::vector<uint32_t> lit;
        for (int i = 0; i < 9; ++i) {
            std::vector<uint32_t> now;
            for (uint32_t cell = 0; cell < 8; ++cell)
                if (red(cell)) now.push_back(cell);
            ASSERT_EQ(now.size(), 1u) << "step " << i;
            lit.push_back(now[0]);
            steps(1);
        }
        // The same path from wherever the comet stood.
        const size_t start = size_t(std::find(c.cells.begin(), c.cells.end() - 1, lit[0]) - c.cells.begin());
        for (size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(lit[i], c.cells[(start + i) % 8]) << "step " << i;
    }
}

TEST_F(PixelMapEffects, DropsMoveOneCellAStepAwayFromTheirEntry) {
    make_grid(8, 3);
    patch_pixel_head();
    play_shape(255);
    effect(4, 128, 0, 0);   // drops along the rows, entering at column 0
    steps(2);
    auto lit = [&](uint32_t x, uint32_t y) { return red(y * 8 + x) != 0; };
    std::vector<std::vector<bool>> before(3, std::vector<bool>(8));
    int seen = 0;
    for (int i = 0; i < 40; ++i) {
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 8; ++x) before[y][x] = lit(x, y);
        steps(1);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 1; x < 8; ++x) {
                EXPECT_EQ(lit(x, y), before[y][x - 1]) << "step " << i << " cell " << x << "," << y;
                seen += lit(x, y);
            }
    }
    EXPECT_GT(seen, 0);   // some drops fell
}

TEST_F(PixelMapEffects, AColourFeedFillsTheRowsFromTheEntryInTheHeadsTint) {
    make_grid(4, 2);
    patch_pixel_head();
    play_shape(255, 255, 0);
    set_param(1, 200);     // the fed colour: red 200 x 255 >> 8 = 199, shown at half the level
    effect(24, 128, 0, 0);
    steps(2);
    size_t before = red_columns().size();
    for (int i = 0; i < 3; ++i) {
        steps(1);
        const std::vector<int> lit = red_columns();
        ASSERT_FALSE(lit.empty());
        EXPECT_EQ(lit.front(), 0);
        EXPECT_EQ(lit.size(), std::min<size_t>(before + 1, 4)) << "step " << i;
        before = lit.size();
    }
    EXPECT_EQ(red(0), (2 * 199 * 127) >> 8);
    EXPECT_EQ(green(0), 0);
}

TEST_F(PixelMapEffects, CirclesAtRadiusZeroLightOnlyTheCentre) {
    make_grid(5, 5);
    patch_pixel_head();
    play_shape(255);
    effect(36, 128, 0, 0);   // one ring, its radius growing a cell per tick: 0, 1, 2, 0 ...
    steps(2);
    std::vector<int> lit_counts;
    bool centre_alone = false;
    for (int i = 0; i < 3; ++i) {
        steps(1);
        int lit = 0;
        for (uint32_t cell = 0; cell < 25; ++cell) lit += red(cell) != 0;
        lit_counts.push_back(lit);
        centre_alone |= lit == 1 && red(2 * 5 + 2) != 0;
    }
    EXPECT_TRUE(centre_alone) << ::testing::PrintToString(lit_counts);
}

TEST_F(PixelMapEffects, RotatingLinesPassTheDiagonalAndTheMiddleColumnAndSpokesStopAtTheMiddle) {
    struct Case {
        uint8_t effect;
        std::vector<uint32_t> shape;   // cells that one frame of the turn lights, and only those
    };
    const Case cases[] = {
        {33, {0, 6, 12, 18, 24}},   // the diagonal from (0, 0)
        {33, {2, 7, 12, 17, 22}},   // the middle column
        {34, {2, 7, 12}},           // its spoke: the top half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.effect));
        make_grid(5, 5);
        patch_pixel_head();
        play_shape(255);
        effect(c.effect, 128, 0, 0);   // one line, a border step per tick
        steps(2);
        bool seen = false;
        for (int i = 0; i < 16 && !seen; ++i) {
            steps(1);
            std::vector<uint32_t> lit;
            for (uint32_t cell = 0; cell < 25; ++cell)
                if (red(cell)) lit.push_back(cell);
            seen = lit == c.shape;
        }
        EXPECT_TRUE(seen);
    }
}

TEST_F(PixelMapEffects, NoiseCloudsAreGreyAndDriftWithTime) {
    make_grid(6, 4);
    patch_pixel_head();
    play_shape(255, 255, 128);
    effect(37, 250, 0, 0);   // fast: 1 / 50 of the noise a tick
    steps(2);
    std::vector<uint8_t> first;
    for (uint32_t cell = 0; cell < 24; ++cell) {
        EXPECT_EQ(red(cell), green(cell));
        EXPECT_EQ(red(cell), blue(cell));
        first.push_back(red(cell));
    }
    steps(30);
    std::vector<uint8_t> later;
    for (uint32_t cell = 0; cell < 24; ++cell) later.push_back(red(cell));
    EXPECT_NE(first, later);
}

// The step timing every timed effect shares, on an injected tick count.
TEST(PixelMapEffectTiming, SpeedAndModeSetHowOftenAStepComesAndWhatShowsBetween) {
    struct Case {
        uint16_t speed, mode;
        int steps_in_20_ticks;
        int crossfades;   // ticks that showed a crossfade instead of a frame
    };
    const Case cases[] = {
        {128, 3, 20, 0},   // one step per tick
        {0, 3, 0, 0},      // frozen
        {64, 3, 4, 0},     // a step every 5 ticks, snapping
        {64, 2, 4, 16},    // the same, crossfading on the four ticks between
        {128, 4, 0, 0},    // other modes redraw on every call without advancing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << "/" << c.mode);
        std::vector<uint32_t> a(16), b(16);
        PixelMapScratch& scratch = pixel_map_scratch();
        scratch.crossfade_pixels.assign(16, 0);
        PixelMapWork w;
        w.a = PixelMapImage{4, 4, a.data()};
        w.b = PixelMapImage{4, 4, b.data()};
        int stepped = 0, faded = 0;
        for (uint32_t tick = 1000; tick < 1020; ++tick) {
            engine_tick.store(tick);
            const uint16_t before = w.step;
            const PixelMapImage* out = nullptr;
            const bool draw = advance_effect_step(out, w, 1, c.speed, c.mode, 10);
            stepped += w.step != before;
            faded += !draw && out && out->pixels == scratch.crossfade_pixels.data();
        }
        EXPECT_EQ(stepped, c.steps_in_20_ticks);
        EXPECT_EQ(faded, c.crossfades);
    }
    engine_tick.store(0);
}

}  // namespace
}  // namespace engine_test
