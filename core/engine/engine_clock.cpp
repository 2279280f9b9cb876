/*
 * Holds the atomic words shared between threads, and derives wall time and random numbers for the
 * engine.
 */
#include "core/engine/engine_clock.h"

#include "core/platform/clock.h"

namespace engine {

std::atomic<uint32_t> engine_tick{0};
std::atomic<int32_t> engine_clock_seconds{0};
std::atomic<int32_t> engine_clock_hundredths{0};
std::atomic<uint16_t> timecode_state{0};
std::atomic<int32_t> timecode_value{0};
std::atomic<int32_t> current_timecode_published{0};
std::atomic<uint16_t> remote_trigger_latch{0};

namespace {

bool wall_based = false;
int64_t wall_base_ms = 0;
uint64_t monotonic_base_ms = 0;

// The state must not be 0, because shifts and xors would then return 0 forever.
uint32_t xorshift_state = 0x9e3779b9u;
uint32_t builtin_random() {
    uint32_t x = xorshift_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return xorshift_state = x;
}
std::atomic<EngineRandom> random_source{&builtin_random};

}  // namespace

uint32_t engine_tick_for_log() { return engine_tick.load(std::memory_order_relaxed); }

int64_t engine_wall_ms() {
    uint64_t mono = platform::monotonic_ms();
    if (!wall_based) {
        // The wall clock is read once per reset, so later system clock changes do not show. A base
        // of 1000 s at monotonic 500 gives 1001250 ms at monotonic 1750.
        wall_base_ms = platform::wall_time_s() * 1000;
        monotonic_base_ms = mono;
        wall_based = true;
    }
    return wall_base_ms + int64_t(mono - monotonic_base_ms);
}

void reset_engine_wall_clock() { wall_based = false; }

void set_engine_random(EngineRandom source) { random_source.store(source ? source : &builtin_random); }
uint32_t engine_random() { return random_source.load(std::memory_order_relaxed)(); }

}  // namespace engine
