// The TIMELINE window over the largest patch: 200 universes of 16-channel heads (102400
// channels) and a stack of 16 steps, each setting the intensity and position of 1000 heads.
// Measures a redraw of the unchanged timeline against one whose channel rows must be rebuilt.
#include <benchmark/benchmark.h>

#include "console/cues/timeline_rows.h"
#include "console/cues/timeline_state.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/cue_table.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/patching.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"

namespace {

constexpr uint16_t steps = 16, heads_per_step = 1000;

void setup_timeline(uint16_t view) {
    static bool ready = false;
    if (!ready) {
        console_settings.universe_count = 200;
        clear_personality_list();
        allocate_channel_slots();
        Personality* spot = generic_spot_16ch();
        patch_batch_active = 1;
        uint32_t address = 1, heads = 0;
        while ((address = find_free_address(address, spot)) != 0) {
            patch_personality_at(address, ++heads, spot, "Spot");
            address += spot->channel_count;
        }
        patch_batch_active = 0;
        rebuild_patch_indexes();
        CueStack* s = new_cue_stack(1);
        s->steps = new_cue_steps(steps);
        s->step_count = steps;
        for (uint16_t i = 0; i < steps; ++i) {
            Cue* c = new_cue(uint16_t(i + 1), 2 * heads_per_step, 0);
            for (uint32_t h = 0; h < heads_per_step; ++h) {
                const uint32_t head = head_start_order[(h * 7 + i) % patched_head_count];
                c->entries[2 * h] = {head, uint8_t(i * 16), 0, 0};
                c->entries[2 * h + 1] = {head + 1, uint8_t(255 - i * 16), 0, 0};
            }
            cue_table[i + 1] = c;
            s->steps[i].cue_number = uint16_t(i + 1);
            s->steps[i].cue_id = float(i + 1);
        }
        cue_stack_table[1] = s;
        ready = true;
    }
    reset_timeline_state();
    timeline_state.shown = cue_stack_table[1];
    timeline_state.stack_number = 1;
    timeline_state.view = view;
    ConsoleWindow* w = console_window(timeline_window_id);
    w->client_width = 1000;
    w->client_height = 700;
    w->title_height = 20;
    w->first_item = w->cursor = 0;
}

// What a repaint asks for: the draw, then every cell on screen.
void redraw() {
    timeline_draw(timeline_window_id);
    ConsoleWindow* w = console_window(timeline_window_id);
    WindowCell cell{};
    const uint32_t shown = 40 * w->columns;
    for (uint32_t item = 0; item < shown && item < w->item_count; ++item) {
        cell = WindowCell{};
        timeline_item_text(timeline_window_id, item, &cell);
    }
    benchmark::DoNotOptimize(cell);
}

void BM_TimelineRedrawUnchanged(benchmark::State& state) {
    setup_timeline(uint16_t(state.range(0)));
    redraw();
    for (auto _ : state) redraw();
    state.counters["rows"] = double(timeline_rows.rows.size());
}
BENCHMARK(BM_TimelineRedrawUnchanged)->Arg(timeline_view_graph)->Arg(timeline_view_values)->Unit(benchmark::kMicrosecond);

// The same redraw from a fresh window state each time: the first draw after a stack was chosen.
void BM_TimelineRedrawRebuildingRows(benchmark::State& state) {
    setup_timeline(uint16_t(state.range(0)));
    for (auto _ : state) {
        timeline_rows = TimelineRowData{};
        redraw();
    }
    state.counters["rows"] = double(timeline_rows.rows.size());
}
BENCHMARK(BM_TimelineRedrawRebuildingRows)->Arg(timeline_view_graph)->Arg(timeline_view_values)->Unit(benchmark::kMicrosecond);

}  // namespace
