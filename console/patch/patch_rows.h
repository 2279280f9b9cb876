#pragma once
// The rows of the PATCH window's Heads and DMX views: the heads in the patch's sort order that
// pass the window's filters, each row one head (named by its first channel).
#include <cstdint>

// The first channel of the head shown in row n of the view, 0 when the list has no such row.
uint32_t patch_row_head(uint16_t view, uint32_t row);
// The number of rows the view lists now.
uint32_t patch_row_count(uint16_t view);
// The row of the head starting at channel ch, or -1 when the view does not list it.
int32_t patch_row_of_head(uint16_t view, uint32_t ch);
// Whether the item is the first cell the running operation walks. The framework's first-item flag
// is set when an operation starts but stays set over a range, so the cell tells: the range's first
// cell in the walk's order (REM, COPY and MOVE onto a cursor below the range, and SET over a range
// drawn backwards, run from its end).
bool patch_first_cell(uint32_t item);
// The head of a cell of the Heads and DMX views (0 none). While a range is highlighted the rows
// resolve through the heads they showed when the operation's first cell came, so that numbers or
// order changed by earlier cells do not move later cells to other heads.
uint32_t patch_cell_head(uint16_t view, uint32_t item);
// A head that moved while a range is walked: its row names it at its new channel.
int patch_window_replace_selected(uint32_t value, uint32_t new_value);
// "%i-%03d" of a channel: universe and channel within it.
void format_patch_address(char* out, unsigned size, uint32_t ch);
