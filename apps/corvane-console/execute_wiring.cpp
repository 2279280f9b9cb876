#include "apps/corvane-console/execute_wiring.h"

#include <cstdio>

#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"
#include "core/net/remote_windows.h"
#include "core/programmer/playback_seam.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/exec_item_actions.h"
#include "console/cues/exec_item_cells.h"
#include "console/cues/exec_users.h"
#include "console/cues/execute_window.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "console/windows/window_types.h"

namespace {

// An item as the EXECUTE view draws it: its name and its state (1 active); 0 for an empty cell.
int item_name_and_state(uint16_t page, uint32_t item, char* name, size_t size, int* state) {
    WindowCell cell{};
    if (!exec_item_cell(execute_window_id, page, item, &cell) || !(cell.cell_flags & cell_drawn)) return 0;
    std::snprintf(name, size, "%s", cell.text2);
    *state = cell.colour;
    return 1;
}

}  // namespace

void connect_execute_windows() {
    using H = SubsystemHook;
    for (int id : {execute_window_id, execute_window_2_id, execute_window_3_id})
        register_window_type(id, &init_execute_window);
    set_subsystem_hook(H::set_exec_window_grid_size_mode,
                       [](const HookArgs& a) { return set_exec_window_grid_size_mode(a.a); });
    // Locked is the key lock or the run-in-EXECUTE mode, both of which guard leaving it.
    set_subsystem_hook(H::execute_full_screen_state, [](const HookArgs&) {
        if (!execute_grid_mode()) return 0;
        return execute_window_state(execute_window_id).key_lock || execute_only() ? execute_full_screen_locked
                                                                                    : execute_full_screen_shown;
    });
    set_subsystem_hook(H::exec_page, [](const HookArgs&) { return int(get_exec_page()); });
    set_subsystem_hook(H::set_exec_page, [](const HookArgs& a) { return set_exec_page(a.a); });
    set_subsystem_hook(H::exec_window_item_press,
                       [](const HookArgs& a) { return exec_window_item_press(a.a, uint32_t(a.b)); });
    set_subsystem_hook(H::exec_item_press,
                       [](const HookArgs& a) { return exec_item_press(a.a, uint32_t(a.b), uint32_t(a.c)); });
    remote_window_hooks().press_exec_item = &exec_item_remote_press;
    set_subsystem_hook(H::exec_item_flash_on,
                       [](const HookArgs& a) { return exec_item_flash_on(uint32_t(a.a), uint32_t(a.b)); });
    set_subsystem_hook(H::exec_item_release,
                       [](const HookArgs& a) { return exec_item_release(uint32_t(a.a), uint32_t(a.b)); });
    set_subsystem_hook(H::exec_item_press_with_level, [](const HookArgs& a) {
        return exec_item_press_with_level(uint32_t(a.a), uint32_t(a.b), a.c);
    });
    set_subsystem_hook(H::exec_item_flash_toggle,
                       [](const HookArgs& a) { return exec_item_flash_toggle(uint32_t(a.a), uint32_t(a.b)); });
    set_subsystem_hook(H::exec_page_item_target, [](const HookArgs& a) {
        return a.a > 0 && a.b >= 0 ? int(exec_page_item_target(uint32_t(a.a), uint32_t(a.b))) : 0;
    });
    set_subsystem_hook(H::select_exec_grid, [](const HookArgs& a) { return set_exec_page(a.a); });
    set_subsystem_hook(H::create_default_exec_grid, [](const HookArgs&) { return create_default_exec_grid(); });
    // A main playback's GO and PAUSE run grid 1's items of the first and second row; a Flash-style
    // item is on while the button is held.
    playback_hooks().exec_grid_playback_button = [](uint16_t p, uint16_t key, bool pressed) {
        const ExecGrid* g = exec_grid(1);
        if (!g) return 0;
        const uint32_t cell = key == 9 ? uint32_t(g->columns) + p : p;
        const ExecGridItem* item = exec_cell_item(g, cell);
        if (!item) return 0;
        if (item->flags & exec_style_flash) {
            if (pressed) exec_item_flash_on(1, cell);
            else exec_item_flash_off(1, cell);
        } else if (pressed) {
            exec_item_press(execute_window_id, 1, cell);
        }
        return 1;
    };
    playback_hooks().exec_grid_playback_item = [](uint16_t p, uint16_t key, char* name, size_t size, int* state,
                                                  uint32_t* index) {
        const ExecGrid* g = exec_grid(1);
        if (!g) return -1;
        *index = key == 9 ? uint32_t(g->columns) + p : p;
        WindowCell cell{};
        if (!exec_item_cell_with_name(execute_window_id, 1, *index, &cell, name, size)) return 0;
        *state = cell.colour;
        return 1;
    };
    playback_hooks().exec_grid_item_state = [](uint16_t grid, uint32_t index) {
        char name[40];
        int state = 0;
        return item_name_and_state(grid, index, name, sizeof name, &state) ? state : 0;
    };
    // COPY or MOVE from an EXECUTE window onto a playback takes the chosen cell's item.
    playback_hooks().exec_source_item = [](int window, uint32_t* kind, uint32_t* number) {
        uint32_t cell = 0;
        if (chosen_window_items(window, &cell, 1) != 1) return 0;
        const ExecGridItem* item = exec_cell_item(exec_window_grid(window), cell);
        if (!item || item->kind == exec_placeholder) return 0;
        *kind = item->kind == exec_cue_stack ? 1u : item->kind == exec_cue ? 2u : 0u;
        *number = item->reference + 1;
        return 1;
    };
    window_hooks().request_quit = &request_quit;
    window_hooks().execute_page_shows_playbacks = [] { return exec_page_playbacks_on() != 0; };
    // The Halvard wing page panel shows the EXECUTE items as the window draws them.
    window_hooks().execute_item_cell = &item_name_and_state;
    // The display stage is the timeline's: the clock pages redraw in this stage of the same pass.
    set_base_stage_function(BaseStage::exec_osc_preview, [] {
        exec_message_countdown();
        exec_redraw_clock_pages();
        return 0;
    });
}
