// FX-driven pixel maps: a playback's step with a pixel-map FX plays it on its group's automatic
// grid, fading in, following the fader and fading out by the cue's FX times.
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

#include "core/engine/engine_drain.h"
#include "core/engine/engine_fx.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/pixel_map_fx.h"
#include "core/engine/pixel_map_render.h"
#include "core/engine/pixel_map_work.h"
#include "core/engine/tests/playback_fixture.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/grid_store.h"
#include "core/show/object_store.h"

namespace engine_test {
namespace {

constexpr uint16_t group = 3, grid_number = 103, columns = 4, rows = 2;
constexpr uint32_t cells = uint32_t(columns) * rows;
constexpr uint16_t fx_times_from_cue = 0x30;
const uint32_t group_members[cells] = {1, 2, 3, 4, 5, 6, 7, 8};   // head numbers

std::vector<PixelGridCell> grid_cells;

bool open_grid(uint16_t number, PixelGridView* out) {
    if (number != grid_number) return false;
    *out = PixelGridView{};
    out->number = number;
    out->width = columns, out->height = rows;
    out->cells = grid_cells.data();
    return true;
}

class PixelMapFxTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        reset_pixel_map_renderer();
        configure_universes(2);
        // Head i + 1 mixes red, green and blue on 1 + 3i, 2 + 3i, 3 + 3i.
        grid_cells.assign(cells, PixelGridCell{});
        for (uint32_t i = 0; i < cells; ++i) {
            uint16_t offset = 0;
            for (uint16_t attribute : {16, 17, 18}) {
                ChannelPatchRecord r{};
                r.channel = 1 + 3 * i + offset;
                r.high_limit = 0xffff;
                r.attribute = attribute;
                r.head_offset = offset++;
                patch_record(r);
            }
            grid_cells[i].head = i + 1;
            for (uint32_t k = 0; k < 3; ++k) grid_cells[i].colour[k] = 1 + 3 * i + k;
            grid_cells[i].flags = 0x1 | pixel_cell_rgb_head;
        }
        EngineHooks& h = engine_hooks();
        h.open_pixel_grid = &open_grid;
        h.group_heads = [](uint16_t g, uint32_t* count) -> const uint32_t* {
            *count = g == group ? cells : 0;
            return g == group ? group_members : nullptr;
        };
        h.head_channel = [](uint32_t head, uint16_t) { return 1 + 3 * (head - 1); };
        // The show's automatic grid of the group, which the FX copies are made for.
        grid_table[grid_number] = new_grid(grid_number, columns, rows, rows);
    }
    void TearDown() override {
        reset_pixel_map_renderer();
        free_grid(grid_table[grid_number]);
        grid_table[grid_number] = nullptr;
        for (FxInstance* f : instances) free_fx_instance(f);
        for (FxWave* w : waves) free_fx_wave(w);
        reset_engine_hooks();
        PlaybackTest::TearDown();
    }

    // A pixel-map FX running `effect` on the group, a one-second cycle.
    FxInstance* pixel_fx(uint16_t effect, uint16_t size = 256, uint16_t options = 0) {
        FxWave* w = new_fx_wave(uint16_t(waves.size() + 1), 1, 1, 1);
        w->attributes[0] = 16;
        w->flags2 = 0x2;
        w->pixel_map_fx = effect;
        waves.push_back(w);
        FxInstance* f = new_fx_instance(1, 0, 0, 0);
        f->wave = w;
        f->options = options;
        f->size = size;
        f->period_ms = 1000;
        f->layout_flags = fx_on_groups;
        f->channels[0] = FxChannelEntry{group, 1000, 1000, 256, 0, 0x2};
        instances.push_back(f);
        return f;
    }

    void post_fx_cue(uint16_t number, FxInstance* fx, uint16_t fx_in = 0, uint16_t fx_out = 0) {
        Cue cue{};
        cue.number = number;
        cue.fx_list = fx;
        cue.fx_count = 1;
        cue.fx_in_fade = fx_in;
        cue.fx_out_fade = fx_out;
        ASSERT_EQ(engine_post_cue_with_fx(1, &cue, 0), 1);
    }

    void run(uint16_t cue, const EngineStackOptions& options = {}, uint16_t level_b = 256) {
        load(1, {{cue, 0, st_halts}}, options);
        engine_post_activate_playback(1, 256, 0, 0, 0, level_b, 256, 256, 0, 0);
        tick();
    }

    const PixelMapFxTiming* timing() const {
        const EnginePlayback& p = es.engine_playback_slots[1];
        return pixel_map_fx_timing(p, p.cue_data ? p.cue_data->fx_list : nullptr);
    }
    uint8_t red(uint32_t cell) const { return out(1 + 3 * cell); }
    // The lit columns of a row, as a bit set; -1 when a lit cell is not `level` on all three colours.
    int lit_columns(uint32_t row, uint8_t level) const {
        int bits = 0;
        for (uint32_t x = 0; x < columns; ++x) {
            const uint32_t cell = row * columns + x;
            if (red(cell) == 0 && out(2 + 3 * cell) == 0 && out(3 + 3 * cell) == 0) continue;
            if (red(cell) != level || out(2 + 3 * cell) != level || out(3 + 3 * cell) != level) return -1;
            bits |= 1 << x;
        }
        return bits;
    }

    std::vector<FxInstance*> instances;
    std::vector<FxWave*> waves;
};

TEST_F(PixelMapFxTest, TheFxPlaysItsEffectOnTheGroupsGridAndMovesOverTime) {
    // Bar chase along rows, one cell long, no offset between rows: one lit cell per row, in the
    // same column, walking along the row. Tint 128 at intensity 255: 2 x 255 x 127 >> 8 = 253.
    post_fx_cue(1, pixel_fx(1));
    run(1);
    int seen = 0;
    for (int t = 0; t < 60; ++t) {
        tick();
        const int lit = lit_columns(0, 253);
        ASSERT_EQ(lit_columns(1, 253), lit) << "tick " << t;
        ASSERT_TRUE(lit == 1 || lit == 2 || lit == 4 || lit == 8) << "tick " << t << " columns " << lit;
        seen |= lit;
    }
    EXPECT_EQ(seen, 0xf) << "the bar visits every column";
    EXPECT_EQ(live_pixel_map_fx_count(), 1);
}

// A fader move re-derives the instance's size in the level update itself, not a tick later.
TEST_F(PixelMapFxTest, AFaderMoveSetsTheFxSizeTargetInTheSameDrain) {
    post_fx_cue(1, pixel_fx(1));
    EngineStackOptions o;
    o.option_a = so_fader_fx_size;
    run(1, o, 255);
    ticks(2);
    ASSERT_NE(timing(), nullptr);
    ASSERT_EQ(timing()->size_target, 256u);
    ASSERT_EQ(engine_post_playback_levels(1, 256, 0, 140, 0xffffffffu), 1);
    drain_engine_commands();
    EXPECT_EQ(timing()->size_target, 128u) << "level b 140: (140 - 25) x 256 / 230";
}

// An FX pause stands the instance's own cycle in the same drain, through the cue's FX speeds.
TEST_F(PixelMapFxTest, AnFxPauseStandsTheInstancesCycleInTheSameDrain) {
    post_fx_cue(1, pixel_fx(1));
    run(1);
    ticks(2);
    ASSERT_NE(timing(), nullptr);
    const uint32_t running = timing()->cycle_ms;
    ASSERT_EQ(engine_post_playback_rates(1, 256, 0x1 | 0x4, 256), 1);   // pause at once
    drain_engine_commands();
    EXPECT_NE(timing()->cycle_ms, running);
    EXPECT_EQ(timing()->cycle_ms, 0x1000000u);
}

// Faded out by a step that zeroes old FX: over the FX out time of the cue now running.
TEST_F(PixelMapFxTest, TheFxFadesInOverTheCuesFxInTimeAndOutOverTheFxOutTimeOfTheStepThatZeroesIt) {
    post_fx_cue(1, pixel_fx(1, 256, fx_times_from_cue), 10, 0);
    Cue second{};   // no FX of its own
    second.number = 2;
    second.fx_out_fade = 20;
    ASSERT_EQ(engine_post_cue_with_fx(1, &second, 0), 1);
    load(1, {{1, 0, st_halts}, {2, 0, st_halts | st_zero_old_fx}});
    engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    tick();
    ASSERT_NE(timing(), nullptr);
    EXPECT_EQ(timing()->fade_step, 0x10000 / 10);
    auto brightest = [&] {
        uint8_t m = 0;
        for (uint32_t c = 0; c < cells; ++c) m = std::max(m, red(c));
        return m;
    };
    std::vector<uint8_t> rising;
    for (int t = 0; t < 12; ++t) {
        tick();
        rising.push_back(brightest());
    }
    for (size_t i = 1; i < rising.size(); ++i) EXPECT_GE(rising[i], rising[i - 1]) << "tick " << i;
    EXPECT_LT(rising[2], 128);
    EXPECT_EQ(rising.back(), 253);

    control(1, 0x4);   // GO
    std::vector<uint8_t> falling;
    for (int t = 0; t < 25 && live_pixel_map_fx_count() > 0; ++t) {
        tick();
        falling.push_back(brightest());
    }
    ASSERT_GE(falling.size(), 15u) << "the FX stops only after its fade-out";
    EXPECT_GT(falling[5], 0);
    for (size_t i = 1; i < falling.size(); ++i) EXPECT_LE(falling[i], falling[i - 1]) << "tick " << i;
    EXPECT_EQ(live_pixel_map_fx_count(), 0);
    tick();
    for (uint32_t c = 0; c < cells; ++c) EXPECT_EQ(red(c), 0) << "cell " << c;
}

TEST_F(PixelMapFxTest, AnFxWithoutAFadeOutStopsAtOnceWhenItsPlaybackLetsGo) {
    post_fx_cue(1, pixel_fx(1));
    run(1);
    tick();
    ASSERT_EQ(live_pixel_map_fx_count(), 1);
    engine_post_release_playback(1, 0, 0);
    tick();
    tick();
    EXPECT_EQ(live_pixel_map_fx_count(), 0);
    for (uint32_t c = 0; c < cells; ++c) EXPECT_EQ(red(c), 0) << "cell " << c;
}

// A playback let go at once takes its FX off the grid at once, whatever their FX out time.
TEST_F(PixelMapFxTest, AReleaseAtOnceStopsAnFxWithAFadeOutAtOnce) {
    post_fx_cue(1, pixel_fx(1, 256, fx_times_from_cue), 0, 20);
    run(1);
    tick();
    ASSERT_EQ(live_pixel_map_fx_count(), 1);
    engine_post_release_playback(1, 0, 0);
    tick();
    EXPECT_EQ(live_pixel_map_fx_count(), 0);
    tick();
    for (uint32_t c = 0; c < cells; ++c) EXPECT_EQ(red(c), 0) << "cell " << c;
}

TEST_F(PixelMapFxTest, ATimedReleaseFadesTheFxOutOverTheReleaseTime) {
    post_fx_cue(1, pixel_fx(1));   // no FX out time of its own
    run(1);
    tick();
    ASSERT_EQ(live_pixel_map_fx_count(), 1);
    const FxInstance* fx = es.engine_playback_slots[1].cue_data->fx_list;
    engine_post_release_playback(1, 10, 0);
    ticks(5);
    const PixelMapFxTiming* t = pixel_map_fx_timing(es.engine_playback_slots[1], fx);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fade_step, -int32_t(0x10000 / 10));
    EXPECT_GT(t->fade_level, 0x10000u / 4);
    EXPECT_LT(t->fade_level, 0x10000u * 3 / 4);
    ticks(7);
    EXPECT_EQ(live_pixel_map_fx_count(), 0);
    for (uint32_t c = 0; c < cells; ++c) EXPECT_EQ(red(c), 0) << "cell " << c;
}

TEST_F(PixelMapFxTest, TheFxSizeAndTheFaderSetTheIntensity) {
    // Size 128 of 256 halves the level: intensity 128, tint 128 x 128 >> 8 = 64, 2 x 255 x 64 >> 8 = 127.
    post_fx_cue(1, pixel_fx(1, 128));
    run(1);
    ticks(12);
    EXPECT_GT(lit_columns(0, 127), 0) << "one lit cell at 127";

    // The fader controls the FX size: level_b 140 gives a size scale of 128.
    post_fx_cue(2, pixel_fx(1));
    EngineStackOptions o;
    o.option_a = so_fader_fx_size;
    load(2, {{2, 0, st_halts}}, o);
    engine_post_activate_playback(2, 256, 0, 0, 0, 140, 256, 256, 0, 0);
    engine_post_release_playback(1, 0, 0);
    ticks(12);   // the bar is drawn from the effect's first step boundary on
    ASSERT_EQ(live_pixel_map_fx_count(), 1);
    EXPECT_GT(lit_columns(0, 127), 0) << "one lit cell at 127";
}

// The words the operator gives the FX reach the renderer: hue (the spread, in thousandths of a
// turn), colour code with flag bit 3 and rate (the crossfade) into effect parameter 3, the mode
// word (but for the groups bit) into the effect mode, the segments as the cell mode.
struct FxWords {
    const char* what;
    uint16_t spread, mix, options, xfade, mode, segments;
    uint16_t tint[3], p3, effect_mode, cell_mode;
};

void PrintTo(const FxWords& w, std::ostream* os) { *os << w.what; }

class PixelMapFxWords : public PixelMapFxTest, public ::testing::WithParamInterface<FxWords> {};

TEST_P(PixelMapFxWords, AreTheRenderersParameters) {
    const FxWords& w = GetParam();
    FxInstance* fx = pixel_fx(1, 256, w.options);
    fx->spread = w.spread;
    fx->extra_words[1] = w.mix;
    fx->xfade = w.xfade;
    fx->layout_flags = uint16_t(fx_on_groups | w.mode);
    fx->segments = w.segments;
    post_fx_cue(1, fx);
    run(1);
    ASSERT_NE(es.render_list, nullptr);
    PixelMapParams p;
    PixelMapWork work;
    ASSERT_TRUE(pixel_map_fx_parameters(*es.render_list, p, work));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.tint[k], w.tint[k]) << "tint " << k;
    EXPECT_EQ(p.p3, w.p3);
    EXPECT_EQ(p.effect_mode, w.effect_mode);
    EXPECT_EQ(p.cell_mode, w.cell_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelMapFxWords,
    ::testing::Values(FxWords{"plain", 0, 0, 0, 0, 0, 0, {128, 128, 128}, 0, 3, 16},
                      FxWords{"hue a third: green", 333, 0, 0, 0, 0, 0, {0, 255, 0}, 0, 3, 16},
                      FxWords{"hue wraps past a turn", 1333, 0, 0, 0, 0, 0, {0, 255, 0}, 0, 3, 16},
                      FxWords{"rate half", 0, 0, 0, 500, 0, 0, {128, 128, 128}, 32, 3, 16},
                      FxWords{"colour code 12 with bit 3", 0, 12, 0x8, 500, 0, 0, {128, 128, 128}, 224, 3, 16},
                      FxWords{"colour code 14 with bit 3", 0, 0x3E, 0x8, 0, 0, 0, {128, 128, 128}, 128, 3, 16},
                      FxWords{"colour code 0 with bit 3", 0, 0, 0x8, 0, 0, 0, {128, 128, 128}, 64, 3, 16},
                      FxWords{"colour code without bit 3", 0, 12, 0, 0, 0, 0, {128, 128, 128}, 0, 3, 16},
                      FxWords{"a direction in the mode word", 0, 0, 0, 0, 0x3, 0, {128, 128, 128}, 0, 2, 16},
                      FxWords{"segments as the cell mode", 0, 0, 0, 0, 0, 2, {128, 128, 128}, 0, 3, 2}),
    [](const ::testing::TestParamInfo<FxWords>& i) {
        std::string name;
        for (const char* c = i.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// A coloured FX lights its cells in its hue.
TEST_F(PixelMapFxTest, TheHueColoursTheCells) {
    FxInstance* green = pixel_fx(1);
    green->spread = 333;
    post_fx_cue(1, green);
    run(1);
    ticks(12);
    int lit = 0;
    for (uint32_t cell = 0; cell < cells; ++cell) {
        if (out(2 + 3 * cell) == 0) continue;
        ++lit;
        EXPECT_EQ(red(cell), 0) << cell;
        EXPECT_EQ(out(3 + 3 * cell), 0) << cell;
    }
    EXPECT_GT(lit, 0);
}

// The master size of the FX's first head's channel scales it as the size does.
TEST_F(PixelMapFxTest, TheFirstHeadsMasterSizeScalesTheIntensity) {
    es.live_channels[1].master_size = 128;
    post_fx_cue(1, pixel_fx(1));
    run(1);
    ticks(12);
    EXPECT_GT(lit_columns(0, 127), 0) << "one lit cell at 127, as with size 128";
}

TEST_F(PixelMapFxTest, AFadingFxOutlivesItsCueCopy) {
    post_fx_cue(1, pixel_fx(1, 256, fx_times_from_cue), 0, 0);
    Cue second{};   // no FX of its own; old FX fade out over its FX out time
    second.number = 2;
    second.fx_out_fade = 30;
    ASSERT_EQ(engine_post_cue_with_fx(1, &second, 0), 1);
    load(1, {{1, 0, st_halts}, {2, 0, st_halts | st_zero_old_fx}});
    engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(2);
    control(1, 0x4);   // GO: the second step zeroes the FX, which fades out
    ticks(3);
    ASSERT_EQ(live_pixel_map_fx_count(), 1);
    // The show drops the cue while its FX fades: the fade runs on from the words it took.
    engine_post_remove_cue(1);
    ticks(3);
    EXPECT_EQ(live_pixel_map_fx_count(), 1);
    ticks(30);
    EXPECT_EQ(live_pixel_map_fx_count(), 0);
}

TEST_F(PixelMapFxTest, AnEditedRunningCueKeepsItsFxPlayingWithoutFadingInAgain) {
    FxInstance* first = pixel_fx(1, 256, fx_times_from_cue);
    post_fx_cue(1, first, 10, 10);
    EngineStackOptions o;
    o.option_a = so_halt_at_last_step | so_recalculate_on_jumps;
    run(1, o);
    ticks(12);
    ASSERT_NE(timing(), nullptr);
    ASSERT_EQ(timing()->fade_level, 0x10000u);
    // The show edits the running cue: the new copy carries the same FX, now at size 128.
    FxInstance* edited = pixel_fx(1, 128, fx_times_from_cue);
    edited->wave = first->wave;
    post_fx_cue(1, edited, 10, 10);
    tick();
    ASSERT_NE(timing(), nullptr) << "the FX runs on from the new copy";
    EXPECT_EQ(timing()->fade_level, 0x10000u);
    EXPECT_EQ(live_pixel_map_fx_count(), 1);
    ticks(12);
    EXPECT_GT(lit_columns(0, 127), 0) << "one lit cell at the new size";
}

TEST_F(PixelMapFxTest, AnFxEditedWhileItRunsTakesTheNewSpeedAndHueAtOnce) {
    FxInstance* first = pixel_fx(1);
    post_fx_cue(1, first);
    run(1);
    ticks(3);
    ASSERT_NE(timing(), nullptr);
    ASSERT_EQ(timing()->cycle_ms, 1000u);
    // The FX editor changes the running cue's FX in place: half the cycle, another hue.
    FxInstance* edited = pixel_fx(1);
    edited->wave = first->wave;
    edited->period_ms = 500;
    edited->spread = 333;
    Cue cue{};
    cue.number = 1;
    cue.fx_list = edited;
    cue.fx_count = 1;
    ASSERT_EQ(engine_post_cue_fx(1, &cue), 1);
    tick();
    ASSERT_NE(timing(), nullptr);
    EXPECT_EQ(timing()->base_cycle_ms, 500u);
    EXPECT_EQ(timing()->cycle_ms, 500u);
    ASSERT_NE(es.render_list, nullptr);
    PixelMapParams params;
    PixelMapWork work;
    ASSERT_TRUE(pixel_map_fx_parameters(*es.render_list, params, work));
    EXPECT_EQ(params.tint[0], 0);
    EXPECT_EQ(params.tint[1], 255) << "green, the edited hue";
}

// An FX edit sent while the FX runs takes its parameter words in place: the colour-mix code moves
// the mix on at once.
TEST_F(PixelMapFxTest, AnFxEditedWhileItRunsTakesItsNewColourMix) {
    constexpr uint16_t mix_on = 0x8;
    FxInstance* first = pixel_fx(1, 256, mix_on);
    first->extra_words[fx_word_mix_code] = 12;
    post_fx_cue(1, first);
    run(1);
    ticks(3);
    for (auto [code, p3] : {std::pair{14, 128}, {0, 64}, {12, 192}}) {
        SCOPED_TRACE(code);
        FxInstance* edited = pixel_fx(1, 256, mix_on);
        edited->wave = first->wave;
        edited->extra_words[fx_word_mix_code] = uint16_t(code);
        Cue cue{};
        cue.number = 1;
        cue.fx_list = edited;
        cue.fx_count = 1;
        ASSERT_EQ(engine_post_cue_fx(1, &cue), 1);
        tick();
        ASSERT_NE(es.render_list, nullptr);
        PixelMapParams params;
        PixelMapWork work;
        ASSERT_TRUE(pixel_map_fx_parameters(*es.render_list, params, work));
        EXPECT_EQ(params.p3, p3);
    }
}

// An earlier step's FX edited while a later step runs plays on with the edit; once the playback lets
// go at once it stops at once, whatever FX out time either cue has.
TEST_F(PixelMapFxTest, AnEditedEarlierStepsFxPlaysOnAndStopsWithARelease) {
    FxInstance* first = pixel_fx(1, 256, fx_times_from_cue);
    post_fx_cue(10, first, 0, 10);
    Cue later{};
    later.number = 11;
    later.fx_out_fade = 40;
    ASSERT_EQ(engine_post_cue_with_fx(1, &later, 0), 1);
    load(1, {{10, 0, st_halts}, {11, 0, st_halts}});
    engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(3);
    engine_post_playback_control(1, 0, 0x4, 0);   // GO: a step of levels only, the FX runs on
    ticks(2);
    ASSERT_EQ(es.engine_playback_slots[1].cue_number, 11);
    ASSERT_EQ(live_pixel_map_fx_count(), 1);
    FxInstance* running = installed_engine_cue(10)->fx_list;
    FxInstance* edited = pixel_fx(1, 128, fx_times_from_cue);
    edited->wave = first->wave;
    Cue cue{};
    cue.number = 10;
    cue.fx_list = edited;
    cue.fx_count = 1;
    ASSERT_EQ(engine_post_cue_fx(1, &cue), 1);
    tick();
    ASSERT_EQ(live_pixel_map_fx_count(), 1) << "the edited FX plays on";
    EXPECT_TRUE(pixel_map_fx_plays(running));
    engine_post_release_playback(1, 0, 0);
    tick();
    EXPECT_EQ(live_pixel_map_fx_count(), 0);
}

// The FX list an edit sends goes back whether or not it was taken; its grid control block is
// logged as it leaves the renderer.
TEST_F(PixelMapFxTest, AnEditedFxListGoesBackWithItsGridBlockLogged) {
    FxInstance* first = pixel_fx(1);
    post_fx_cue(1, first);
    run(1);
    ticks(3);
    for (uint16_t count : {1, 2}) {   // taken, then of another length and not taken
        SCOPED_TRACE(count);
        FxInstance* edited = pixel_fx(1);
        edited->wave = first->wave;
        if (count == 2) edited->next = pixel_fx(1);
        Cue cue{};
        cue.number = 1;
        cue.fx_list = edited;
        cue.fx_count = count;
        clear_engine_event_log();
        ASSERT_EQ(engine_post_cue_fx(1, &cue), 1);
        tick();
        int logged = 0;
        for (const EngineLogEntry& e : pending_engine_log_entries()) logged += e.code == 33 && e.b == 0;
        EXPECT_EQ(logged, count);
        EXPECT_EQ(live_pixel_map_fx_count(), 1) << "the running FX plays on";
    }
}

// A pixel-map FX of an earlier step runs on through a step that only sets levels, as any FX
// does; a step that zeroes old FX fades it out over the cue's FX out time.
TEST_F(PixelMapFxTest, AnEarlierStepsFxRunsOnUnlessTheStepZeroesOldFx) {
    struct Case {
        const char* name;
        uint16_t slot;
        uint32_t second_step_flags;
        bool runs_on;
    };
    auto lit = [&] {
        for (uint32_t cell = 0; cell < cells; ++cell)
            if (red(cell)) return true;
        return false;
    };
    for (const Case& c : {Case{"levels only", 1, st_halts, true}, Case{"zero old fx", 2, st_halts | st_zero_old_fx, false}}) {
        SCOPED_TRACE(c.name);
        const uint16_t fx_cue = uint16_t(10 * c.slot), level_cue = uint16_t(10 * c.slot + 1);
        post_fx_cue(fx_cue, pixel_fx(1));
        PlaybackTest::post_cue(level_cue, {{30, 100}});
        load(c.slot, {{fx_cue, 0, st_halts}, {level_cue, 0, c.second_step_flags}});
        engine_post_activate_playback(c.slot, 256, 0, 0, 0, 256, 256, 256, 0, 0);
        ticks(3);
        ASSERT_EQ(live_pixel_map_fx_count(), 1);
        ASSERT_TRUE(lit());
        control(c.slot, 0x4);   // GO to the second step
        ticks(3);
        ASSERT_EQ(es.engine_playback_slots[c.slot].step, 1);
        EXPECT_EQ(live_pixel_map_fx_count(), c.runs_on ? 1 : 0);
        EXPECT_EQ(lit(), c.runs_on);
        engine_post_release_playback(c.slot, 0, 0);
        ticks(3);
        EXPECT_EQ(live_pixel_map_fx_count(), 0) << "a released playback's FX stop";
    }
}

// A stack going round to its FX step again keeps one instance of that FX on the grid, also when
// the show sent a new copy of the FX's cue in between.
TEST_F(PixelMapFxTest, AStackComingRoundToItsFxStepAgainKeepsOneInstance) {
    FxInstance* fx = pixel_fx(1);
    post_fx_cue(1, fx);
    PlaybackTest::post_cue(2, {{30, 100}});
    load(1, {{1, 0, st_halts}, {2, 0, st_halts}});
    engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(2);
    for (int round = 0; round < 40; ++round) {
        control(1, 0x4);
        ticks(2);
        if (es.engine_playback_slots[1].step == 1) post_fx_cue(1, fx);   // cue 1 edited while it does not run
        ticks(2);
    }
    EXPECT_EQ(live_pixel_map_fx_count(), 1);
}

// An edit that takes the pixel-map FX out of the running cue stops it.
TEST_F(PixelMapFxTest, AnEditThatRemovesTheFxFromTheRunningCueStopsIt) {
    post_fx_cue(1, pixel_fx(1));
    run(1);
    ticks(2);
    ASSERT_EQ(live_pixel_map_fx_count(), 1);
    PlaybackTest::post_cue(1, {{30, 100}});
    ticks(2);
    EXPECT_EQ(live_pixel_map_fx_count(), 0);
    for (uint32_t c = 0; c < cells; ++c) EXPECT_EQ(red(c), 0) << "cell " << c;
}

TEST_F(PixelMapFxTest, ThePreviewProgrammersFxNeverReachesTheLiveGrid) {
    post_fx_cue(1, pixel_fx(1));
    load(slot_preview_programmer, {{1, 0, st_halts}});
    engine_post_activate_playback(slot_preview_programmer, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(12);
    EXPECT_EQ(live_pixel_map_fx_count(), 0);
    for (uint32_t c = 0; c < cells; ++c) EXPECT_EQ(red(c), 0) << "cell " << c;
}

// The engine copy of a pixel-map FX carries a control block for its group's automatic grid: that
// grid's size and number, the group's first head as its control channel, pixel space for images
// A, B and the volume state, and a link back to the copy. Without the grid there is no block and
// the FX does not play.
TEST_F(PixelMapFxTest, TheCopyCarriesAControlBlockForTheGroupsAutomaticGridOrNone) {
    for (const bool with_grid : {true, false}) {
        SCOPED_TRACE(with_grid ? "with the grid" : "without the grid");
        if (!with_grid) {
            free_grid(grid_table[grid_number]);
            grid_table[grid_number] = nullptr;
        }
        FxInstance* copy = clone_fx_instance(pixel_fx(1));
        ASSERT_NE(copy, nullptr);
        if (with_grid) {
            const PixelMapInstance* b = copy->pixel_map;
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->grid, grid_number);
            EXPECT_EQ(b->image_columns, columns);
            EXPECT_EQ(b->image_rows, rows);
            EXPECT_EQ(b->control, group_members[0]);
            EXPECT_EQ(b->fx, copy);
            EXPECT_EQ(b->image_a, reinterpret_cast<const uint32_t*>(b + 1));
            EXPECT_EQ(b->image_b, b->image_a + cells);
            EXPECT_EQ(b->volume_state, b->image_b + cells);
            EXPECT_EQ(b->volume_state[cells - 1], 0u);
            EXPECT_EQ(copy->pixel_map_run.base_cycle_ms, 1000u);
            EXPECT_EQ(copy->pixel_map_run.fade_level, 0x10000u);
            EXPECT_EQ(copy->pixel_map_run.size_scale, 256);
        } else {
            EXPECT_EQ(copy->pixel_map, nullptr);
        }
        free_fx_instance(copy);

        const uint16_t slot = with_grid ? 1 : 2;
        post_fx_cue(slot, pixel_fx(1));
        load(slot, {{slot, 0, st_halts}});
        engine_post_activate_playback(slot, 256, 0, 0, 0, 256, 256, 256, 0, 0);
        ticks(12);
        EXPECT_EQ(live_pixel_map_fx_count(), with_grid ? 1 : 0);
        const FxInstance* played = es.engine_playback_slots[slot].cue_data ? es.engine_playback_slots[slot].cue_data->fx_list : nullptr;
        ASSERT_NE(played, nullptr);
        EXPECT_EQ(pixel_map_fx_timing(es.engine_playback_slots[slot], played) != nullptr, with_grid);
        int lit = 0;
        for (uint32_t c = 0; c < cells; ++c) lit += red(c) != 0;
        EXPECT_EQ(lit > 0, with_grid);
        engine_post_release_playback(slot, 0, 0);
        ticks(3);
    }
}

// Two playbacks playing the same pixel-map FX on one grid each render from their own copy's block.
TEST_F(PixelMapFxTest, EachPlaybackRendersFromItsOwnCopysBlock) {
    post_fx_cue(1, pixel_fx(1, 256));
    post_fx_cue(2, pixel_fx(1, 128));
    load(1, {{1, 0, st_halts}});
    load(2, {{2, 0, st_halts}});
    engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    engine_post_activate_playback(2, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(2);
    ASSERT_EQ(live_pixel_map_fx_count(), 2);
    const PixelMapWork* works[2] = {};
    const uint16_t intensities[2] = {255, 128};
    for (uint16_t slot : {1, 2}) {
        SCOPED_TRACE(slot);
        FxInstance* fx = es.engine_playback_slots[slot].cue_data->fx_list;
        PixelMapInstance* b = fx->pixel_map;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->fx, fx);
        EXPECT_EQ(b->slot, slot);
        bool listed = false;
        for (const PixelMapInstance* r = es.render_list; r; r = r->render_next) listed |= r == b;
        EXPECT_TRUE(listed) << "the copy's own block is on the render list";
        works[slot - 1] = pixel_map_fx_work(*b);
        ASSERT_NE(works[slot - 1], nullptr);
        PixelMapParams params;
        PixelMapWork work;
        ASSERT_TRUE(pixel_map_fx_parameters(*b, params, work));
        EXPECT_EQ(params.intensity, intensities[slot - 1]);
    }
    EXPECT_NE(works[0], works[1]);
}

// Two playbacks running the same cue share its copy, and so its one block: it plays once, for the
// playback that started it, without fading in again, and goes on when the other lets go.
TEST_F(PixelMapFxTest, TwoPlaybacksOfOneCuePlayItsFxOnce) {
    post_fx_cue(1, pixel_fx(1, 256, fx_times_from_cue), 10, 0);
    load(1, {{1, 0, st_halts}});
    load(2, {{1, 0, st_halts}});
    engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(12);
    engine_post_activate_playback(2, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(2);
    ASSERT_EQ(es.engine_playback_slots[1].cue_data, es.engine_playback_slots[2].cue_data);
    EXPECT_EQ(live_pixel_map_fx_count(), 1);
    const FxInstance* fx = es.engine_playback_slots[1].cue_data->fx_list;
    ASSERT_NE(pixel_map_fx_timing(es.engine_playback_slots[1], fx), nullptr);
    EXPECT_EQ(pixel_map_fx_timing(es.engine_playback_slots[1], fx)->fade_level, 0x10000u);
    EXPECT_EQ(pixel_map_fx_timing(es.engine_playback_slots[2], fx), nullptr);
    engine_post_release_playback(2, 0, 0);
    ticks(12);
    EXPECT_EQ(live_pixel_map_fx_count(), 1);
    EXPECT_GT(lit_columns(0, 253), 0);
}

// A chase step whose pixel-map FX fades out is replaced by the show and its playback let go: the
// engine keeps rendering the FX from the copy's block until the fade ends, and only then gives the
// copy back, once.
TEST_F(PixelMapFxTest, AFadingFxHoldsItsCueCopyUntilItStops) {
    post_fx_cue(1, pixel_fx(1, 256, fx_times_from_cue), 0, 20);
    Cue second{};   // no FX of its own; old FX fade out over its FX out time
    second.number = 2;
    second.fx_out_fade = 20;
    ASSERT_EQ(engine_post_cue_with_fx(1, &second, 0), 1);
    load(1, {{1, 0, st_halts}, {2, 0, st_halts | st_zero_old_fx}});
    engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(12);
    const Cue* first = es.engine_playback_slots[1].cue_data;
    ASSERT_NE(first, nullptr);
    auto brightest = [&] {
        uint8_t m = 0;
        for (uint32_t c = 0; c < cells; ++c) m = std::max(m, red(c));
        return m;
    };
    ASSERT_EQ(brightest(), 253);
    control(1, 0x4);   // GO: the second step zeroes the FX, which fades out
    tick();
    post_fx_cue(1, pixel_fx(1, 256, fx_times_from_cue), 0, 20);   // the show replaces the step's cue
    tick();
    int given_back = 0, fading_ticks = 0, given_back_at = -1;
    std::vector<uint8_t> falling;
    for (int t = 0; t < 40; ++t) {
        tick();
        const bool playing = live_pixel_map_fx_count() > 0;
        if (playing) ++fading_ticks, falling.push_back(brightest());
        for (const EngineCommand& e : take(ev_free_cue))
            if (get_pointer<Cue>(e, 0) == first) ++given_back, given_back_at = t;
        if (!playing && given_back) break;
        ASSERT_FALSE(playing && given_back) << "the copy went back while its FX played, tick " << t;
    }
    EXPECT_GE(fading_ticks, 14) << "the fade runs its course";
    ASSERT_GE(falling.size(), 10u);
    EXPECT_GT(falling[5], 0);
    for (size_t i = 1; i < falling.size(); ++i) EXPECT_LE(falling[i], falling[i - 1]) << "tick " << i;
    EXPECT_EQ(given_back, 1);
    EXPECT_GE(given_back_at, fading_ticks - 1);
    tick();
    for (uint32_t c = 0; c < cells; ++c) EXPECT_EQ(red(c), 0) << "cell " << c;
}

// A held playback whose release resets it starts again on its first step: the FX of the step
// it held on fades out over its FX out time when the first step has none, as on a release.
TEST_F(PixelMapFxTest, AHeldPlaybackStartedAgainFadesOutTheFxItsFirstStepLacks) {
    Cue plain{};
    plain.number = 2;
    ASSERT_EQ(engine_post_cue_with_fx(1, &plain, 0), 1);
    post_fx_cue(1, pixel_fx(1), 0, 10);
    EngineStackOptions o;
    o.option_a = so_release_resets;
    load(1, {{2, 0, st_halts}, {1, 0, st_halts}}, o);
    engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(2);
    control(1, 0x4);   // GO: the second step's FX starts
    ticks(12);
    ASSERT_EQ(live_pixel_map_fx_count(), 1);
    engine_post_release_playback(1, 0, 1);   // hold
    tick();
    engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    tick();
    ASSERT_EQ(es.engine_playback_slots[1].cue_number, 2) << "started again on its first step";
    ticks(12);
    EXPECT_EQ(live_pixel_map_fx_count(), 0) << "the held step's FX faded out";
    for (uint32_t c = 0; c < cells; ++c) EXPECT_EQ(red(c), 0) << "cell " << c;
}

// An engine reset while a pixel-map FX plays stops it and frees its working images, and gives
// its cue copy back once.
TEST_F(PixelMapFxTest, AnEngineResetStopsAPlayingFxAndFreesItsWork) {
    post_fx_cue(1, pixel_fx(1, 256));
    load(1, {{1, 0, st_halts}});
    engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(12);
    const Cue* copy = es.engine_playback_slots[1].cue_data;
    ASSERT_NE(copy, nullptr);
    const FxInstance* fx = copy->fx_list;
    ASSERT_TRUE(pixel_map_fx_plays(fx));
    ASSERT_NE(pixel_map_fx_work(*fx->pixel_map), nullptr);
    take(ev_free_cue);
    engine_init();   // what the reset command ends with, before its copies are freed here
    EXPECT_FALSE(pixel_map_fx_plays(fx)) << "the FX stopped with the reset";
    EXPECT_EQ(pixel_map_fx_work(*fx->pixel_map), nullptr) << "its working images went with it";
    EXPECT_EQ(live_pixel_map_fx_count(), 0);
    tick();   // takes the events the reset left, and frees the copies they hand back
    int given_back = 0;
    for (const EngineCommand& e : take(ev_free_cue)) given_back += get_pointer<Cue>(e, 0) == copy;
    EXPECT_EQ(given_back, 1);
}

struct CycleCase {
    uint16_t fx_rate, level_b;
    uint32_t options, flags, cycle;
};

TEST(PixelMapFxTiming, TheCycleTimeFollowsTheRatesTheFaderAndThePause) {
    const CycleCase cases[] = {
        {256, 256, 0, 0, 1000},
        {128, 256, 0, 0, 500},                            // the FX rate scales the cycle
        {128, 256, so_masters_leave_level, 0, 1000},      // unless masters leave the level alone
        {256, 128, so_fader_fx_speed, 0, 2000},           // the fader controls the speed
        {128, 128, so_fader_fx_speed, 0, 1000},           // both: 1000 x 128 >> 8, then the fader curve
        {256, 256, 0, pb_fx_paused, 0x1000000},           // paused
    };
    for (const CycleCase& k : cases) {
        EngineStack stack{};
        stack.options.option_a = k.options;
        EnginePlayback p{};
        p.stack = &stack;
        p.fx_rate = k.fx_rate;
        p.level_b = k.level_b;
        p.flags = k.flags;
        PixelMapFxTiming t;
        t.base_cycle_ms = 1000;
        EXPECT_EQ(update_fx_instance_cycle(p, t), 1);
        EXPECT_EQ(t.cycle_ms, k.cycle) << "rate " << k.fx_rate << " level " << k.level_b << " options " << k.options;
    }
}

TEST(PixelMapFxTiming, FadesInAndOutByTheCuesFxTimesUnlessTheStepIsAnUntimedFirstChaseStep) {
    Cue cue{};
    cue.fx_in_fade = 10;
    cue.fx_out_fade = 20;
    EnginePlayback p{};
    p.fx_rate = 256;
    p.cue_data = &cue;
    PixelMapFxTiming t;
    start_fx_instance_fade_in(p, t, true);
    EXPECT_EQ(t.fade_level, 0u);
    EXPECT_EQ(t.fade_step, 6553);
    EXPECT_EQ(start_fx_instance_fade_out(p, t), 0);
    EXPECT_EQ(t.fade_step, -3276);

    p.flags = pb_first_chase_untimed;
    start_fx_instance_fade_in(p, t, true);
    EXPECT_EQ(t.fade_level, 0x10000u);
    EXPECT_EQ(t.fade_step, 0);
    EXPECT_EQ(start_fx_instance_fade_out(p, t), 1);

    // Without a cue the instance's own fade-out time counts.
    p.flags = 0;
    p.cue_data = nullptr;
    t.own_fade_out = 0;
    EXPECT_EQ(start_fx_instance_fade_out(p, t), 1);
    t.own_fade_out = 4;
    EXPECT_EQ(start_fx_instance_fade_out(p, t), 0);
    EXPECT_EQ(t.fade_step, -0x4000);
}

struct SizeCase {
    uint32_t options;
    uint16_t function, level_b, function_level, start, fx_in, fx_out;
    bool with_cue;
    uint16_t target, scale_now;
    int32_t step;
};

TEST(PixelMapFxTiming, TheSizeFadesToTheFadersTarget) {
    const SizeCase cases[] = {
        {so_fader_fx_size, 0, 255, 0, 256, 0, 0, true, 256, 256, 0},
        {so_fader_fx_size, 0, 26, 0, 256, 0, 0, true, 1, 1, 0},
        {so_fader_fx_size, 0, 25, 0, 256, 0, 0, true, 0, 0, 0},       // at 25 or less: off at once
        {so_fader_fx_size, 0, 25, 0, 256, 0, 10, true, 0, 256, -25},  // or over the FX out time
        {0, 3, 0, 100, 256, 0, 0, false, 100, 100, 0},                // fader function 3: its level
        {0, 0, 0, 0, 0, 4, 0, true, 256, 0, 64},                      // up over the FX in time
        {0, 0, 0, 0, 255, 4, 0, true, 256, 255, 1},                   // at least one a tick
    };
    for (const SizeCase& k : cases) {
        EngineStack stack{};
        stack.options.option_a = k.options;
        stack.options.function_code = k.function;
        Cue cue{};
        cue.fx_in_fade = k.fx_in;
        cue.fx_out_fade = k.fx_out;
        EnginePlayback p{};
        p.stack = &stack;
        p.level_b = k.level_b;
        p.function_level = k.function_level;
        p.cue_data = k.with_cue ? &cue : nullptr;
        PixelMapFxTiming t;
        t.size_scale = k.start;
        EXPECT_EQ(start_fx_instance_size_fade(p, t), 1);
        EXPECT_EQ(t.size_target, k.target) << "level_b " << k.level_b;
        EXPECT_EQ(t.size_scale, k.scale_now) << "level_b " << k.level_b;
        EXPECT_EQ(t.size_step, k.step) << "level_b " << k.level_b;
        // The steps reach the target and stay there.
        for (int i = 0; i < 300; ++i) step_fx_instance_timing(t);
        EXPECT_EQ(t.size_scale, k.target);
    }
}

}  // namespace
}  // namespace engine_test
