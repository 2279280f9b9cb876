#pragma once
// Selecting the heads a playback outputs: those of its current step's cue.
#include <cstdint>

int select_heads_from_playback(int32_t playback);
