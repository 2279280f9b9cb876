#pragma once
// The column titles and cell texts of the PATCH window's views.
#include <cstdint>

struct ChannelSlot;
struct WindowCell;

// A gel cell: numbers above the gel table as "%d" on a white swatch, others by name on their colour.
void patch_gel_cell(const ChannelSlot& s, WindowCell& cell, char* text, unsigned size);

void write_patch_column_titles(uint16_t view);
// Fills the cell of item (row × columns + column) of the current view.
void patch_item_text(uint32_t item, WindowCell& cell);
