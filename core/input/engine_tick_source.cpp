#include "core/input/engine_tick_source.h"

#include "core/platform/clock.h"

#include <atomic>

namespace {

std::atomic<uint64_t> base_ms{0};

uint32_t clock_ticks() { return uint32_t((platform::monotonic_ms() - base_ms.load()) / 30); }
void reset_clock_ticks() { base_ms = platform::monotonic_ms(); }

std::atomic<uint32_t (*)()> source{&clock_ticks};
std::atomic<void (*)()> resetter{&reset_clock_ticks};

}  // namespace

uint32_t current_engine_tick() { return source.load()(); }

void set_engine_tick_source(uint32_t (*s)(), void (*r)()) {
    source = s ? s : &clock_ticks;
    resetter = s ? r : &reset_clock_ticks;
}

void reset_engine_tick() {
    if (auto r = resetter.load()) r();
}
