#pragma once
// The period a playback runs at, as the masters display shows it: the chase time while its
// current step is a chase step, else the speed of the first FX of its current cue.
#include <cstdint>

// Milliseconds; 0 for a playback without a stack, a current step or such a period.
uint32_t playback_chase_period(uint16_t playback);
