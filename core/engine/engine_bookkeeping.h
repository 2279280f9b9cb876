#pragma once
// Keeping a slot's channel records in step with what the console hands the engine: the slot's
// channel list, restarted fades, and the stomp check that tells the console which playbacks no
// longer control any channel.
#include <cstdint>

#include "core/engine/engine_command.h"
#include "core/engine/engine_state.h"

struct OverrideList;

namespace engine {

// Command 17 (slot, list copy).
void engine_playback_channel_list(const EngineCommand& c);
void set_playback_channel_list(uint32_t slot, OverrideList* list);
void mark_kept_channels(EnginePlayback& p, const OverrideList* list);
void reassert_playback_channels(EnginePlayback& p);
void apply_channel_list(EnginePlayback& p);
void restart_short_node_fades(EnginePlayback& p);

// After the steps of a tick in which ownership changed, when "Stomp playbacks" is not "No".
void stomp_check();

}  // namespace engine
