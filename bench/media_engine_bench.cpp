// The media engine's per-millisecond and per-DMX-read work: one step of the frame clock, and one
// read of the control universe through the ten personalities and controllers' hand-over. Both
// count the heap allocations they make (counter allocs, per iteration).
#include "media/src/dmx_decoder.h"
#include "media/src/engine.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Atomic because operator new below may be called from more than one thread.
std::atomic<long> allocations{0};

// Time moves only when a benchmark increments now, so the clock sees exact one-millisecond steps
// however fast the loop runs.
struct SteppedTime : TimeSource {
    TimeMs now = 0;
    TimeMs timeMs() override { return now; }
};

// Each read succeeds and copies 512 bytes, so the caller's buffer must hold a full universe.
struct MemoryInput : DmxInput {
    uint8_t universe[512] = {};
    bool read(uint8_t* out) override {
        std::memcpy(out, universe, sizeof universe);
        return true;
    }
};

struct Discard : DMXReceiver {
    unsigned sum = 0;
    void receive(const IDMXValue::channel* block, TimeSource::TimeMs) override { sum += block[0]; }
};

void BM_FrameClockMillisecond(benchmark::State& state) {
    SteppedTime time;
    Engine clock(40.0f, &time, 0);
    LayerContext layers[8];
    for (int i = 0; i < 8; ++i) {
        layers[i] = media_layer_context(i);
        clock.registerLayer(&layers[i]);
    }
    clock.reset();
    clock.enableRendering(true);
    clock.speedChange(layers[0], 40.0f);
    clock.speedChange(layers[1], 33.3f);
    // These 100 steps run before the counter is sampled, which keeps allocations made only in the
    // first steps out of the result.
    for (int i = 0; i < 100; ++i) {
        ++time.now;
        clock.millisecond();
        clock.verticalSynch();
    }
    const long before = allocations;
    for (auto _ : state) {
        ++time.now;
        clock.millisecond();
        clock.verticalSynch();
    }
    // The average divides the difference by the number of iterations, so one allocation every
    // tenth step shows as 0.1.
    state.counters["allocs"] = benchmark::Counter(double(allocations - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameClockMillisecond);

void BM_DmxRead(benchmark::State& state) {
    SteppedTime time;
    MemoryInput input;
    for (int i = 0; i < 512; ++i) input.universe[i] = uint8_t(i * 7);
    DMXDecoder decoder(nullptr, &time);
    decoder.setInput(&input);
    decoder.setController(9, new OutputLayerPersonality, new Discard);
    decoder.setController(8, new TextLayerPersonality, new Discard);
    for (int i = 0; i < 8; ++i) decoder.setController(i, new MediaLayerPersonality(media_layer_context(i)), new Discard);
    // Called once all ten controllers, 0 to 9, are in place.
    decoder.buildDecodeOrder();
    decoder.setEnabled(true);
    decoder.readDmx();
    const long before = allocations;
    for (auto _ : state) {
        // Changes one byte before each read, so no two successive reads see the same universe; the
        // byte wraps from 255 to 0.
        ++input.universe[100];
        decoder.readDmx();
    }
    state.counters["allocs"] = benchmark::Counter(double(allocations - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DmxRead);

}  // namespace

// Replaces the global operator new for the whole program, so library allocations count too; the
// standard new[] also ends up here. It must stay outside the unnamed namespace to take effect. A
// request for 0 bytes becomes 1, because malloc(0) may return null and would then be taken for a
// failure.
void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both forms of delete must use free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
