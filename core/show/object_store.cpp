/*
 * Makes and frees the memory of show objects. Objects whose size is fixed at creation keep their
 * arrays in the same block, right behind the record, so a single free releases both; texts, grid
 * cells and positions are blocks of their own and are freed before their owner. The functions here
 * do not link objects into the show's lists or take them out, which is left to the caller.
 * Automations also move a shared change counter when they are made or freed.
 */
#include "core/show/object_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine/engine_copy_frees.h"
#include "core/engine/engine_state.h"
#include "core/input/show_heap.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/programmer_seam.h"

namespace {

// Before anything is patched the patch count is 0, and the console's channel count is used
// instead.
uint32_t channels_now() {
    const uint32_t n = patch_channel_count();
    return n ? n : console_channel_count();
}

}  // namespace

Group* new_group(uint16_t id, uint32_t n) {
    Group* g = show_record<Group>(n * sizeof(uint32_t), "group");
    if (!g) return nullptr;
    g->member_count = n;
    // The members live inside the group's own block and must not be freed or reallocated
    // separately.
    g->members = block_after<uint32_t>(g, sizeof(Group));
    g->id = id;
    g->change_counter = 1;
    return g;
}

WindowLayout* window_layout_table[window_layout_slots];

WindowLayout* new_window_layout(uint16_t id, uint16_t n, uint16_t m) {
    const size_t entries = size_t(n) * sizeof(WindowLayoutEntry);
    WindowLayout* l = show_record<WindowLayout>(entries + size_t(m) * sizeof(WindowLayoutExtra), "view");
    if (!l) return nullptr;
    l->entry_count = n;
    l->extra_count = m;
    // A count of 0 leaves the pointer null instead of aiming it past the record. The extras start
    // after all the entries, so their offset depends on n.
    if (n) l->entries = block_after<WindowLayoutEntry>(l, sizeof(WindowLayout));
    if (m) l->extra_entries = block_after<WindowLayoutExtra>(l, sizeof(WindowLayout) + entries);
    l->number = id;
    l->change_counter = 1;
    return l;
}

LayoutItem* new_layout_item() {
    LayoutItem* i = show_record<LayoutItem>(0, "item");
    if (i) i->change_counter = 1;
    return i;
}

Grid* new_grid(uint16_t number, uint16_t width, uint16_t height, uint16_t capacity_rows) {
    Grid* g = show_record<Grid>(0, "grid");
    if (!g) return nullptr;
    // Sized by capacity_rows, not height: width 10, height 4 and capacity 8 give 80 cells, of
    // which 40 are in use, leaving room to grow to 8 rows.
    g->cells = static_cast<GridCell*>(show_block(size_t(width) * capacity_rows * sizeof(GridCell), "grid"));
    if (!g->cells) {
        std::free(g);
        return nullptr;
    }
    g->number = number;
    g->width = width;
    g->height = height;
    g->capacity_rows = capacity_rows;
    g->change_counter = 1;
    return g;
}

// A cell block stored in a grid belongs to it from then on, and free_grid releases it.
GridCell* new_grid_cells(uint32_t n) { return static_cast<GridCell*>(show_block(sizeof(GridCell) * n, "grid")); }

GridCellPosition* new_grid_positions(uint32_t n) {
    return static_cast<GridCellPosition*>(show_block(sizeof(GridCellPosition) * n, "grid pos"));
}

uint32_t automation_list_changes = 0;

Automation* new_automation() {
    // Counted before the allocation, so a failed one also makes remembered list positions stale.
    ++automation_list_changes;
    Automation* a = static_cast<Automation*>(show_heap_block(sizeof(Automation)));
    if (!a) {
        post_command_line_message("Out of space for automation", true);
        return nullptr;
    }
    a->change_counter = 1;
    return a;
}

SavedSelection* new_save_selection() {
    // One entry more than there are channels, so that an index equal to the channel count is still
    // in range. The stored channel_count includes it: 512 channels give 513.
    const uint32_t n = channels_now() + 1;
    SavedSelection* s = show_record<SavedSelection>(n * sizeof(SavedSelectionEntry), "save select");
    if (!s) return nullptr;
    s->channel_count = n;
    s->entries = block_after<SavedSelectionEntry>(s, sizeof(SavedSelection));
    return s;
}

BacktrackEntry* new_backtrack_data() {
    return static_cast<BacktrackEntry*>(show_block(sizeof(BacktrackEntry) * (channels_now() + 1), "backtrack"));
}

ExecGridItem* new_exec_grid_item(uint16_t id) {
    ExecGridItem* i = show_record<ExecGridItem>(0, "exec grid");
    if (i) i->id = id;
    return i;
}

ExecGrid* new_exec_grid(uint16_t id, uint16_t rows, uint16_t columns) {
    ExecGrid* g = show_record<ExecGrid>(size_t(rows) * columns * sizeof(ExecGridItem*), "exec grid");
    if (!g) return nullptr;
    g->id = id;
    g->flags = 1;
    g->default_width = 1024;
    g->default_height = 768;
    g->rows = rows;
    g->columns = columns;
    // Each cell holds the head of a chain of items, and the zeroed block means that every chain
    // starts empty.
    g->cells = block_after<ExecGridItem*>(g, sizeof(ExecGrid));
    return g;
}

HeadModeList* new_head_mode_list(uint16_t n) {
    HeadModeList* l = show_record<HeadModeList>(n * sizeof(HeadModeEntry), "head mode");
    if (!l) return nullptr;
    l->mode_count = n;
    l->modes = block_after<HeadModeEntry>(l, sizeof(HeadModeList));
    return l;
}

Curve* new_curve(uint16_t id) {
    Curve* c = show_record<Curve>(0, "curve");
    if (c) c->id = id;
    return c;
}

engine::PixelMapInstance* new_grid_control(uint32_t width, uint32_t height, uint32_t grid, uint32_t control) {
    // Three planes of 32-bit words follow the record: at 16 x 8 there are 128 cells, so image_b
    // starts at word 128 and volume_state at word 256. Width and height are stored in 16 bits and
    // have to fit them.
    const size_t cells = size_t(width) * height;
    auto* g = show_record<engine::PixelMapInstance>(cells * 3 * sizeof(uint32_t), "grid control");
    if (!g) return nullptr;
    g->grid = int32_t(grid);
    g->control = control;
    g->image_columns = uint16_t(width);
    g->image_rows = uint16_t(height);
    g->image_a = block_after<uint32_t>(g, sizeof(engine::PixelMapInstance));
    g->image_b = g->image_a + cells;
    g->volume_state = g->image_b + cells;
    return g;
}

void free_window_layout(WindowLayout* layout) { std::free(layout); }
void free_head_mode_list(HeadModeList* list) { std::free(list); }

void free_group(Group* group) {
    if (!group) return;
    // Unlike the members, the subselection is a separate block.
    std::free(group->subselection);
    std::free(group);
}

void free_layout_item(LayoutItem* item) {
    if (!item) return;
    std::free(item->text);
    std::free(item);
}

void free_grid(Grid* grid) {
    if (!grid) return;
    std::free(grid->cells);
    std::free(grid->positions);
    std::free(grid);
}

void free_grid_cells(GridCell* cells) { std::free(cells); }
void free_grid_positions(GridCellPosition* positions) { std::free(positions); }
void free_save_selection(SavedSelection* selection) { std::free(selection); }
void free_backtrack_data(BacktrackEntry* entries) { std::free(entries); }
void free_curve(Curve* curve) { std::free(curve); }

// Does not unlink the item; one still in a cell's chain would be freed a second time by
// free_exec_grid.
void free_exec_grid_item(ExecGridItem* item) { std::free(item); }

void free_exec_grid(ExecGrid* grid) {
    if (!grid) return;
    for (uint32_t c = 0; c < uint32_t(grid->rows) * grid->columns; ++c)
        for (ExecGridItem* i = grid->cells[c]; i;) {
            // Read before the item is freed, as its memory may not be touched afterwards.
            ExecGridItem* next = i->next;
            free_exec_grid_item(i);
            i = next;
        }
    std::free(grid);
}

void free_automation(Automation* node) {
    if (!node) return;
    // A null node returns above and is not counted.
    ++automation_list_changes;
    std::free(node->text);
    std::free(node);
}
