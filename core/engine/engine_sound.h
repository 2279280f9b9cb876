#pragma once
// Sound control of playbacks: fader levels taken from the sound-to-light bands, beat-driven
// and level-chosen steps (command 43).
#include <cstdint>

#include "core/engine/engine_command.h"
#include "core/engine/engine_state.h"

namespace engine {

constexpr int audio_band_count = 15;   // 0 "Energy", 1-7 left bands, 8-14 right bands
// The levels of the last command 43.
const uint8_t* audio_band_levels();
void reset_audio_band_levels();

struct SoundLevels {
    uint16_t level, level_b;
};
// The fader level and level b the stack's "Audio controls fader level" mode makes of the fader's
// (level, level_b); updates the playback's envelope.
SoundLevels sound_controlled_levels(EnginePlayback& p, uint16_t level, uint16_t level_b);

// Command 43.
void engine_audio_levels(const EngineCommand& c);

}  // namespace engine
