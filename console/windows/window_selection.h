#pragma once
// Window selections: a range between range_anchor and range_end (a run of items in a grid, a
// rectangle of rows and columns in a table) or a set of CTRL-picked items in selection_bits.
#include <cstdint>

#include "console/windows/window_records.h"

// True when item is picked in selection_bits (false past the bits held).
bool selection_bit_set(const ConsoleWindow& w, uint32_t item);
// Replaces selection_bits by a clear set for item_count items; 0 when it cannot be allocated.
int new_selection_bits(int id);
// Frees the bits; with a selection also unmarks every cell and marks the window dirty (1).
int clear_selection(int id);
int deselect_item(int id, uint32_t item);
int toggle_item_selection(int id, uint32_t item);
// 1 (and the bits dropped) when every item from anchor to end is picked.
int bits_cover_range(int id);
uint32_t selection_count(int id);
// The n-th selected item (the cursor for n = 0 without a selection); 0 when there is none.
int window_item_range(int id, uint32_t* out, uint32_t n);
// The items a COPY or MOVE chose as its source here: the selection, or the anchor the choice left
// without one (the cursor may have moved on since). At most room; the count.
int chosen_window_items(int id, uint32_t* out, int room);
// Selects from the anchor (the cursor, unless keep_anchor and a selection exists) down the
// cursor's column to the last row. 1.
int select_cursor_column(int id, bool keep_anchor);
int selection_follow_cursor(int id, uint32_t old_cursor, uint32_t old_first_item, bool shift, bool ctrl);
void refresh_selection_marks(int id);
// The item row-major inside the range rectangle of a table window, or the run of a grid.
bool item_in_selection(const ConsoleWindow& w, uint32_t item);
