#pragma once
// A slot's channel list: the fixed channel values its stack carries, replaced by command 17 and
// applied when the slot is activated.
#include "core/engine/engine_command.h"
#include "core/engine/engine_playback.h"

namespace engine {

void engine_set_channel_list(const EngineCommand& c);   // 17
void set_playback_channel_list(uint32_t slot, OverrideList* list);
// Marks (owner 0x20) the channel-list records the new list keeps.
void mark_kept_channels(EnginePlayback& p, const OverrideList* list);
// Lets go of the old list's channels the new one does not keep; the cue takes back its own.
void reassert_playback_channels(EnginePlayback& p);
void apply_channel_list(EnginePlayback& p);
// Returns a stack copy (event 137); a list command 17 gave it goes back first (event 135).
void return_stack_copy(EngineStack* st);

}  // namespace engine
