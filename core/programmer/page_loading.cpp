/*
 * Brings the stacks of the page table into the playbacks. One load function picks the stack,
 * falling back to page 1 for global playbacks, records it with the page it came from, posts it to
 * the engine and restores the motor fader. The other functions decide which playbacks need this
 * and, where a stack is to be replaced, unload it before loading. The recorded page matters later:
 * it shows whether a load has anything to do and whose stored fader level must be protected.
 */
#include "core/programmer/page_loading.h"

#include "core/engine/engine_clock.h"
#include "core/engine/control_surface.h"
#include "core/engine/engine_playback_builders.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_buttons.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/input/subsystem_hooks.h"

namespace {

// Motorised faders of the main playbacks and the first wing take the page's stored level.
void restore_page_fader(uint16_t p, uint16_t page) {
    if (!engine::control_surface().motor_faders || p >= 30) return;
    const uint16_t level = page_table[page].fader_levels[p];
    playback_state.fader_level[p] = int16_t(level);
    update_playback_output_level(p);
    // A stack kept from another page keeps that page as its loaded one: its stored level stays.
    const uint16_t kept = playback_state.loaded_page[p];
    // The range check keeps an unset or invalid page number from indexing the page table.
    const bool other_page = kept != page && kept >= 1 && kept <= max_page_number;
    const uint16_t kept_level = other_page ? page_table[kept].fader_levels[p] : 0;
    set_playback_fader_level(p, level);
    // Puts back the other page's stored level in case setting the fader overwrote it.
    if (other_page) page_table[kept].fader_levels[p] = kept_level;
    // The first ten playbacks and the wing have separate panel hooks; the wing counts from 0
    // again, so playback 12 is its fader 2.
    if (p < 10) call_hook(SubsystemHook::set_panel_button_state, p, level);
    else call_hook(SubsystemHook::set_panel_fader_value, p - 10, level);
    engine::move_fader(p, level);
}

bool is_global(uint16_t p) { return page_table[1].playback_words[p] & 1; }

// The stack the current page gives p: page 1's for a global playback on an empty slot.
CueStack* current_page_stack(uint16_t p) {
    CueStack* s = page_table[current_pages[page_group_of_playback(p)]].stacks[p];
    return s || !is_global(p) ? s : page_table[1].stacks[p];
}

}  // namespace

void load_page_stack_into_playback(uint16_t p, uint16_t page) {
    if (!playback_valid(p) || page == 0 || page > max_page_number) return;
    CueStack* s = page_table[page].stacks[p];
    if (!s && is_global(p) && page_table[1].stacks[p]) {
        s = page_table[1].stacks[p];
        // From here on page 1 counts as the source, for the recorded page as well as the stored
        // fader level.
        page = 1;
    }
    // Nothing to load, so a running stack is not disturbed; an empty playback is still put back to
    // step 0 and the normal rates of 256.
    if (s == playback_state.stack[p] && page == playback_state.loaded_page[p]) {
        if (!s) {
            playback_state.active[p] = 0;
            playback_state.current_step[p] = 0;
            playback_state.speed_rate[p] = playback_state.size_rate[p] = 256;
        }
        update_playback_legend(p);
        return;
    }
    // The same stack on both pages stays loaded: the engine keeps its copy and its state.
    if (!s || s != playback_state.stack[p]) {
        // Must be set before restore_page_fader, which compares it with the new page.
        playback_state.loaded_page[p] = page;
        playback_state.stack[p] = s;
        playback_state.active[p] = 0;
        if (s) {
            // A saved step beyond the stack's end starts at 0: step 7 of a five-step stack, for
            // example.
            playback_state.current_step[p] = s->current_step < s->step_count ? s->current_step : 0;
            playback_state.speed_rate[p] = s->scale_1;
            playback_state.size_rate[p] = s->scale_2;
            engine::engine_post_load_playback_stack(p, s, stack_engine_order(s));
            refresh_playback_button_mode(p);
        } else {
            playback_state.current_step[p] = 0;
            playback_state.speed_rate[p] = playback_state.size_rate[p] = 256;
        }
    }
    // Also runs when the stack stayed loaded, because the new page may store another fader level
    // for it.
    restore_page_fader(p, page);
    update_playback_legend(p);
}

void reload_playback_from_page(uint16_t p, uint16_t page) {
    if (!playback_valid(p) || page == 0 || page > max_page_number) return;
    const bool global = page_table[1].playback_words[p] & 1;
    // A global playback already on page 1 is not unloaded when the new page has nothing for it; if
    // page 1 still gives the same stack, the load leaves it running.
    if (!page_table[page].stacks[p] && global && playback_state.loaded_page[p] == 1) {
        load_page_stack_into_playback(p, 1);
        return;
    }
    const uint32_t end = playback_state.release_end_tick[p];
    // During a release fade the playback is left as it is; this has to be tested before the
    // unload.
    if (end && int32_t(engine::engine_tick.load() - end) < 0) return;
    unload_playback_stack(p);
    load_page_stack_into_playback(p, page);
}

void reload_all_playback_pages() {
    // All playbacks, active ones included, are unloaded before the first is loaded.
    for (uint16_t p = 0; p < playback_count; ++p) unload_playback_stack(p);
    for (uint16_t p = 0; p < playback_count; ++p)
        load_page_stack_into_playback(p, current_pages[page_group_of_playback(p)]);
    // Comes after the loads, when the playbacks hold their new stacks.
    select_last_selected_playback();
    call_hook(SubsystemHook::mark_window_dirty, 17);
}

void reload_inactive_playback(uint16_t p) {
    if (!playback_valid(p) || playback_state.active[p]) return;
    unload_playback_stack(p);
    load_page_stack_into_playback(p, current_pages[page_group_of_playback(p)]);
}

// Only fills empty playbacks and clears those whose page slot is now empty. An inactive playback
// holding a different stack from its page's is left to reload_changed_inactive_playbacks.
void sync_playbacks_to_pages() {
    for (uint16_t p = 0; p < playback_count; ++p) {
        if (playback_state.active[p]) continue;
        const uint16_t page = current_pages[page_group_of_playback(p)];
        if (!playback_state.stack[p]) {
            if (page_table[page].stacks[p]) load_page_stack_into_playback(p, page);
        } else if (!page_table[page].stacks[p] && !is_global(p)) {
            unload_playback_stack(p);
            // The slot is empty and the playback not global, so this load only resets the step and
            // rates, the fader and the legend.
            load_page_stack_into_playback(p, page);
        }
    }
}

// Compares stack pointers with the page 1 fallback included, so a global playback showing page 1's
// stack over an empty slot counts as unchanged.
void reload_changed_inactive_playbacks() {
    for (uint16_t p = 0; p < playback_count; ++p)
        if (!playback_state.active[p] && playback_state.stack[p] != current_page_stack(p)) reload_inactive_playback(p);
}
