// The patch at its largest: 200 universes filled with 16-channel heads (6400 heads, 102400
// channels). Measures the index rebuild every patch change ends with, and patching the whole rig.
#include <benchmark/benchmark.h>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/programmer/programmer_show_hooks.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/patching.h"

namespace {

Personality* setup_console() {
    // Patching tells the programmer of each new head, as in the console.
    install_programmer_show_hooks();
    console_settings.universe_count = 200;
    clear_personality_list();
    allocate_channel_slots();
    return generic_spot_16ch();
}

uint32_t patch_whole_rig(Personality* spot) {
    patch_batch_active = 1;
    uint32_t address = 1, heads = 0;
    while ((address = find_free_address(address, spot)) != 0) {
        patch_personality_at(address, ++heads, spot, "Spot");
        address += spot->channel_count;
    }
    patch_batch_active = 0;
    rebuild_patch_indexes();
    return heads;
}

void BM_RebuildPatchIndexes(benchmark::State& state) {
    Personality* spot = setup_console();
    patch_sort_mode = static_cast<uint16_t>(state.range(0));
    const uint32_t heads = patch_whole_rig(spot);
    for (auto _ : state) benchmark::DoNotOptimize(rebuild_patch_indexes());
    state.counters["heads"] = heads;
    state.counters["channels"] = patched_channel_count;
    patch_sort_mode = 0;
}
BENCHMARK(BM_RebuildPatchIndexes)->Arg(0)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_FullPatch200Universes(benchmark::State& state) {
    Personality* spot = setup_console();
    uint32_t heads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_channel_slots();
        spot->usage_count = 0;
        state.ResumeTiming();
        heads = patch_whole_rig(spot);
    }
    state.counters["heads"] = heads;
}
BENCHMARK(BM_FullPatch200Universes)->Unit(benchmark::kMillisecond);

}  // namespace
