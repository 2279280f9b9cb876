#include "apps/corvane-console/key_macro_wiring.h"

#include "core/engine/engine_clock.h"
#include "core/input/base_task.h"
#include "core/input/key_macros.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/show/show_link_seam.h"
#include "core/files/small_show_records.h"
#include "core/net/item_sync.h"

namespace {

using H = SubsystemHook;

constexpr uint32_t automation_runs_key_macro = 30;   // the action that plays key macro <parameter>

bool valid_playback(int p) { return p >= 0 && p < int(playback_count); }
bool valid_stack(int s) { return s >= 1 && s <= max_cue_stack_number && cue_stack_table[s]; }

int macros_stage() { return key_macro_tick(); }

// (playback, packed cue id): activates the playback when idle and moves it to the first step
// showing that cue.
int set_step_to_cue(const HookArgs& a) {
    if (!valid_playback(a.a) || !playback_state.stack[a.a]) return 0;
    const uint16_t p = uint16_t(a.a);
    const float id = unpack_cue_id(uint32_t(a.b));
    if (!playback_state.active[p]) activate_playback(p, false, 0);
    const CueStack* s = playback_state.stack[p];
    for (uint32_t i = 0; s && i < s->step_count; ++i) {
        if (cue_id_equal(stack_step_at(s, i)->cue_id, id)) {
            set_playback_step(p, uint16_t(i), false);
            return 1;
        }
    }
    return 0;
}

// The playback's own clock in hundredths: its offset plus the time since its clock started.
int playback_clock(const HookArgs& a) {
    if (!valid_playback(a.a)) return 0;
    const int p = a.a;
    return playback_state.time_offset_seconds[p] * 100 + playback_state.time_offset_hundredths[p] +
           (engine::engine_clock_seconds.load() - playback_state.start_seconds[p]) * 100 +
           engine::engine_clock_hundredths.load() - playback_state.start_hundredths[p];
}

// Macro a.a is now number a.b: the cue stacks' track slots and the key-macro automations follow it.
int renumber_links(const HookArgs& a) {
    for (int n = 1; n <= max_cue_stack_number; ++n) {
        CueStack* s = cue_stack_table[n];
        if (!s) continue;
        for (uint16_t& macro : s->option_list) {
            if (macro != a.a) continue;
            macro = uint16_t(a.b);
            cue_stack_changed(uint32_t(n));
        }
    }
    for (Automation* r = automation_list; r; r = r->next) {
        if (r->action_type != automation_runs_key_macro || r->action_params[0] != uint32_t(a.a)) continue;
        r->action_params[0] = uint32_t(a.b);
        automation_changed(r->id);
    }
    return 0;
}

// (stack, track 1-10, macro): fills the empty track slot.
int link_track(const HookArgs& a) {
    if (!valid_stack(a.a) || a.b < 1 || a.b > 10) return 0;
    uint16_t& slot = cue_stack_table[a.a]->option_list[a.b - 1];
    if (slot) return 0;
    slot = uint16_t(a.c);
    cue_stack_changed(uint32_t(a.a));
    return 1;
}

}  // namespace

void connect_key_macros_to_console() {
    set_base_stage_function(BaseStage::macros, &macros_stage);
    set_subsystem_hook(H::published_timecode, [](const HookArgs&) {
        return int(engine::current_timecode_published.load());
    });
    set_subsystem_hook(H::playback_loaded_page, [](const HookArgs& a) {
        return valid_playback(a.a) ? int(playback_state.loaded_page[a.a]) : 0;
    });
    set_subsystem_hook(H::playback_fader_level, [](const HookArgs& a) {
        return valid_playback(a.a) ? int(playback_state.fader_level[a.a]) : 0;
    });
    set_subsystem_hook(H::set_playback_fader_level, [](const HookArgs& a) {
        if (!valid_playback(a.a)) return 0;
        set_playback_fader_level(uint16_t(a.a), uint16_t(a.b < 0 ? 0 : a.b > 255 ? 255 : a.b));
        return 1;
    });
    set_subsystem_hook(H::go_playback, [](const HookArgs& a) {
        if (!valid_playback(a.a)) return 0;
        go_playback(uint16_t(a.a));
        return 1;
    });
    set_subsystem_hook(H::pause_playback, [](const HookArgs& a) {
        return valid_playback(a.a) ? pause_playback(uint16_t(a.a)) : 0;
    });
    set_subsystem_hook(H::set_playback_step_to_cue, &set_step_to_cue);
    set_subsystem_hook(H::playback_clock_time, &playback_clock);
    set_subsystem_hook(H::renumber_key_macro_links, &renumber_links);
    set_subsystem_hook(H::send_remove_key_macro, [](const HookArgs& a) { return send_remove_key_macro(uint32_t(a.a)), 1; });
    set_subsystem_hook(H::link_stack_track_macro, &link_track);
}
