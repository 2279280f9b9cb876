#pragma once
// A running step re-applied without a GO: from a newer copy of its cue (in place), or after a
// jump, by replaying the earlier steps whose state tracking still carries.
#include <cstdint>

#include "core/engine/engine_command.h"
#include "core/engine/engine_state.h"

struct Cue;

namespace engine {

// 1 when the waiting replacement of the running cue was taken; 0 and nothing done without one.
int update_running_cue(EnginePlayback& p, bool restart);
// Command 36 (slot, target step), and the same from the timecode and the go-to-step request.
void engine_tracked_jump(const EngineCommand& c);
void start_tracked_jump(EnginePlayback& p, uint16_t step);
// Each engine step while `track_pending`: up to 50 earlier steps replayed.
void replay_tracking(EnginePlayback& p);
void apply_tracked_cue(EnginePlayback& p, const Cue& cue);
void prune_channels_after_jump(EnginePlayback& p);

}  // namespace engine
