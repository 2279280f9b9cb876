#include "core/programmer/playback_engine_hooks.h"

#include "core/engine/engine_events.h"
#include "core/engine/engine_fx_copy.h"
#include "core/engine/engine_stack_copy.h"
#include "core/programmer/cue_table.h"
#include "core/programmer/engine_push_seam.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer_services.h"

namespace {

CueStack* loaded_stack(uint16_t p) { return p < playback_count ? playback_state.stack[p] : nullptr; }
engine::EngineStackOptions stack_options(const CueStack& stack) { return engine::engine_stack_options(stack); }
void unload_stack(uint16_t p) { unload_playback_stack(p); }
// Each playback reloads from the page it shows, whatever page the push names.
void reload_stack(uint16_t p, uint32_t) { playback_hooks().load_page_stack_into_playback(p, playback_page(p)); }
uint32_t main_page() { return current_pages[0]; }
void note_cue_changed(Cue* cue) {
    if (cue) cue_changed(cue->number);
}
void note_stack_changed(CueStack* stack) {
    if (stack) playback_hooks().cue_stack_changed(stack->number);
}
void windows_dirty() { playback_hooks().mark_all_windows_dirty(); }

void post_cue_fx(uint16_t p, uint16_t cue) {
    if (cue >= 1 && cue <= max_cue_number && cue_table[cue]) engine::engine_post_cue_fx(p, cue_table[cue]);
}

bool cue_exists(uint16_t cue) { return cue >= 1 && cue <= max_cue_number && cue_table[cue]; }

// The engine asks for a cue it has no copy of when a step needs it; the copy carries its FX.
void post_cue_copy(uint16_t slot, uint16_t cue) {
    if (cue_exists(cue)) engine::engine_post_cue_with_fx(slot, cue_table[cue], 0);
}

}  // namespace

void install_playback_engine_hooks() {
    EnginePushHooks& h = engine_push_hooks();
    h.playback_stack = &loaded_stack;
    h.stack_options = &stack_options;
    h.unload_playback_stack = &unload_stack;
    h.load_page_stack_into_playback = &reload_stack;
    h.loaded_page = &main_page;
    h.cue_changed = &note_cue_changed;
    h.cue_stack_changed = &note_stack_changed;
    h.mark_all_windows_dirty = &windows_dirty;
    playback_hooks().post_cue_fx_to_playback = &post_cue_fx;
    engine::EngineEventHandlers& events = engine::engine_event_handlers();
    events.cue_exists = &cue_exists;
    events.post_cue_copy = &post_cue_copy;
}
