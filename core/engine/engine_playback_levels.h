#pragma once
// A playback's fader level applied on the engine thread: rescaling the channels it holds, solo,
// steps chosen by the fader and the intensity, size and speed masters.
#include <cstdint>

#include "core/engine/engine_state.h"

namespace engine {

// Run once per marked slot after the drain, with the last values command 11 left pending.
void apply_playback_levels(EnginePlayback& p, uint16_t level, int16_t solo, uint16_t level_b, uint32_t function_level);
// The step a "Fader jumps to Cue Step" stack's level b points at; -1 without steps.
int step_at_level(const EnginePlayback& p);
void choose_step_by_level(EnginePlayback& p);
void master_level(EnginePlayback& p, uint16_t previous_level_b);
void master_off(EnginePlayback& p);
void apply_intensity_masters();
// Command 44: a remote solo counts once in solo_count while it is on.
void engine_remote_solo(uint16_t value);

}  // namespace engine
