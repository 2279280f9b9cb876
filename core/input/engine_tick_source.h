#pragma once
// The engine tick (30 ms steps, 33.3333 a second) as the console shell reads it. The engine
// installs its counter; until then the ticks are counted from the monotonic clock, so an injected
// clock drives them in tests.
#include <cstdint>

uint32_t current_engine_tick();
// reset: sets the counter back to 0 (core initialisation does this when the log opens).
void set_engine_tick_source(uint32_t (*source)(), void (*reset)());
void reset_engine_tick();
// The engine's clock (`engine_clock_seconds`, `engine_clock_hundredths`): the engine installs its
// reader; until then the monotonic clock stands in.
void engine_clock_now(int32_t* seconds, int32_t* hundredths);
void set_engine_clock_source(void (*source)(int32_t* seconds, int32_t* hundredths));
