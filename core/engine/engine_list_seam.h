#pragma once
// Calls the slot channel list makes into the channel FX and pixel-map code, which is being built
// beside it. Each default does the least the list needs and counts its calls for tests; the
// real functions replace these when the two meet.
#include <cstdint>

#include "core/engine/engine_state.h"

namespace engine::list_seam {

struct ListSeamCalls {
    uint32_t hand_fx_to_next = 0;
    uint32_t stop_channel_fx = 0;
    uint32_t pixmap_size_a = 0, pixmap_size_b = 0;
    uint16_t last_size_a = 0, last_size_b = 0;
};
ListSeamCalls& list_seam_calls();

// The FX of a channel whose owner lets it go passes to the next playback that runs one on it.
void hand_fx_to_next(EnginePlayback& p, EngineChannel& c);
// A channel taken as an FX source by a channel list stops the FX running on it.
void stop_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
// Size scalers of the pixel-map instance a channel carries.
void set_pixmap_instance_size_a(EngineChannel& c, uint16_t size);
void set_pixmap_instance_size_b(EngineChannel& c, uint16_t size);

}  // namespace engine::list_seam
