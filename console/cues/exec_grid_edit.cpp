/*
 * Makes, records, renames, copies, moves and removes the items in the cells of an exec grid, and
 * resizes the grid itself. Each cell heads a linked list of items, so an operation either frees
 * the whole list or hands its pointer on and empties the old slot. The handlers take a window id,
 * find the page it shows, work on cells through add_exec_item and clear_exec_cell or by moving
 * pointers, and then report the page with exec_grid_changed. A placeholder counts as a free cell,
 * and its link number can pass to the item that replaces it. References in items count from 0
 * while stacks and cues are numbered from 1, hence the + 1 and - 1 throughout.
 */
#include "console/cues/exec_grid_edit.h"

#include <cstdio>
#include <cstring>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/groups.h"
#include "core/files/icon_files.h"
#include "core/input/key_macros.h"
#include "core/programmer/cue_ops.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_tables.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/execute_window.h"
#include "console/cues/group_window.h"
#include "console/patch/media_window.h"
#include "console/patch/playback_window.h"
#include "core/programmer/palettes.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_selection.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// An empty cell is not a placeholder, so callers that accept both have to test for null as well.
bool placeholder(const ExecGridItem* i) { return i && i->kind == exec_placeholder; }

// A copy of one item (its bitmap with it), unlinked from the source's list.
ExecGridItem* copy_item(const ExecGridItem& from, uint16_t cell, uint16_t link) {
    ExecGridItem* i = new_exec_grid_item(cell);
    if (!i) return nullptr;
    *i = from;
    // The struct assignment also copied the source's list pointer. Left in place, two cells would
    // share the same following items, and clearing both would free them twice.
    i->next = nullptr;
    i->id = cell;
    i->link = link;
    // Run state and preload order describe what the source is doing now, so the copy starts
    // without them.
    i->run_state = 0;
    i->preload_order = 0;
    return i;
}

// A destination that holds a real item refuses; a placeholder gives way and leaves its link.
// Empty or a placeholder; else "Destination not empty".
bool destination_free(uint32_t page, uint32_t cell) {
    // Only tests and reports, changing nothing, so callers can use it before they know whether the
    // source is usable.
    const ExecGridItem* i = exec_cell_item(exec_grid(page), cell);
    if (i && !placeholder(i)) {
        post_command_line_message("Destination not empty", true);
        return false;
    }
    return true;
}

// Leaves the cell empty and ready for a new item. On refusal the cell is untouched and the link is
// 0.
bool take_destination(uint32_t page, uint32_t cell, uint16_t* link) {
    ExecGrid* g = exec_grid(page);
    const ExecGridItem* i = exec_cell_item(g, cell);
    *link = 0;
    if (!destination_free(page, cell)) return false;
    // The link is read before the placeholder holding it is freed.
    if (i) {
        *link = i->link;
        clear_exec_cell(page, cell);
    }
    return true;
}

// The item type a store window's objects become; 0 for windows that give no items.
uint16_t store_item_type(int window) {
    switch (window) {
    case 5: return exec_group;
    case 7: return exec_intensity_palette;
    case 8: return exec_beam_palette;
    case 9: return exec_colour_palette;
    case 10: return exec_position_palette;
    case 13: return exec_cue_stack;
    case 16: return exec_cue;
    case 20: return exec_macro;
    case 24: return exec_fx;
    default: return 0;
    }
}

// The name of the object an item of that type aims at (0-based target); null when there is none.
const char* object_name(uint16_t type, uint32_t target) {
    // Numbers are compared with the table limit before they are used as an index, so a stale or
    // oversized target gives null rather than a read past the table.
    const uint32_t n = target + 1;
    switch (type) {
    case exec_cue_stack: return n <= max_cue_stack_number && cue_stack_table[n] ? cue_stack_table[n]->name : nullptr;
    case exec_cue: return n <= max_cue_number && cue_table[n] ? cue_table[n]->name : nullptr;
    case exec_group: return group_at(n) ? group_at(n)->name : nullptr;
    case exec_macro: return key_macro(n) ? key_macro(n)->name : nullptr;
    case exec_fx: return n <= max_fx_number && fx_table[n] ? fx_table[n]->name : nullptr;
    case exec_intensity_palette: case exec_position_palette: case exec_colour_palette: case exec_beam_palette: {
        const int kind = type == exec_intensity_palette ? 1 : type == exec_position_palette ? 2 : type == exec_colour_palette ? 3 : 4;
        // Palette tables are indexed from 0, so the target is used directly here, unlike the
        // numbers above; kind runs from 1 to 4 and selects the table.
        const Palette* p = target < uint32_t(palette_slots) ? palette_tables[kind - 1][target] : nullptr;
        return p ? p->name : nullptr;
    }
    default: return nullptr;
    }
}

// The objects selected in a store window fill the cells from the destination on; objects that do
// not exist leave no item. The PLAYBACK window gives the stacks its page puts on its playbacks.
int copy_from_store(uint32_t page, uint32_t destination, int window) {
    const bool playbacks = window == playback_window_id;
    const bool media = window == media_window_id || window == media_info_window_id;
    // For the media windows the intensity type only serves to pass the test below; the real kind
    // is worked out for each item in the loop.
    const uint16_t type = playbacks ? uint16_t(exec_cue_stack) : media ? uint16_t(exec_intensity_palette) : store_item_type(window);
    // Window 5 is accepted only while it shows groups, since its items become group items.
    if (!type || (window == 5 && !group_window_shows_groups())) {
        post_command_line_message("Copy not allowed to this window", true);
        return item_op_failed;
    }
    // The grid is used without a test, as execute_copy_item has already checked it and the first
    // destination cell.
    const ExecGrid* g = exec_grid(page);
    uint32_t cell = destination, item = 0;
    bool blocked = false;
    // An object that does not exist keeps its cell empty; the next one goes to the next cell.
    for (uint32_t n = 0; window_item_range(window, &item, n) && cell < exec_grid_cells(g); ++n, ++cell) {
        uint32_t target = item;
        uint16_t kind = type;
        if (playbacks) {
            // A playback without a stack is skipped, but the loop still advances the cell, so the
            // gaps between playbacks are kept in the grid.
            const int stack = playback_window_item_stack(item);
            if (stack < 1) continue;
            target = uint32_t(stack - 1);
        } else if (media) {
            // A media item becomes the palette of its value, of the type that value makes.
            const int id = record_media_item_palette(window, item);
            const int palette = palette_type_of(uint16_t(id));
            if (id <= 0 || palette < 1 || palette > 4) continue;
            // Ordered by palette type, 1 to 4, to match the index used on the next line.
            const uint16_t kinds[4] = {exec_intensity_palette, exec_position_palette, exec_colour_palette, exec_beam_palette};
            kind = kinds[palette - 1];
            // The low 12 bits of the id hold the palette number, which counts from 1: a number of
            // 5 becomes target 4.
            target = uint32_t((id & 0xfff) - 1);
        }
        const char* name = object_name(kind, target);
        // Tested before the destination is taken, so a missing object does not cost the cell its
        // placeholder.
        if (!name) continue;
        uint16_t link = 0;
        if (!take_destination(page, cell, &link)) {
            blocked = true;
            break;
        }
        add_exec_item(page, cell, kind, target, name, link);
    }
    exec_grid_changed(page);
    // The items made before an occupied cell stay; the refusal is still said.
    return blocked ? item_op_failed : item_op_done;
}

// COPY with a playback as the source: the stack on it becomes a cue stack item.
int copy_from_playback(uint32_t page, uint32_t destination) {
    const uint16_t p = command_source_playback;
    // The playback number is checked against the count before it indexes the table; one out of
    // range is treated like an empty playback.
    CueStack* s = p < playback_count ? playback_state.stack[p] : nullptr;
    if (!s) {
        post_command_line_message("Source is empty", true);
        return item_op_failed;
    }
    uint16_t link = 0;
    if (!take_destination(page, destination, &link)) return item_op_failed;
    add_exec_item(page, destination, exec_cue_stack, uint32_t(s->number - 1), s->name, link);
    exec_grid_changed(page);
    return item_op_done;
}

}  // namespace

// Frees every item in the cell's list and returns 1, or returns 0 when there was nothing. It does
// not announce the change, so the caller has to call exec_grid_changed.
int clear_exec_cell(uint32_t page, uint32_t cell) {
    ExecGrid* g = exec_grid(page);
    if (!exec_cell_item(g, cell)) return 0;
    for (ExecGridItem* i = g->cells[cell]; i;) {
        // Read before the item is freed, since the pointer is gone with it.
        ExecGridItem* next = i->next;
        free_exec_grid_item(i);
        i = next;
    }
    g->cells[cell] = nullptr;
    return 1;
}

// Appends to the cell's list without checking what is already there, so callers that want a single
// item must clear the cell first. Returns null without a grid, for a cell outside it or when
// allocation fails, and leaves announcing the change to the caller.
ExecGridItem* add_exec_item(uint32_t page, uint32_t cell, uint16_t type, uint32_t target, const char* name,
                            uint16_t link) {
    ExecGrid* g = exec_grid(page);
    if (!g || cell >= exec_grid_cells(g)) return nullptr;
    ExecGridItem* i = new_exec_grid_item(uint16_t(cell));
    if (!i) return nullptr;
    i->kind = type;
    i->reference = target;
    i->link = link;
    std::snprintf(i->name, sizeof i->name, "%.15s", name ? name : "");
    // Walking a pointer to the link, not to the item, lets an empty cell and the end of a list be
    // handled by the same assignment.
    ExecGridItem** end = &g->cells[cell];
    while (*end) end = &(*end)->next;
    *end = i;
    return i;
}

// Adds the window's chosen button bitmap, if there is one, to what add_exec_item makes.
ExecGridItem* add_exec_item_with_text(int id, uint32_t page, uint32_t cell, uint16_t type, uint32_t target,
                                      const char* name, uint16_t link) {
    ExecGridItem* i = add_exec_item(page, cell, type, target, name, link);
    const char* bitmap = execute_window_state(id).button_bitmap;
    if (i && bitmap[0]) std::snprintf(i->bitmap, sizeof i->bitmap, "%.139s", bitmap);
    return i;
}

// Creates the grid when the page has none and otherwise moves the items into a new cell array. An
// unchanged size leaves the cells alone but is still announced.
void resize_exec_grid(uint32_t page, uint16_t columns, uint16_t rows) {
    if (page < 1 || page > max_exec_grids) return;
    ExecGrid* old = exec_grid_table[page];
    if (!old) {
        exec_grid_table[page] = new_exec_grid(uint16_t(page), rows, columns);
    } else if (old->columns != columns || old->rows != rows) {
        ExecGrid* g = new_exec_grid(uint16_t(page), rows, columns);
        // The old grid is still in the table at this point, so a failed allocation leaves the page
        // as it was.
        if (!g) return;
        // The assignment below copies all settings but also overwrites the cell pointer. Without
        // this saved copy the new array would be lost and both grids would share the old one.
        ExecGridItem** cells = g->cells;
        *g = *old;
        g->cells = cells;
        g->rows = rows;
        g->columns = columns;
        for (uint32_t r = 0; r < old->rows; ++r)
            for (uint32_t c = 0; c < old->columns; ++c) {
                ExecGridItem*& from = old->cells[r * old->columns + c];
                // Items outside the new bounds stay behind in the old grid, which is freed after
                // the loop.
                if (r >= rows || c >= columns || !from) continue;
                // An item keeps its row and column, so its index changes with the width. Going
                // from 12 columns to 10, cell 14 in row 1, column 2 becomes cell 12. The ids in
                // the whole list must follow.
                const uint32_t to = r * columns + c;
                for (ExecGridItem* i = from; i; i = i->next) i->id = uint16_t(to);
                g->cells[to] = from;
                // Hands the list over to the new grid; otherwise the old grid would still point to
                // items now in use when it is freed.
                from = nullptr;
            }
        free_exec_grid(old);
        exec_grid_table[page] = g;
    }
    exec_grid_changed(page);
}

// Records into the stack an item points to, or into a new stack when the cell is free. Items that
// are neither stacks nor cues are left alone and still report done.
int execute_record_item(int id, uint32_t cell) {
    const uint16_t page = exec_window_page(id);
    ExecGrid* g = exec_grid(page);
    ExecGridItem* i = exec_cell_item(g, cell);
    if (!g || cell >= exec_grid_cells(g)) return item_op_failed;
    ConsoleWindow* store = console_window(13);
    // Takes a stack number counted from 1, while the stack window's callback expects a cell
    // counted from 0. A missing window or callback gives 0.
    auto record_into = [&](uint32_t stack) {
        return store && store->callbacks.recordItem ? store->callbacks.recordItem(13, stack - 1) : 0;
    };
    int result = item_op_done;
    if (i && !placeholder(i)) {
        if (i->kind == exec_cue_stack) result = record_into(i->reference + 1);
        // A cue becomes the first step of a stack of its own, which the programmer is recorded into.
        if (i->kind == exec_cue && i->reference + 1 <= max_cue_number && cue_table[i->reference + 1]) {
            const uint32_t s = find_free_cue_stack_number(1);
            result = s && store_cue_in_stack(s, i->reference + 1, false) ? record_into(s) : item_op_failed;
        }
    } else {
        // Saved before the placeholder is freed, so that the new stack item stays in the same
        // region.
        const uint16_t link = i ? i->link : 0;
        clear_exec_cell(page, cell);
        const uint32_t s = find_free_cue_stack_number(1);
        result = s ? record_into(s) : 0;
        // The item is made only when recording reported success and the stack now exists, since
        // its name is read from the stack.
        if (result == item_op_done && cue_stack_table[s])
            add_exec_item_with_text(id, page, cell, exec_cue_stack, s - 1, cue_stack_table[s]->name, link);
    }
    exec_grid_changed(page);
    mark_all_windows_dirty();
    return result;
}

// Sets either an icon or a name from the command line, on the item and on the cue or stack behind
// it. An empty cell is accepted and changes nothing.
int execute_set_item(int id, uint32_t cell) {
    const uint16_t page = exec_window_page(id);
    ExecGridItem* i = exec_cell_item(exec_grid(page), cell);
    if (!i) return item_op_done;
    if (command_state.set_icon) {
        // The typed text names an icon file: the item shows it, and so does the cue or stack it
        // plays.
        const uint32_t icon = icon_id_from_file_name(QString::fromUtf8(command_line_text));
        // Set before the cue or stack is looked up, so the item gets its icon even when the object
        // it refers to does not exist.
        i->word = icon;
        if (i->kind == exec_cue && i->reference + 1 <= max_cue_number && cue_table[i->reference + 1]) {
            cue_table[i->reference + 1]->icon_id = icon;
            note_cue_changed(cue_table[i->reference + 1]);
            mark_window_dirty(16);
        } else if (i->kind == exec_cue_stack && i->reference + 1 <= max_cue_stack_number &&
                   cue_stack_table[i->reference + 1]) {
            cue_stack_table[i->reference + 1]->icon_id = icon;
            cue_stack_changed(i->reference + 1);
            mark_window_dirty(13);
        }
        exec_grid_changed(page);
        return item_op_done;
    }
    std::snprintf(i->name, sizeof i->name, "%.15s", command_line_text);
    if (i->kind == exec_cue_stack && i->reference + 1 <= max_cue_stack_number && cue_stack_table[i->reference + 1]) {
        // Copied from the item's name, already cut to 15 characters, so item and stack show the
        // same text and it fits the 16 bytes with its end mark.
        std::snprintf(cue_stack_table[i->reference + 1]->name, 16, "%s", i->name);
        cue_stack_changed(i->reference + 1);
        mark_window_dirty(13);
    } else if (i->kind == exec_cue && i->reference + 1 <= max_cue_number && cue_table[i->reference + 1]) {
        std::snprintf(cue_table[i->reference + 1]->name, 16, "%s", i->name);
        note_cue_changed(cue_table[i->reference + 1]);
        mark_window_dirty(16);
    }
    exec_grid_changed(page);
    return item_op_done;
}

// The source page is that of another execute window if the operation began there, else the one
// remembered in source_grid, else the window's own page. Sources in other kinds of window are
// refused.
int execute_move_item(int id, uint32_t destination, uint32_t source) {
    const int from_window = operation_source_window();
    const uint16_t to_page = exec_window_page(id);
    uint16_t from_page = execute_window_state(id).source_grid;
    if (!from_page) from_page = to_page;
    if (from_window && !is_execute_window(from_window)) return item_op_failed;
    if (from_window && is_execute_window(from_window)) from_page = exec_window_page(from_window);
    ExecGrid* to = exec_grid(to_page);
    ExecGrid* from = exec_grid(from_page);
    if (!to || !from || destination >= exec_grid_cells(to) || source >= exec_grid_cells(from)) return item_op_failed;
    // Tested here without clearing anything, so that an empty source, found next, does not destroy
    // a placeholder at the destination.
    if (!destination_free(to_page, destination)) return item_op_failed;
    if (!from->cells[source]) {
        post_command_line_message("Source is empty", true);
        return item_op_failed;
    }
    // An ordinary item dropped on its own cell was already refused as occupied, so this serves a
    // placeholder. Without it, take_destination would free the very item about to be moved.
    if (from == to && destination == source) return item_op_done;
    // Needed only for the call; a moved item keeps the link it came with instead of taking the
    // placeholder's.
    uint16_t link = 0;
    if (!take_destination(to_page, destination, &link)) return item_op_failed;
    // The whole list changes cells without being copied. The source slot must then be emptied, or
    // both cells would own the same items.
    to->cells[destination] = from->cells[source];
    from->cells[source] = nullptr;
    for (ExecGridItem* i = to->cells[destination]; i; i = i->next) i->id = uint16_t(destination);
    exec_grid_changed(to_page);
    // Moving between pages alters two grids, so both are announced.
    if (from_page != to_page) exec_grid_changed(from_page);
    if (ConsoleWindow* w = console_window(id)) w->repaint_all = 1;
    mark_window_dirty(execute_window_id);
    return item_op_done;
}

// The destination is checked first, whatever the source. A playback chosen as source comes before
// any window, then a store window's selection, and last a single exec cell.
int execute_copy_item(int id, uint32_t destination, uint32_t source) {
    const uint16_t page = exec_window_page(id);
    ExecGrid* g = exec_grid(page);
    if (!g || destination >= exec_grid_cells(g)) return item_op_failed;
    if (!destination_free(page, destination)) return item_op_failed;
    if ((command_mode & mode_source_chosen) && command_source_playback < playback_count)
        return copy_from_playback(page, destination);
    const int from_window = operation_source_window();
    uint16_t from_page = execute_window_state(id).source_grid;
    if (from_window && from_window != id && is_execute_window(from_window)) from_page = exec_window_page(from_window);
    if (!from_page) from_page = page;
    // A store window supplies its own selected objects, so the source cell is not used on this
    // path.
    if (from_window && !is_execute_window(from_window)) return copy_from_store(page, destination, from_window);
    const ExecGridItem* s = exec_cell_item(exec_grid(from_page), source);
    if (!s) {
        post_command_line_message("Source is empty", true);
        return item_op_failed;
    }
    // As in a move, only a placeholder can reach this with equal cells, and it must not be cleared
    // before it is copied.
    if (from_page == page && source == destination) return item_op_done;
    uint16_t link = 0;
    if (!take_destination(page, destination, &link)) return item_op_failed;
    // A copy within the window joins the region of the placeholder it replaces; one from another
    // execute window gets link 0. The source's own link is not carried over in either case.
    ExecGridItem* copy = copy_item(*s, uint16_t(destination), from_window && from_window != id ? 0 : link);
    if (!copy) return item_op_failed;
    // The cell is empty by now, so the pointer can be stored directly without losing a list.
    g->cells[destination] = copy;
    exec_grid_changed(page);
    return item_op_done;
}

// Removes placeholders too, and with them the cell's link number. Removing from an empty cell also
// reports done.
int execute_remove_item(int id, uint32_t cell) {
    const uint16_t page = exec_window_page(id);
    clear_exec_cell(page, cell);
    exec_grid_changed(page);
    if (ConsoleWindow* w = console_window(id)) w->repaint_all = 1;
    return item_op_done;
}

int execute_include_item(int id, uint32_t cell) {
    const ExecGridItem* i = exec_cell_item(exec_window_grid(id), cell);
    if (!i) {
        post_command_line_message("Entry empty", true);
        return 0;
    }
    // Chooses the window that holds the item's object, using the same window numbers as
    // store_item_type. Kinds not listed give 0 and include nothing.
    const int window = i->kind == exec_cue_stack ? 13 : i->kind == exec_cue ? 16 : i->kind == exec_beam_palette ? 8
                       : i->kind == exec_position_palette ? 10 : i->kind == exec_intensity_palette ? 7 : 0;
    if (window) window_include_item(window, i->reference);
    return 0;
}
