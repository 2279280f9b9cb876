/*
 * Serves the engine tick, its reset and a seconds clock through replaceable function pointers,
 * which start on fallbacks built on the monotonic clock. The fallback tick counts whole 30 ms
 * steps since the last reset, so 95 ms gives 3.
 */
#include "core/input/engine_tick_source.h"

#include "core/platform/clock.h"

#include <atomic>

namespace {

std::atomic<uint64_t> base_ms{0};

uint32_t clock_ticks() { return uint32_t((platform::monotonic_ms() - base_ms.load()) / 30); }
void reset_clock_ticks() { base_ms = platform::monotonic_ms(); }

void monotonic_clock(int32_t* seconds, int32_t* hundredths) {
    const uint64_t ms = platform::monotonic_ms();
    *seconds = int32_t(ms / 1000);
    *hundredths = int32_t(ms % 1000 / 10);
}

std::atomic<uint32_t (*)()> source{&clock_ticks};
std::atomic<void (*)(int32_t*, int32_t*)> clock_source{&monotonic_clock};
std::atomic<void (*)()> resetter{&reset_clock_ticks};

}  // namespace

uint32_t current_engine_tick() { return source.load()(); }

void set_engine_tick_source(uint32_t (*s)(), void (*r)()) {
    // A null source brings back both fallbacks; a source with a null resetter makes
    // reset_engine_tick do nothing.
    source = s ? s : &clock_ticks;
    resetter = s ? r : &reset_clock_ticks;
}

void reset_engine_tick() {
    if (auto r = resetter.load()) r();
}

void engine_clock_now(int32_t* seconds, int32_t* hundredths) { clock_source.load()(seconds, hundredths); }

void set_engine_clock_source(void (*s)(int32_t*, int32_t*)) { clock_source = s ? s : &monotonic_clock; }
