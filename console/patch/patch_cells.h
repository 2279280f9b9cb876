#pragma once
// The column titles and cell texts of the PATCH window's views.
#include <cstdint>

struct WindowCell;

void write_patch_column_titles(uint16_t view);
// Fills the cell of item (row × columns + column) of the current view.
void patch_item_text(uint32_t item, WindowCell& cell);
