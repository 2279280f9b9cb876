#include "core/programmer/playback_engine_hooks.h"

#include "core/engine/engine_events.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/programmer/programmer.h"
#include "core/show/cue_table.h"

namespace {

bool cue_exists(uint16_t cue) { return cue >= 1 && cue <= max_cue_number && cue_table[cue]; }

// The engine asks for a cue it has no copy of when a step needs it; the copy carries its FX. The
// programmer's playback, and the preview's programmer cue, run the programmer's own cue.
void post_cue_copy(uint16_t slot, uint16_t cue) {
    const bool programmer = slot == programmer_engine_slot || (slot == preview_engine_slot && cue == programmer_cue_number);
    if (programmer) {
        if (programmer_cue) engine::engine_post_cue_with_fx(slot, programmer_cue, 0);
    } else if (cue_exists(cue)) {
        engine::engine_post_cue_with_fx(slot, cue_table[cue], 0);
    }
}

}  // namespace

void install_playback_engine_hooks() {
    engine::EngineEventHandlers& events = engine::engine_event_handlers();
    events.cue_exists = &cue_exists;
    events.post_cue_copy = &post_cue_copy;
}
