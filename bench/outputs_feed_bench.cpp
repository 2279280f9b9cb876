// The OUTPUTS window's feed on the largest console (200 universes, 102400 channels), one GUI pass
// each: the read requests, the engine's answers and their copies into the window's data, with the
// levels unchanged. The patch decides the cost: the sources are asked for up to the last patched
// head's channels, so a console with few heads patched pays for those alone.
#include <benchmark/benchmark.h>

#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/shell_state.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/setup/outputs_window.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t universes = 200;

// Spots patched over the first `patched` universes; window 1 shown in the HEADS sheet.
void setup_feed(uint32_t patched) {
    static bool engine_ready = false;
    if (!engine_ready) {
        console_settings.universe_count = universes;
        engine::set_engine_universe_capacity(universes);
        engine::clear_engine_rings();
        engine::engine_init();
        engine_ready = true;
    }
    clear_personality_list();
    allocate_channel_slots();
    Personality* spot = generic_spot_16ch();
    patch_batch_active = 1;
    uint32_t address = 1, heads = 0;
    while ((address = find_free_address(address, spot)) != 0 && address + spot->channel_count - 1 <= patched * 512) {
        patch_personality_at(address, ++heads, spot, "Spot");
        address += spot->channel_count;
    }
    patch_batch_active = 0;
    rebuild_patch_indexes();
    free_outputs_engine_data();
    allocate_outputs_engine_data(patch_channel_count());
    connect_outputs_engine_answers();
    outputs_window_state(outputs_window_id).view = outputs_view_heads;
    console_window(outputs_window_id)->state |= window_shown;
}

void feed_pass() {
    outputs_request_engine_data();
    engine::drain_engine_commands();
    engine::process_engine_events();
}

void BM_OutputsFeedPassUnchanged(benchmark::State& state) {
    setup_feed(uint32_t(state.range(0)));
    feed_pass();
    for (auto _ : state) feed_pass();
    state.counters["patched_heads"] = double(patched_head_count);
}
BENCHMARK(BM_OutputsFeedPassUnchanged)->Arg(0)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
