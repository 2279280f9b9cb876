#pragma once
// Filling and changing exec grids: the EXECUTE windows' REC, SET, MOVE, COPY, REM and INC, and
// the cell and size operations the design tools use. Every change ends with exec_grid_changed.
#include <cstdint>

struct ExecGridItem;

int execute_record_item(int id, uint32_t cell);
int execute_set_item(int id, uint32_t cell);
int execute_move_item(int id, uint32_t destination, uint32_t source);
int execute_copy_item(int id, uint32_t destination, uint32_t source);
int execute_remove_item(int id, uint32_t cell);
int execute_include_item(int id, uint32_t cell);

// Frees every item of the cell; 0 when it was empty.
int clear_exec_cell(uint32_t page, uint32_t cell);
// A new item appended to the cell's list; null outside the grid or out of memory.
ExecGridItem* add_exec_item(uint32_t page, uint32_t cell, uint16_t type, uint32_t target, const char* name,
                            uint16_t link);
// The same, with the window's chosen button bitmap.
ExecGridItem* add_exec_item_with_text(int id, uint32_t page, uint32_t cell, uint16_t type, uint32_t target,
                                      const char* name, uint16_t link);
// Makes the grid when missing; items keep their column and row, those outside the new size go.
void resize_exec_grid(uint32_t page, uint16_t columns, uint16_t rows);
