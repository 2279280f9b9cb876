// One engine step with pixel maps: 20 pixel-map heads on one 64 x 64 grid of RGB heads (12,288
// channels). Eighteen play shapes under generated effects (bar chases, rainbows, sparkle, tiles,
// scrolls) with zoom and rotation on some; two play 64 x 64 movies of 100 frames and blend over
// the others. Every channel the grid feeds is computed and output each step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_tick.h"
#include "core/engine/engine_walk_team.h"
#include "core/engine/pixel_map_pictures.h"
#include "core/engine/pixel_map_render.h"
#include "core/engine/pixel_map_types.h"

namespace {

using namespace engine;

constexpr uint16_t side = 64;
constexpr uint32_t cells = uint32_t(side) * side;
constexpr uint32_t grid_channels = cells * 3;   // 12,288
constexpr uint16_t grid_number = 1;
constexpr int instances = 20;

std::vector<PixelGridCell> grid_cells(cells);

bool open_grid(uint16_t number, PixelGridView* out) {
    if (number != grid_number) return false;
    out->number = grid_number;
    out->width = out->height = side;
    out->cells = grid_cells.data();
    return true;
}

uint32_t control_of(int i) { return grid_channels + 1 + uint32_t(i) * 64; }

void set(uint32_t control, uint32_t offset, uint8_t value) { es.live_channels[control + offset].level() = uint16_t(value << 8); }

void build_pixel_show() {
    static bool built = false;
    if (built) return;
    built = true;
    set_engine_universe_capacity(max_universes);
    engine_init();
    drain_engine_commands();
    while (process_engine_events() > 0) {
    }
    es.universe_count = 32;
    es.channel_count = max_channels;
    for (uint32_t u = 0; u < es.universe_count; ++u) es.universe_flags[u] = 0x80000000u;
    es.settings.output_holdoff = 0;
    engine_hooks().open_pixel_grid = &open_grid;
    for (uint32_t i = 0; i < cells; ++i) {
        grid_cells[i] = PixelGridCell{i + 1, {1 + 3 * i, 2 + 3 * i, 3 + 3 * i}, 0, uint16_t(0x1 | pixel_cell_rgb_head), 0};
        for (uint32_t k = 0; k < 3; ++k) {
            EngineChannel& c = es.live_channels[1 + 3 * i + k];
            c.high_limit() = 0xffff;
            c.attribute = uint16_t(16 + k);
            c.head_offset = uint16_t(k);
        }
    }
    // Two movies of 100 frames, a moving gradient.
    for (uint32_t m = 0; m < 2; ++m) {
        auto movie = std::make_unique<PixelPicture>();
        movie->index = 1024 + m;
        movie->width = movie->height = side;
        movie->frame_count = 100;
        movie->pixels.resize(size_t(cells) * 100);
        movie->frame_ms.assign(100, 40);
        for (uint32_t f = 0; f < 100; ++f)
            for (uint32_t p = 0; p < cells; ++p) movie->pixels[f * cells + p] = (p + f * 3 + m * 77) * 0x010203u & 0xffffff;
        hand_over_picture(std::move(movie));
    }
    static constexpr uint8_t effects[] = {1, 2, 5, 6, 7, 27, 28, 29, 30, 31, 16, 17, 20, 21, 0, 0, 1, 6};
    for (int i = 0; i < instances; ++i) {
        const uint32_t ctl = control_of(i);
        for (uint32_t k = 0; k < 57; ++k) {
            EngineChannel& c = es.live_channels[ctl + k];
            c.high_limit() = 0xffff;
            c.head_offset = uint16_t(k);
        }
        es.live_channels[ctl].flags() = ch_pixmap_b;
        set(ctl, 0, 255);
        for (uint32_t k = 1; k <= 3; ++k) set(ctl, k, uint8_t(60 + i * 9 + k * 20));
        for (uint32_t k : {4u, 6u, 8u, 10u}) set(ctl, k, 128);
        set(ctl, 29, grid_number);
        set(ctl, 37, 128);   // movie speed
        if (i >= instances - 2) {
            set(ctl, 17, 64);   // movie bank: pictures 1024 and 1025
            set(ctl, 18, uint8_t(i - (instances - 2)));
            set(ctl, 27, 20);   // blend: add, limited
        } else {
            set(ctl, 17, 0);
            set(ctl, 18, uint8_t(i % 2 ? 255 : 6));   // white, or a cross
            set(ctl, 32, effects[i]);
            set(ctl, 33, uint8_t(100 + i * 7));
            set(ctl, 35, uint8_t(i * 13));
            set(ctl, 27, uint8_t(i % 3 == 0 ? 2 : 20));
            if (i % 4 == 1) set(ctl, 8, 100), set(ctl, 10, 100);   // zoomed
            if (i % 5 == 2) set(ctl, 14, 140);                     // rotating
        }
        claim_pixmap_instance(ctl);
    }
}

void BM_EngineStepWithPixelMaps(benchmark::State& state) {
    build_pixel_show();
    for (auto _ : state) run_engine_step();
    state.counters["instances"] = instances;
    state.counters["grid_channels"] = grid_channels;
}
BENCHMARK(BM_EngineStepWithPixelMaps)->Unit(benchmark::kMicrosecond);

// The same step at the engine's own pace: each step follows a pause in which the walk helpers
// went to sleep, as at every 30 ms tick. The argument is the number of helpers, so the pass shared
// with them and the pass on the engine thread alone show side by side.
void BM_EngineStepWithPixelMapsPaced(benchmark::State& state) {
    build_pixel_show();
    const uint32_t helpers = walk_helper_count();
    set_walk_helper_count(uint32_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        state.ResumeTiming();
        run_engine_step();
    }
    set_walk_helper_count(helpers);
}
BENCHMARK(BM_EngineStepWithPixelMapsPaced)->Arg(3)->Arg(0)->Unit(benchmark::kMicrosecond);

// The renderer's pass alone: every instance sampled and blended, without the channel levels.
void BM_PixelMapPass(benchmark::State& state) {
    build_pixel_show();
    for (auto _ : state) render_pixel_maps();
}
BENCHMARK(BM_PixelMapPass)->Unit(benchmark::kMicrosecond);

}  // namespace
