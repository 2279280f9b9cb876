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
// "%i-%03d" of a channel: universe and channel within it.
void format_patch_address(char* out, unsigned size, uint32_t ch);
