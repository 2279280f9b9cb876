#pragma once
// The turns of each encoder (ids 400-443) counted until the window it drives reads them.
#include <cstdint>

inline constexpr int encoder_step_first_id = 400;
inline constexpr int encoder_step_count = 44;

// Adds turned steps (signed) to the encoder's count; ids outside 400-443 are ignored.
void add_encoder_steps(int id, int32_t steps);
// The steps since the last call, the count starting again at 0; number gets the item number the
// encoder's face carries, -1 for an id outside 400-443.
int32_t take_encoder_steps(int id, int& number);
void clear_encoder_steps();
