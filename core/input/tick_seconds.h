#pragma once
// Engine ticks shown as seconds: the one rounding every time display uses, so a typed time shows
// as typed where the 30 ms tick allows (1 s is 33 ticks and shows as 1.00, not 0.99).
#include <cstdint>

// The single-precision value nearest to 33.3333 (33.33330154418945).
constexpr float engine_ticks_per_second = 33.3333f;

// Hundredths of a second for a time in engine ticks (33.3333 a second). From 3 ticks up the
// hundredths go up to the next multiple of 5.
uint32_t ticks_to_hundredths(uint32_t ticks);
// Seconds, two decimals, of a time in engine ticks; only the low 16 bits count (tick times are
// 16-bit fields).
double ticks_to_seconds(uint32_t ticks);
