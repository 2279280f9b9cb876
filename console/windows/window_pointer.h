#pragma once
// The core side of pointer input on a console window: presses, moves and releases in the window's
// client coordinates move the cursor, drive fader and dial cells, answer tab presses and turn
// clicks into Enter or a quick SET. Each takes (id, message, code, y * 65536 + x, x, y).
#include <cstdint>

struct ConsoleWindow;

int window_pointer_press(int id, int message, int code, int parameter, int x, int y);
int window_pointer_move(int id, int message, int code, int parameter, int x, int y);
int window_pointer_release(int id, int message, int code, int parameter, int x, int y);
// Sends a right click to the linked console. 1.
int forward_window_right_click(int id, int message, int code, int parameter, int x, int y);

// Level 0-255 of a fader cell height pixels high with the pointer offset pixels below its top:
// 255 in the top 20 pixels, 0 in the bottom 20, linear between. A cell too short for that knob
// travel follows the pointer over its whole height.
int fader_level_at(int height, int offset);
// The tab index under x in the tab strip; 0 without visible tabs, the visible count beyond the last.
int window_tab_at(const ConsoleWindow& w, int x);
// The real column under client x; -1 when x hits no shown column.
int window_column_at(const ConsoleWindow& w, int x);

// An item chosen from outside the window (the front panel's macro buttons): the window opens
// when it is closed, its cursor goes to the item, scrolled into view, and the item is chosen as
// a click on it would choose it (Enter). 0 for an id that is no console window or an item past
// the window's items.
int select_window_item(int id, uint32_t item);
