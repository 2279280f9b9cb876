/*
 * Keeps a replaceable table of functions whose defaults log their calls in engine_push_seam
 * instead of acting, and read the loaded stacks and the page from that same state. Callers reach
 * the table through engine_push_hooks(), where owners put their real functions.
 */
#include "core/programmer/engine_push_seam.h"

#include "core/engine/engine_clock.h"
#include "core/programmer/cue_table.h"

EnginePushSeamState engine_push_seam;

namespace {

uint32_t seam_tick() { return engine::engine_tick.load(); }
// A playback number past the table counts as holding no stack.
CueStack* seam_stack(uint16_t p) { return p < push_playback_count ? engine_push_seam.loaded_stacks[p] : nullptr; }
engine::EngineStackOptions seam_options(const CueStack&) { return {}; }
void seam_unload(uint16_t p) { engine_push_seam.unloaded.push_back(p); }
void seam_load(uint16_t p, uint32_t) { engine_push_seam.reloaded.push_back(p); }
uint32_t seam_page() { return engine_push_seam.page; }
void seam_cue_changed(Cue* cue) { engine_push_seam.changed_cues.push_back(cue ? cue->number : 0); }
void seam_stack_changed(CueStack* s) { engine_push_seam.changed_stacks.push_back(s ? s->number : 0); }
void seam_clear_programmer(int, int) { ++engine_push_seam.programmer_clears; }
void seam_windows_dirty() { ++engine_push_seam.windows_dirty; }

constexpr EnginePushHooks recording_hooks = {seam_tick,        seam_stack,         seam_options,
                                             seam_unload,      seam_load,          seam_page,
                                             seam_cue_changed, seam_stack_changed, seam_clear_programmer,
                                             seam_windows_dirty};

}  // namespace

EnginePushHooks& engine_push_hooks() {
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static EnginePushHooks hooks = recording_hooks;
    return hooks;
}

void reset_engine_push_seam() {
    // This also drops functions an owner installed, which then have to be installed again.
    engine_push_hooks() = recording_hooks;
    engine_push_seam = EnginePushSeamState{};
}
