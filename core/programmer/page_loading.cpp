#include "core/programmer/page_loading.h"

#include "core/engine/engine_clock.h"
#include "core/engine/engine_playback_builders.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_buttons.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/input/subsystem_hooks.h"

void load_page_stack_into_playback(uint16_t p, uint16_t page) {
    if (!playback_valid(p) || page == 0 || page > max_page_number) return;
    CueStack* s = page_table[page].stacks[p];
    if (!s && (page_table[1].playback_words[p] & 1) && page_table[1].stacks[p]) {
        s = page_table[1].stacks[p];
        page = 1;
    }
    if (page == playback_state.loaded_page[p] && s == playback_state.stack[p]) return;
    playback_state.loaded_page[p] = page;
    playback_state.stack[p] = s;
    playback_state.active[p] = 0;
    if (s) {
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

void reload_playback_from_page(uint16_t p, uint16_t page) {
    if (!playback_valid(p) || page == 0 || page > max_page_number) return;
    const bool global = page_table[1].playback_words[p] & 1;
    if (!page_table[page].stacks[p] && global && playback_state.loaded_page[p] == 1) {
        load_page_stack_into_playback(p, 1);
        return;
    }
    const uint32_t end = playback_state.release_end_tick[p];
    if (end && int32_t(engine::engine_tick.load() - end) < 0) return;
    unload_playback_stack(p);
    load_page_stack_into_playback(p, page);
}

void reload_all_playback_pages() {
    for (uint16_t p = 0; p < playback_count; ++p) unload_playback_stack(p);
    for (uint16_t p = 0; p < playback_count; ++p)
        load_page_stack_into_playback(p, current_pages[page_group_of_playback(p)]);
    select_last_selected_playback();
    call_hook(SubsystemHook::mark_window_dirty, 17);
}
