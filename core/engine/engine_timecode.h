#pragma once
// Cue stacks whose steps carry trigger times follow the console's timecode or their own clock;
// a time that jumps re-synchronises the playback to the step the time falls in.
#include <cstdint>

#include "core/engine/engine_state.h"

namespace engine {

// 1 when the stack has steps; sets tc_range_low/high to the first and last trigger times.
int stack_timecode_range(EnginePlayback& p);
// Moves the playback to the timecode step for t; the next trigger time, 0xffffffff when none,
// or the unchanged tc_next when t lies outside the stack's range.
uint32_t follow_timecode(EnginePlayback& p, uint32_t t);
// A timecode frame from the input side (any thread): the value, then the "frame received" bit,
// both through the shared atomics, so that no bit the engine changes is lost.
void receive_timecode_frame(int32_t value);
// The internal timecode jumps to the value (hundredths) on the next tick: the simulation goes on
// from there.
void request_timecode_jump(int32_t hundredths);
// The per-step timecode check of a playback whose stack has timecode steps.
void follow_playback_timecode(EnginePlayback& p);

}  // namespace engine
