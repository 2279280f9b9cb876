#pragma once
// A console window's redraw: its cells are refilled from the window type, compared with what they
// held, and only the rectangles of the cells that changed are handed to the widget to repaint.
#include <cstdint>

struct ConsoleWindow;
struct WindowCell;

// Blanks a caller's cell and fills it for an item of the window as its type gives it: the
// record's item-text callback, else its box's. 1; 0 without a record or a cell.
int window_cell_text(int id, uint32_t item, WindowCell* cell);

// full forces a complete refill. 1 when the window was redrawn, 0 for an id without a record.
int redraw_window(int id, bool full);
// Asks the widget to repaint the changed cells, and the title and scroll bar when title_too or
// flags bit 0x1 is set.
void invalidate_window_cells(ConsoleWindow& window, bool title_too);
// Posts an update to the window when it is shown; 1 when posted.
int post_window_update(int id);
// An update for every shown window that takes part in command-line refreshes.
void refresh_windows_after_command_line();
