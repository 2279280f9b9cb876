/*
 * Turns a press on an exec grid cell, from the screen, a remote or a preload run, into the action
 * its item stands for. exec_item_press is the centre: it checks the grid and the user's right to
 * the page, then branches on the item's kind, sending stored objects to the select callback of the
 * window that owns them. Flash items are refused there and go through the flash functions, which
 * compare with the running state first where a definite on or off is wanted. Timing, levels and
 * rates travel as command line text, so callers save that text before a press and restore it
 * afterwards. While a window's preload counter is not zero, presses are numbered instead of run,
 * and run_exec_preload later plays them in that order.
 */
#include "console/cues/exec_item_actions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_timecode.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_dispatch.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/head_macros.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/show/keypad_parse.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_records.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/exec_busking.h"
#include "console/setup/setup_views.h"
#include "console/cues/exec_link_timing.h"
#include "console/cues/exec_design.h"
#include "console/cues/exec_users.h"
#include "console/cues/execute_window.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

// Pairs of special code and label. The table is not in code order (entry 0 holds code 9), so find
// a label by searching for the code, not by indexing. Codes 17, 18 and 22 to 27 have no case in
// exec_special_press and do nothing there.
const ExecChoice exec_special_names[29] = {
    {9, "Exec Page"},     {0, "Exec Pg Up"},      {1, "Exec Pg Down"},     {2, "Close"},
    {10, "Key Lock"},     {28, "User"},           {20, "Power off"},       {16, "Locate"},
    {3, "Clear"},         {4, "Blind"},           {22, "Timing"},          {24, "Rate Params"},
    {23, "FX"},           {25, "All Busking"},    {26, "Simple Busking"},  {27, "Timecode + Clock"},
    {5, "Enable Zone"},   {6, "Disable Zone"},    {7, "Set Hot Zone"},     {8, "Clr Hot Zone"},
    {11, "Lamp on"},      {12, "Reset"},          {13, "Lamp off"},        {14, "Lamp on all"},
    {15, "Lamp off all"}, {17, "Setup Option"},   {18, "Encoder"},         {19, "Preload"},
    {21, "Global Tap"},
};

// The number is both the console_window index and the value select_in_store tests for its view
// change; 0 means the kind has no store window.
int exec_store_window_of(uint16_t type) {
    switch (type) {
    case exec_macro: return 20;
    case exec_cue_stack: return 13;
    case exec_cue: return 16;
    case exec_fx: return 24;
    case exec_group: return 5;
    case exec_colour_palette: return 9;
    case exec_beam_palette: return 8;
    case exec_position_palette: return 10;
    case exec_intensity_palette: return 7;
    default: return 0;
    }
}

namespace {

using H = SubsystemHook;

// The object's own window does what selecting it there does, in the view that lists the objects.
int select_in_store(int store, uint32_t item) {
    ConsoleWindow* w = console_window(store);
    // A store never opened on screen has not filled its record yet; its items are the show's all
    // the same, so a press from a remote or the exec grid must not find it empty.
    if (w && !w->callbacks.selectItem)
        if (WindowTypeInit init = registered_window_type(store)) init(store);
    // Tested again because the window type may have no init, or its init may leave the callback
    // unset.
    if (!w || !w->callbacks.selectItem) return 0;
    // Group, intensity and macro windows have other views, so they are switched before the
    // selection; intensity lists its objects in view 3, the other two in view 0. Only the low byte
    // of view is compared, so higher bits do not force a switch.
    const uint16_t list_view = store == 7 ? 3 : 0;
    if ((store == 5 || store == 7 || store == 20) && (w->view & 0xff) != list_view) window_set_view(store, list_view, 0);
    return w->callbacks.selectItem(store, item);
}

bool stack_running(uint32_t stack) {
    int p = 0;
    return get_stack_test_playback(stack, &p);
}
bool cue_running(uint32_t cue) { return get_cue_test_level(cue) != 0; }

// References count from 0 while the playback tests take numbers from 1, so reference 4 is tested
// as 5. Any kind but a cue stack is tested as a cue, so callers must check the kind first.
bool running(const ExecGridItem& i) {
    return i.kind == exec_cue_stack ? stack_running(i.reference + 1) : cue_running(i.reference + 1);
}

// Null for an empty cell as well as for an item without the flash style, so callers cannot tell
// the two apart.
const ExecGridItem* flash_item(uint32_t page, uint32_t cell) {
    const ExecGridItem* i = exec_cell_item(exec_grid(page), cell);
    if (!i || !(i->flags & exec_style_flash)) return nullptr;
    return i;
}

// The same selection both starts and stops an item, so a caller that wants a definite state must
// test running first.
void select_stack_or_cue(const ExecGridItem& i) { select_in_store(i.kind == exec_cue_stack ? 13 : 16, i.reference); }

bool palette(uint16_t t) {
    return t == exec_colour_palette || t == exec_beam_palette || t == exec_position_palette || t == exec_intensity_palette;
}

// The palette or object chosen with a linked group selected and the block's timing typed.
void press_through_store(uint32_t page, uint32_t cell, const ExecGridItem& i) {
    const int store = exec_store_window_of(i.kind);
    const uint32_t group = exec_linked_group(page, cell);
    // The comparison relies on the order of the kind values: those below exec_fx ignore a linked
    // group.
    if (i.kind >= exec_fx && group) {
        // Selecting a group under another group would be undone by the restore below, so the press
        // ends here.
        if (i.kind == exec_group) return;
        // The group and timing are borrowed for this one press. Both must be in place before
        // select_in_store, and both states are put back afterwards so the operator's own selection
        // and typing survive.
        save_command_line();
        save_selection_state();
        select_group(group);
        if (palette(i.kind)) exec_timing_to_command_line(page, cell);
        select_in_store(store, i.reference);
        restore_selection_state();
        restore_command_line();
        return;
    }
    if (palette(i.kind)) exec_timing_to_command_line(page, cell);
    select_in_store(store, i.reference);
}

// Power off from any source shuts the computer down: only when Setup allows it and only on the
// console's own hardware; the shutdown itself runs a fixed program, never text from the show.
void power_off() {
    if (remote_power_allowed()) shutdown_console(2, 11);
}

// The execute window is drawn at once and sent an open command for its new page; other windows
// hosting a grid wait for the next normal redraw.
void redraw_page_change(int id) {
    if (id == execute_window_id) {
        redraw_window_now(id);
        post_window_message(id, message_command, command_open, 0);
    } else {
        mark_window_dirty(id);
    }
}

}  // namespace

// What value means depends on the code: a page for 9, a user for 28, a zone argument for 5 to 8. A
// nonzero group means the caller has already selected that linked group. The result is 1 even when
// the request is refused or unknown.
int exec_special_press(int id, uint32_t code, uint32_t value, uint32_t group) {
    ExecWindowState& st = execute_window_state(id);
    const uint16_t page = exec_window_page(id);
    switch (code) {
    case 9:
        if (!current_user_may_use_exec_grid(value)) {
            post_command_line_message("Not allowed", true);
            return 1;
        }
        // A page number out of range keeps the present page, though the redraw still follows.
        if (value >= 1 && value <= max_exec_page) set_exec_window_page(id, uint16_t(value));
        redraw_page_change(id);
        return 1;
    case 0:
        // Paging stops at the last page and does not wrap round.
        if (page < max_exec_page) set_exec_window_page(id, uint16_t(page + 1));
        redraw_page_change(id);
        return 1;
    case 1:
        if (page > 1) set_exec_window_page(id, uint16_t(page - 1));
        redraw_page_change(id);
        return 1;
    case 2: request_quit(); return 1;
    case 10: st.key_lock = 1; return 1;
    case 28:
        // The range tests must come before user_table is indexed. Choosing the current user, or
        // one without rights, does nothing.
        if (value == current_user || value < 1 || value > max_users || !user_table[value].rights) return 1;
        if (user_has_password(uint16_t(value))) {
            // The user does not change yet: pending records what the dialog was opened for, and
            // the password is asked first.
            st.pending = exec_dialog_user_password;
            open_keyboard_dialog(id, "Enter password", "");
        } else {
            set_current_user(value);
            mark_all_windows_dirty();
        }
        return 1;
    case 20: power_off(); return 1;
    case 16:
        locate_selected_heads(true);
        mark_data_windows_dirty();
        return 1;
    case 3:
        // With a linked group the programmer is cleared through the hook; without one the press
        // acts like the desk key.
        if (group) {
            call_hook(H::clear_programmer, 2);
            mark_all_windows_dirty();
        } else {
            press_and_release_key(167);
        }
        return 1;
    case 4: press_and_release_key(198); return 1;
    case 11: call_hook_text(H::run_key_macro, "Lamp On"); return 1;
    case 12: call_hook_text(H::run_key_macro, "Reset"); return 1;
    case 13: call_hook_text(H::run_key_macro, "Lamp Off"); return 1;
    case 14:
        // A linked group narrows "all" to the heads the caller selected, so code 14 then does the
        // same as 11.
        if (group) call_hook_text(H::run_key_macro, "Lamp On");
        else lamp_on_off(1);
        return 1;
    case 15:
        if (group) call_hook_text(H::run_key_macro, "Lamp Off");
        else lamp_on_off(0);
        return 1;
    case 19: exec_preload_button(id); return 1;
    case 21: tap_all_playbacks(); return 1;
    // Codes 5 to 8 become zone operations 0 to 3, so 7 (Set Hot Zone) is passed as 2.
    case 5: case 6: case 7: case 8: playback_hooks().set_zone_universes(int(code) - 5, value); return 1;
    default: return 1;
    }
}

int exec_clock_item_press(int id, uint32_t page, uint32_t cell) {
    const ExecGridItem* i = exec_cell_item(exec_grid(page), cell);
    if (!i || i->kind != exec_clock) return 1;
    ExecWindowState& st = execute_window_state(id);
    constexpr uint16_t simulation_on = 0x4, simulation_running = 0x8;
    // A typed time ("*" the one typed last) is where the timecode jumps to.
    auto jump = [&](bool last_when_empty) {
        // Typed text is parsed and remembered, and "*" reuses the remembered time. An empty line
        // reuses it only when last_when_empty is set; otherwise no jump is made.
        if (command_line_text[0] && std::strcmp(command_line_text, "*") != 0)
            st.last_timecode = int32_t(parse_time_hundredths(command_line_text, true));
        else if (!command_line_text[0] && !last_when_empty)
            return;
        engine::request_timecode_jump(st.last_timecode);
        post_command_line_message("Changed timecode", false);
    };
    switch (i->reference) {
    // Each bit is changed by its own atomic operation, so the other state bits keep their values.
    // This one toggles, while start and stop below set or clear their bit and can be repeated
    // without harm.
    case 2: engine::timecode_state.fetch_xor(simulation_on); break;
    case 3:
        engine::timecode_state.fetch_or(simulation_running);
        // Starting with nothing typed goes on from the present timecode instead of jumping to the
        // remembered one.
        jump(false);
        break;
    case 4: engine::timecode_state.fetch_and(uint16_t(~simulation_running)); break;
    case 5: jump(true); return 1;
    default: return 1;
    }
    mark_window_dirty(4);
    return 1;
}

// Returns 0 when nothing here took the press: no grid, no right to the page, an empty cell, a
// flash item or an unknown kind.
int exec_item_press(int id, uint32_t page, uint32_t cell) {
    ExecGrid* g = exec_grid(page);
    if (!g || !current_user_may_use_exec_grid(page)) return 0;
    ExecGridItem* item = exec_cell_item(g, cell);
    if (!item || (item->flags & exec_style_flash)) return 0;
    ExecGridItem& i = *item;
    ExecWindowState& st = execute_window_state(id);
    // Special items stay live during preload, otherwise the Preload button could not end it. A
    // second press on an item gives it a later place: pressing A, B, A leaves B with 2 and A with
    // 3, and the counter at 4.
    if (st.preload_counter && i.kind != exec_special) {
        i.preload_order = st.preload_counter++;
        i.run_state |= exec_run_preloaded;
        mark_windows_27_39_40_dirty();
        return 1;
    }
    switch (i.kind) {
    case exec_special: {
        const uint32_t code = i.reference;
        // Only clear, locate and the lamp and reset codes act on heads, so only these look for a
        // linked group.
        const uint32_t group = (code == 3 || (code >= 11 && code <= 16)) ? exec_linked_group(page, cell) : 0;
        if (group) {
            save_command_line();
            save_selection_state();
            select_group(group);
            exec_timing_to_command_line(page, cell);
            exec_special_press(id, code, i.parameter, group);
            restore_selection_state();
            restore_command_line();
        } else {
            exec_special_press(id, code, i.parameter, 0);
        }
        execute_relabel_soft_buttons(id);
        return 1;
    }
    case exec_setup_option:
        // As if typed in SETUP: checked by its type, and its follow-up runs.
        set_setup_option_by_id(i.reference, i.parameter);
        mark_window_dirty(4);
        return 1;
    case exec_encoder:
        if (i.reference == 0) exec_rate_encoder_press(page, cell);
        if (i.reference == 1) {
            // Empty or non-numeric text gives 0, which leaves the attribute alone.
            const int step = int(std::strtol(command_line_text, nullptr, 10));
            // Inverted on RGB heads, so cyan, magenta and yellow step the way they look.
            if (step) adjust_selected_heads_attribute(i.parameter, step, nullptr, true);
            mark_data_windows_dirty();
        }
        break;
    case exec_timing: toggle_exec_timing_item(page, cell); break;
    case exec_busking_fx: exec_busking_fx_press(page, cell); break;
    case exec_fx_param: exec_fx_param_press(id, page, cell); break;
    case exec_clock: exec_clock_item_press(id, page, cell); break;
    case exec_macro: case exec_cue_stack: case exec_cue: case exec_fx: case exec_group:
    case exec_colour_palette: case exec_beam_palette: case exec_position_palette: case exec_intensity_palette:
        // A palette link gets the first chance; the store is used only when that call returns 0.
        if (!exec_palette_link_press(page, cell)) press_through_store(page, cell, i);
        // Link timing follows the selection, so it is applied after the stack or cue has been
        // pressed.
        if (i.kind == exec_cue_stack || i.kind == exec_cue) apply_exec_link_timing(page, cell);
        // While a command mode is active the press is not a plain playback press, so the solo
        // neighbours are left running.
        if ((i.kind == exec_cue_stack || i.kind == exec_cue) && (i.flags & exec_style_solo) &&
            !(command_mode & mode_active_mask))
            release_solo_neighbours(page, cell);
        break;
    default: return 0;
    }
    mark_windows_27_39_40_dirty();
    execute_relabel_soft_buttons(id);
    return 1;
}

int exec_window_item_press(int id, uint32_t cell) {
    if (!exec_window_grid(id)) return 0;
    return exec_item_press(id, exec_window_page(id), cell);
}

// Passes the level as if it had been typed, so encoder items read it as their step. Only the low
// byte counts: 300 arrives as 44. The press may save the command line again, so this relies on
// saves nesting.
int exec_item_press_with_level(uint32_t page, uint32_t cell, int level) {
    const ExecGrid* g = exec_grid(page);
    if (!g || cell >= exec_grid_cells(g)) return 0;
    save_command_line();
    char text[16];
    std::snprintf(text, sizeof text, "%i", level & 0xff);
    set_command_line_text(text);
    const int done = exec_item_press(execute_window_id, page, cell);
    restore_command_line();
    clear_command_line_message();
    return done;
}

int exec_item_flash_on(uint32_t page, uint32_t cell) {
    const ExecGrid* g = exec_grid(page);
    // An empty cell inside the grid counts as handled, unlike one outside it or one holding an
    // item without the flash style.
    if (g && cell < exec_grid_cells(g) && !g->cells[cell]) return 1;
    const ExecGridItem* i = flash_item(page, cell);
    if (!i) return 0;
    // Without the running test, a repeated flash on would stop what the first one started.
    if ((i->kind == exec_cue_stack || i->kind == exec_cue) && !running(*i)) select_stack_or_cue(*i);
    mark_windows_27_39_40_dirty();
    return 1;
}

int exec_item_flash_off(uint32_t page, uint32_t cell) {
    const ExecGridItem* i = flash_item(page, cell);
    if (!i) return 0;
    // An item already stopped by other means is left alone, since selecting it would start it
    // again.
    if ((i->kind == exec_cue_stack || i->kind == exec_cue) && running(*i)) select_stack_or_cue(*i);
    mark_windows_27_39_40_dirty();
    return 1;
}

int exec_item_release(uint32_t page, uint32_t cell) { return exec_item_flash_off(page, cell); }

// For a flash item this is only the key-down half: it starts the item, and exec_item_release stops
// it. Other items take the full press in the execute window.
int exec_item_remote_press(uint32_t page, uint32_t cell) {
    const ExecGrid* g = exec_grid(page);
    if (!g || cell >= exec_grid_cells(g)) return 0;
    const ExecGridItem* i = g->cells[cell];
    if (!i) return 1;
    if (!(i->flags & exec_style_flash)) return exec_item_press(execute_window_id, page, cell);
    if ((i->kind == exec_cue_stack || i->kind == exec_cue) && !running(*i)) select_stack_or_cue(*i);
    mark_windows_27_39_40_dirty();
    return 1;
}

int exec_item_flash_toggle(uint32_t page, uint32_t cell) {
    const ExecGridItem* i = flash_item(page, cell);
    if (!i) return 0;
    // There is no running test here on purpose of the toggle: one call starts the item and the
    // next stops it.
    if (i->kind == exec_cue_stack || i->kind == exec_cue) select_stack_or_cue(*i);
    return 1;
}

int exec_window_flash_on(int id, uint32_t cell) { return exec_item_flash_on(exec_window_page(id), cell); }
int exec_window_flash_off(int id, uint32_t cell) { return exec_item_flash_off(exec_window_page(id), cell); }

// The page a paging item leads to, or 0 when the item is of another sort or that page has no grid.
// On page 5, code 0 gives 6 only if page 6 has a grid.
uint32_t exec_page_item_target(uint32_t page, uint32_t cell) {
    const ExecGridItem* i = exec_cell_item(exec_grid(page), cell);
    if (!i || i->kind != exec_special) return 0;
    if (i->reference == 0) return page < max_exec_page && exec_grid(page + 1) ? page + 1 : 0;
    if (i->reference == 1) return page > 1 && exec_grid(page - 1) ? page - 1 : 0;
    if (i->reference == 9) return exec_grid(i->parameter) ? i->parameter : 0;
    return 0;
}

void exec_preload_button(int id) {
    ExecWindowState& st = execute_window_state(id);
    // Zero means preload is off, so counting starts at 1 and the first item pressed gets order 1.
    if (st.preload_counter) run_exec_preload(id);
    else st.preload_counter = 1;
    execute_relabel_soft_buttons(id);
    mark_windows_27_39_40_dirty();
}

void run_exec_preload(int id) {
    ExecWindowState& st = execute_window_state(id);
    const uint16_t count = st.preload_counter;
    // Reset before any press: with the counter still set, exec_item_press would number the execute
    // window's items again instead of running them.
    st.preload_counter = 0;
    // The counter holds the next free order, so the last one used is count - 1. An order with no
    // item, left when something was pressed twice, is passed over.
    for (uint16_t order = 1; order < count; ++order) {
        bool found = false;
        for (uint32_t page = 1; page <= max_exec_page && !found; ++page) {
            ExecGrid* g = exec_grid(page);
            // A page without a grid must count as 0 cells here, because g is not tested before its
            // cells are read.
            for (uint32_t c = 0; c < exec_grid_cells(g) && !found; ++c) {
                ExecGridItem* i = g->cells[c];
                if (!i || !(i->run_state & exec_run_preloaded) || i->preload_order != order) continue;
                found = true;
                // The mark goes before the press, so the item is no longer shown as waiting even
                // if the press does nothing.
                i->run_state &= uint16_t(~exec_run_preloaded);
                i->preload_order = 0;
                // Saved and restored around each item, so timing put on the command line for one
                // does not reach the next.
                save_command_line();
                exec_item_press(execute_window_id, page, c);
                restore_command_line();
            }
        }
    }
    clear_command_line_message();
}

const ExecGridItem* exec_rate_encoder_stack(uint32_t page, uint32_t cell) {
    const ExecGrid* g = exec_grid(page);
    if (!exec_cell_item(g, cell)) return nullptr;
    // Climbs the column one row at a time, passing over stacked encoders. With 8 columns, cell 21
    // looks at 13 and, if that is an encoder, at 5. An empty cell or any other kind ends the
    // search with null.
    for (uint32_t c = cell; c >= g->columns;) {
        c -= g->columns;
        const ExecGridItem* i = g->cells[c];
        if (i && i->kind == exec_encoder) continue;
        return i && i->kind == exec_cue_stack ? i : nullptr;
    }
    return nullptr;
}

int exec_rate_encoder_press(uint32_t page, uint32_t cell) {
    const ExecGrid* g = exec_grid(page);
    const ExecGridItem* self = exec_cell_item(g, cell);
    if (!self) return 1;
    const int typed = int(std::strtol(command_line_text, nullptr, 10));
    // The stack's test playback runs slower by the typed amount (256 = 100 %), never below 0.
    auto slow = [&](const ExecGridItem& i) {
        int p = 0;
        if (i.kind != exec_cue_stack || !get_stack_test_playback(i.reference + 1, &p)) return;
        // At 256, typing 64 gives 192, or 75 %; typing -64 gives 320, which is faster.
        int rate = int(playback_state.speed_rate[p]) - typed;
        if (rate < 0) rate = 0;
        set_playback_rates(uint16_t(p), uint16_t(rate), 0, uint16_t(rate));
    };
    // A link replaces the column search: it reaches every running stack on the page with the same
    // link number, wherever it sits.
    if (self->link) {
        for (uint32_t c = 0; c < exec_grid_cells(g); ++c)
            if (c != cell && g->cells[c] && g->cells[c]->link == self->link) slow(*g->cells[c]);
    } else if (typed) {
        if (const ExecGridItem* stack = exec_rate_encoder_stack(page, cell)) slow(*stack);
    }
    mark_window_dirty(execute_window_id);
    return 1;
}

// Linked items form a solo set across the whole page; without a link the set is the unbroken run
// of solo stacks and cues on either side in the same row.
int release_solo_neighbours(uint32_t page, uint32_t cell) {
    const ExecGrid* g = exec_grid(page);
    const ExecGridItem* self = exec_cell_item(g, cell);
    if (!self) return 1;
    auto solo = [](const ExecGridItem* i) {
        return i && (i->flags & exec_style_solo) && (i->kind == exec_cue_stack || i->kind == exec_cue);
    };
    if (self->link) {
        for (uint32_t c = 0; c < exec_grid_cells(g); ++c) {
            const ExecGridItem* i = g->cells[c];
            if (c != cell && solo(i) && i->link == self->link && running(*i)) select_stack_or_cue(*i);
        }
        return 1;
    }
    // With 8 columns, cell 10 is row 1, column 2, so the loops look at 11 to 15 and then at 9 and
    // 8.
    const uint32_t row = cell / g->columns, column = cell % g->columns;
    for (uint32_t c = column + 1; c < g->columns; ++c) {
        const ExecGridItem* i = g->cells[row * g->columns + c];
        // The first empty or non-solo cell closes the block, so separate solo blocks can share a
        // row.
        if (!solo(i)) break;
        // Stopped neighbours must be skipped, because selecting one would start it.
        if (running(*i)) select_stack_or_cue(*i);
    }
    // The test comes before the decrement, so the unsigned index ends at 0 without wrapping, and
    // column 0 has nothing to its left.
    for (uint32_t c = column; c-- > 0;) {
        const ExecGridItem* i = g->cells[row * g->columns + c];
        if (!solo(i)) break;
        if (running(*i)) select_stack_or_cue(*i);
    }
    return 1;
}
