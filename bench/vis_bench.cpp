// The visualiser's tick with a large rig: 2000 moving heads of 16 channels (32000 channels) in the
// 3D layout, their pan, tilt, intensity, colour and gobo changing on every tick. Measures the live
// room's per-tick update with the DMX decode of every head, the stage that must fit beside the
// rest of the GUI's 40 ms pass; and the prepare worker's pass over the same room for one frame,
// which runs on the prepare thread while the render thread draws the frame before.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/layout_items.h"
#include "core/show/patching.h"
#include "vis/prepare_worker.h"
#include "vis/room.h"
#include "vis/room_renderer.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/vis_hooks.h"

namespace {

constexpr uint32_t heads = 2000, channels_per_head = 16;
std::vector<uint8_t> frame;

uint32_t read_frame(VisFrame, uint8_t* dst, uint32_t count) {
    const uint32_t n = count < frame.size() ? count : uint32_t(frame.size());
    std::memcpy(dst, frame.data(), n);
    return n;
}

// The rig of 2000 moving heads patched and laid out, built into the live room.
std::shared_ptr<Vis::Room> build_rig() {
    console_settings.universe_count = (heads * channels_per_head + 511) / 512;
    clear_personality_list();
    allocate_channel_slots();
    clear_layout_items();
    Personality* spot = generic_spot_16ch();
    patch_batch_active = 1;
    for (uint32_t h = 0; h < heads; ++h) patch_personality_at(1 + h * channels_per_head, h + 1, spot, "Spot");
    patch_batch_active = 0;
    rebuild_patch_indexes();
    for (uint32_t h = 0; h < heads; ++h) create_head_layout_item(1 + h * channels_per_head);
    frame.assign(patch_channel_count(), 0);
    vis_hooks().read_dmx_frame = &read_frame;
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_add_view();
    vis_update_rooms();   // the build
    return live;
}

// Every head's levels moved on by one step.
void step_frame(uint8_t step) {
    for (uint32_t h = 0; h < heads; ++h) {
        uint8_t* b = frame.data() + h * channels_per_head;
        b[0] = uint8_t(step + h);             // intensity
        b[1] = uint8_t(20 + step % 200);      // shutter: strobe range
        b[2] = uint8_t(step * 3 + h);         // pan, pan fine
        b[3] = step;
        b[4] = uint8_t(step * 5 + h);         // tilt, tilt fine
        b[5] = step;
        b[6] = uint8_t(step * 7);             // colour wheel
        b[7] = uint8_t(step * 11);            // gobo
        b[10] = uint8_t(step * 13);           // zoom
    }
}

void release_rig(std::shared_ptr<Vis::Room>& live) {
    vis_remove_view();
    live.reset();
    reset_vis_hooks();
    clear_layout_items();
}

void BM_VisTick2000MovingHeads(benchmark::State& state) {
    std::shared_ptr<Vis::Room> live = build_rig();
    uint8_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        step_frame(++step);
        state.ResumeTiming();
        benchmark::DoNotOptimize(vis_update_rooms());
    }
    state.counters["heads"] = double(live->objects.size());
    state.counters["channels"] = heads * channels_per_head;
    release_rig(live);
}
BENCHMARK(BM_VisTick2000MovingHeads)->Unit(benchmark::kMillisecond);

// One frame's preparation into a renderer: matrices, element colours and beams of every head.
void BM_VisPrepare2000MovingHeads(benchmark::State& state) {
    std::shared_ptr<Vis::Room> live = build_rig();
    Vis::PrepareWorker worker;
    worker.room = live;
    Vis::RoomRenderer renderer;
    renderer.initialised = true;
    std::mutex mutex;
    Vis::RenderData rd;
    rd.mutex = &mutex;
    rd.viewportWidth = 1280, rd.viewportHeight = 720;
    rd.setRoomDimensions(live->dimensions);
    worker.prepare(&renderer, &rd);   // the meshes are built once
    uint8_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        step_frame(++step);
        vis_update_rooms();
        state.ResumeTiming();
        worker.prepare(&renderer, &rd);
        benchmark::DoNotOptimize(renderer.beams.size());
    }
    state.counters["heads"] = double(live->objects.size());
    state.counters["beams"] = double(renderer.beams.size());
    release_rig(live);
}
BENCHMARK(BM_VisPrepare2000MovingHeads)->Unit(benchmark::kMillisecond);

}  // namespace
