#pragma once
// The HEAD MACROS window (window 6): the macros of the head type of the first selected head (lamp
// on, reset and the like), the running one lit; Enter runs the cursor's macro on the selected
// heads. GUI thread only.
#include <cstdint>

struct WindowCell;

inline constexpr int head_macros_window_id = 6;

struct HeadMacrosWindowState {
    int16_t enabled = 0;   // 1 from the init on: the title, boxes and Enter act only then
    uint32_t head = 0;     // first channel of the listed head; 0 none
};

void head_macros_window_init(int window);
void head_macros_draw_title(int window);
void head_macros_item_text(int window, uint32_t item, WindowCell* cell);
void head_macros_soft_buttons(int window);
int head_macros_window_proc(int window, int message, uint16_t code, int parameter);
