#pragma once
// What the running-cue update and the tracked jump need of the FX on channels and of two
// channel-source helpers not yet on the playback runtime. The FX entries default to "no FX
// running here"; the FX code replaces them.
#include <cstdint>

#include "core/engine/engine_state.h"

struct Cue;

namespace engine {

struct RunningUpdateFxHooks {
    // The FX instances of a replacement copy of the running cue: continue the unchanged ones,
    // start the others; every channel whose FX this sets gets phase 0x04.
    void (*update_cue_fx)(EnginePlayback& p, const Cue* old_cue, const Cue& new_cue);
    // The FX instances of a replayed cue on the channels tracking still carries; 1 when any
    // channel was taken.
    int (*apply_tracked_fx)(EnginePlayback& p, const Cue& cue);
    void (*stop_channel_fx)(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
    // 0 when the FX fades out, non-zero when it cannot fade.
    int (*fade_out_channel_fx)(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
    void (*leave_fx_slot)(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
    // The record's FX slot runs an instance of this cue copy.
    bool (*fx_slot_runs_cue)(EnginePlayback& p, const PlaybackChannel& rec, const Cue* cue);
};
RunningUpdateFxHooks& running_update_fx_hooks();

// Ends the record's FX role (and its mark 0x10); 1 when that left the record without roles and
// it was cleared.
int drop_fx_role(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
// The value (8.8) a level source of P starts from on an HTP channel.
uint32_t source_start_value(EnginePlayback& p, EngineChannel& c);
// Moves a record to the entry's value with the class fade (no delay), or at once with `snap`.
void update_channel_target(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const Cue& cue, uint32_t entry,
                           bool snap);

}  // namespace engine
