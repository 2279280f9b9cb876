#pragma once
// The few single words the engine shares with other threads without a lock, and the engine's
// injectable time and randomness.
#include <atomic>
#include <cstdint>

namespace engine {

// Engine step counter, 33.3333 steps a second: the tick of log lines, stamps and time-outs.
extern std::atomic<uint32_t> engine_tick;
extern std::atomic<int32_t> engine_clock_seconds;
extern std::atomic<int32_t> engine_clock_hundredths;
// Timecode words written by the remote-control decoders and the simulator buttons.
extern std::atomic<uint16_t> timecode_state;   // 0x1 frame received, 0x2 re-base, 0x4 sim on, 0x8 sim running
extern std::atomic<int32_t> timecode_value;
extern std::atomic<int32_t> current_timecode_published;   // the copy for status displays
extern std::atomic<uint16_t> remote_trigger_latch;

// The tick counter the console log stamps its lines with.
uint32_t engine_tick_for_log();

// Wall time in milliseconds since 1970, derived from the platform clock: its wall seconds once,
// then its monotonic milliseconds, so hundredths and seconds move together.
int64_t engine_wall_ms();
void reset_engine_wall_clock();

// Random numbers of the engine (shared step random, test patterns, random FX steps).
using EngineRandom = uint32_t (*)();
void set_engine_random(EngineRandom source);   // null restores the built-in generator
uint32_t engine_random();

}  // namespace engine
