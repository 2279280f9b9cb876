#pragma once
// Window commands (message 273): redraw, open, and the cursor and window keys a window handles
// itself; everything else goes to the window's procedure. Also cursor scrolling and views.
#include <cstdint>

inline constexpr int window_key_press = 0x800000;

void window_command(int id, int message, uint16_t code, int parameter);
// True for the commands window_command handles itself (the redraw and the cursor and window keys).
bool window_handles_command(int id, uint16_t code, int parameter);
// Puts the cursor on item and scrolls it into view; 0 when no row is visible.
int window_scroll_to(int id, uint32_t item);
int window_item_visible(int id, uint32_t item);
// Puts the cursor on item with rows of context above it; 0 when item is beyond the items.
int window_scroll_with_context(int id, uint32_t item);
// Moves the cursor n rows, or a page for n = 0 (backwards with SHIFT).
int window_move_rows(int id, int n);
void switch_window_view(int id, uint32_t from, uint32_t to);
int window_set_view(int id, uint16_t view, int argument);
uint32_t current_view(int id);
