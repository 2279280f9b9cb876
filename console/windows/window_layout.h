#pragma once
// Fitting a console window's items into its client area: columns, rows, row height, the cells
// the visible items need, and the column widths (sized to their texts where the window asks).
#include <cstdint>

// 1 when a column width changed, 0 otherwise (also when the row height is 0).
int window_row_layout(int id);
// 1 when a column width changed.
int auto_size_columns(int id);
// Pulls first_item back after the item count shrank.
void keep_scroll_in_range(int id);
// The columns a window lays out: its column arrays hold 1024 entries, so never more.
uint32_t laid_out_columns(uint32_t columns);

// Values of the setup options the layout reads.
inline constexpr int column_sizing_auto = 0;
inline constexpr int column_sizing_none = 1;
inline constexpr int column_sizing_hiding_only = 2;
inline constexpr int big_text_large = 3;
