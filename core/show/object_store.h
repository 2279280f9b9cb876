#pragma once
// Typed allocators and frees of every kind of show object. Each allocator zeroes its block, sets
// the fields every new object needs and reports "Out of space for ... data" on the command line
// when the heap cannot supply it. Cues, stacks, FX, waves and palettes are made and freed by the
// programmer's tables, which share the same heap and its test switch.
#include <cstddef>
#include <cstdint>

#include "core/heads/personality.h"
#include "core/heads/personality_memory.h"
#include "core/input/show_heap.h"
#include "core/show/show_records.h"

Group* new_group(uint16_t id, uint32_t n);
WindowLayout* new_window_layout(uint16_t id, uint16_t n, uint16_t m);
LayoutItem* new_layout_item();
Grid* new_grid(uint16_t number, uint16_t width, uint16_t height, uint16_t capacity_rows);
GridCell* new_grid_cells(uint32_t n);
GridCellPosition* new_grid_positions(uint32_t n);
Automation* new_automation();
// The saved selection lives as long as the console: the channel count is fixed at start-up.
SavedSelection* new_save_selection();
BacktrackEntry* new_backtrack_data();
ExecGridItem* new_exec_grid_item(uint16_t id);
ExecGrid* new_exec_grid(uint16_t id, uint16_t rows, uint16_t columns);
HeadModeList* new_head_mode_list(uint16_t n);
Curve* new_curve(uint16_t id);
namespace engine {
struct PixelMapInstance;
}
// A pixel-map FX copy's grid control block for `grid`, width x height cells, null after
// "Out of space for grid control data" (freed with its copy, free_fx_instance).
engine::PixelMapInstance* new_grid_control(uint32_t width, uint32_t height, uint32_t grid, uint32_t control);

void free_window_layout(WindowLayout* layout);
void free_head_mode_list(HeadModeList* list);
void free_group(Group* group);
void free_layout_item(LayoutItem* item);
void free_grid(Grid* grid);
void free_grid_cells(GridCell* cells);
void free_grid_positions(GridCellPosition* positions);
void free_save_selection(SavedSelection* selection);
void free_backtrack_data(BacktrackEntry* entries);
void free_curve(Curve* curve);
void free_exec_grid_item(ExecGridItem* item);
void free_exec_grid(ExecGrid* grid);
void free_automation(Automation* node);
// Counts the automations made and freed: a remembered list position is stale once it moved on
// (a new automation may be linked in anywhere).
extern uint32_t automation_list_changes;
