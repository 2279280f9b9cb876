#pragma once
// The per-step computation of channel levels and output bytes from sources, FX, curves and links.
#include <cstdint>

#include "core/engine/engine_state.h"

namespace engine {

void run_active_channels();
// One channel through every rule of the level computation, without the short path plain
// channels take in the walk (tests hold the two against each other).
void compute_channel_by_all_rules(EngineChannel& c, uint32_t number, uint8_t* out);
int32_t fx_wave_value(EngineChannel& c, int layer);
uint16_t channel_level_with_links(uint32_t k);
uint16_t link_source_level(uint32_t k);
void rebuild_output_from_channels();

// Puts a channel on the current array's active list (no change when it is already there).
void activate_channel(EngineChannel& c);
// A channel written without a playback holding it (the pixel-map output) joins the active list.
void mark_channel_active(EngineChannel& c);
void deactivate_channel(EngineChannel& c);

// Fade hooks of a source slot: the curved fades and the fade phases run here.
uint32_t curve_fade_value(EngineChannel& c, int slot);
void channel_fade_phase(EngineChannel& c, int slot);
// True when the fade phase ending on this slot changes only the channel, the slot and the
// holding playback's record of the channel (no cue lookup, no FX restart): such a channel's
// step can run beside others on a helper thread.
bool fade_phase_ends_locally(const EngineChannel& c, int slot);

// The fixed level of a channel flagged 0x8000000.
uint16_t fixed_channel_level(const EngineChannel& c);

}  // namespace engine
