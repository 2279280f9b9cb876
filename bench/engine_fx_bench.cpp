// One engine step with FX: 2000 heads of 16 channels, 202 playbacks each holding its own ten
// heads at its own level under a grand master (fader x master >> 8, as the faders send it), and
// 100 FX instances of 20 heads each (a four-step wave on the intensity channels, phases spread
// across the heads) started by the first 100 playbacks' cues. Every step one fader moves, so
// the step includes a level command, its rescale and the FX size and speed pass.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_fx.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_tick.h"
#include "core/show/fx_table.h"

namespace {

using namespace engine;

constexpr uint32_t heads = 2000;
constexpr uint32_t head_size = 16;
constexpr int playbacks = 202;
constexpr int fx_instances = 100;
// Dividing 2000 heads by 100 instances leaves no remainder, so instance p takes heads p * 20 to p
// * 20 + 19 and the FX together cover every head exactly once.
constexpr uint32_t fx_heads = heads / fx_instances;   // 20
constexpr uint32_t grand_master = 200;

// Heads count from 0 but channels from 1: head 0 starts at channel 1, head 1 at channel 17.
uint32_t head_channel(uint32_t head) { return head * head_size + 1; }
// The remainder of 193 keeps faders within 64 to 256, so none goes to zero. With shift 0, playback
// 1 gets 64 + 7 = 71.
uint16_t fader_of(int p, uint32_t shift) { return uint16_t(64 + (uint32_t(p) * 7 + shift) % 193); }
// A full fader of 256 comes out at 200, the lowest one of 64 at 50.
uint16_t level_under_master(uint16_t fader) { return uint16_t((uint32_t(fader) * grand_master) >> 8); }

void drain_all() {
    drain_engine_commands();
    while (process_engine_events() > 0) {
    }
}

void build_fx_show() {
    // The benchmark library calls the benchmark function several times, so the show is built on
    // the first call and later calls carry on with the same engine state.
    static bool built = false;
    if (built) return;
    built = true;
    set_engine_universe_capacity(max_universes);
    engine_init();
    drain_all();
    es.universe_count = max_universes;
    es.channel_count = max_channels;
    for (uint32_t u = 0; u < max_universes; ++u) es.universe_flags[u] = 0x80000000u;
    es.settings.output_holdoff = 0;
    for (uint32_t n = 1; n <= heads * head_size; ++n) {
        EngineChannel& c = es.live_channels[n];
        const uint32_t k = (n - 1) % head_size;
        c.high_limit() = 0xffff;
        c.attribute = uint16_t(k);
        c.head_offset = uint16_t(k);
        // Points each channel at the first channel of its own head: for n = 18, k is 1 and the
        // result is 17.
        c.dark_channel = n - k;
        // The | binds tighter than the conditional, so 0x10 goes to the LTP channels and not to
        // the intensity channel.
        c.flags() = k == 0 ? uint32_t(ch_intensity) : uint32_t(ch_ltp) | 0x10u;
    }

    FxWave* wave = new_fx_wave(1, 1, 1, 4);
    const uint8_t steps[] = {0, 255, 128, 255};
    // The wave value sits in the low byte and a 1 in the high byte, so 128 is stored as 384.
    for (int t = 0; t < 4; ++t) wave->samples[t] = uint16_t(steps[t] | (1 << 8));
    std::vector<FxInstance*> show_fx;
    for (int p = 0; p < playbacks; ++p) {
        // The playback's own heads: intensity and two LTP channels each.
        std::vector<CueEntry> entries;
        // Multiplying before dividing spreads the remainder, so the shares meet without gap or
        // overlap: playback 0 gets heads 0 to 8, playback 1 heads 9 to 18.
        for (uint32_t h = uint32_t(p) * heads / playbacks; h < uint32_t(p + 1) * heads / playbacks; ++h)
            for (uint32_t k = 0; k < 3; ++k) entries.push_back(CueEntry{head_channel(h) + k, uint8_t(100 + k * 40), 0, 0});
        Cue cue{};
        cue.number = uint16_t(p + 1);
        cue.entry_count = uint32_t(entries.size());
        // Taken after the last push_back, since a growing vector may move its storage and leave
        // this pointer dangling.
        cue.entries = entries.data();
        cue.int_in_fade = 20;
        cue.int_out_fade = 20;
        cue.fx_in_fade = 10;
        cue.fx_out_fade = 10;
        FxInstance* fx = nullptr;
        if (p < fx_instances) {
            fx = new_fx_instance(fx_heads, 0, 0, 0);
            fx->wave = wave;
            fx->options = 0x80;
            fx->fade_in = 10;
            // Phases run 0, 50, 100 and so on to 950, an even spread of the 20 heads over 1000.
            for (uint32_t m = 0; m < fx_heads; ++m)
                fx->channels[m] = FxChannelEntry{head_channel(uint32_t(p) * fx_heads + m), 1000 + int32_t(p) * 10,
                                                 1000, 200, uint16_t(m * 1000 / fx_heads), 0x2};
            cue.fx_list = fx;
            cue.fx_count = 1;
            show_fx.push_back(fx);
        }
        engine_post_cue_with_fx(0, &cue, 0);
        CueStep step{};
        step.cue_number = cue.number;
        step.step_flags = st_halts;
        CueStack stack{};
        stack.number = uint16_t(p + 1);
        stack.step_count = 1;
        stack.steps = &step;
        EngineStackOptions o;
        o.option_a = p % 3 == 0 ? uint32_t(so_fader_fx_size) : p % 3 == 1 ? uint32_t(so_fader_fx_speed) : 0u;
        engine_post_load_stack(uint16_t(p), &stack, o, 0, 0);
        const uint16_t level = level_under_master(fader_of(p, 0));
        engine_post_activate_playback(uint16_t(p), level, 0, 0, 0, fader_of(p, 0), 256, 256, 0, 0);
        // Drained inside the loop, while the cue, entries, step and stack whose addresses were
        // posted still exist.
        drain_all();
    }
    for (FxInstance* f : show_fx) free_fx_instance(f);   // the engine runs its own copies
    free_fx_wave(wave);
    for (int i = 0; i < 40; ++i) {   // past the fades
        run_engine_step();
        drain_all();
    }
}

void BM_EngineStepFx(benchmark::State& state) {
    build_fx_show();
    uint32_t fx_channels = 0;
    for (uint32_t n = 1; n <= es.channel_count; ++n) fx_channels += es.live_channels[n].fx_owner != nullptr;
    uint32_t shift = 0;
    int moved = 0;
    for (auto _ : state) {
        // One round of 202 faders adds 202 to shift, which is 9 modulo 193, so from the second
        // round on a fader always differs from its previous value.
        const uint16_t fader = fader_of(moved, ++shift);
        engine_post_playback_levels(uint16_t(moved), level_under_master(fader), 0, fader, 0xffffffffu);
        moved = (moved + 1) % playbacks;
        // The level command has to be drained before the step, or its rescale would fall into the
        // next iteration.
        drain_engine_commands();
        run_engine_step();
        benchmark::DoNotOptimize(es.engine_channel_buffers.output[0]);
        process_engine_events();
    }
    uint32_t running = 0;
    for (EnginePlayback* p = es.active_playbacks; p; p = p->next) ++running;
    state.counters["playbacks"] = running;
    state.counters["fx_channels"] = fx_channels;
    state.counters["active_channels"] = es.live_active.count;
}
BENCHMARK(BM_EngineStepFx)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
