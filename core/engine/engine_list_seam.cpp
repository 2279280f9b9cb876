/*
 * Counts calls in one shared record and keeps the last sizes given; beyond that only
 * hand_fx_to_next acts, setting the channel's FX owner to null.
 */
#include "core/engine/engine_list_seam.h"

namespace engine::list_seam {

ListSeamCalls& list_seam_calls() {
    // Built on the first call; counts add up until a caller resets them through the reference.
    static ListSeamCalls calls;
    return calls;
}

void hand_fx_to_next(EnginePlayback&, EngineChannel& c) {
    ++list_seam_calls().hand_fx_to_next;
    set_channel_fx_owner(c, nullptr);   // without FX on channels nobody takes it over
}

void stop_channel_fx(EnginePlayback&, PlaybackChannel&, EngineChannel&) { ++list_seam_calls().stop_channel_fx; }

void set_pixmap_instance_size_a(EngineChannel&, uint16_t size) {
    ++list_seam_calls().pixmap_size_a;
    list_seam_calls().last_size_a = size;
}

void set_pixmap_instance_size_b(EngineChannel&, uint16_t size) {
    ++list_seam_calls().pixmap_size_b;
    list_seam_calls().last_size_b = size;
}

}  // namespace engine::list_seam
