#pragma once
// What the pop-up dialogs share besides the answer: their ids, the scaling of designs made for a
// 600-pixel-high window area to the Halvard layout, their placement over the window area, the
// title-bar click and the hit test of their buttons, keys, choices and options.
#include <cstdint>

inline constexpr int message_dialog_id = 100;
inline constexpr int fast_dialog_id = 105;
inline constexpr int select_dialog_id = 106;
inline constexpr int confirm_dialog_id = 107;
inline constexpr int keyboard_dialog_id = 108;

inline constexpr int dialog_title_height = 22;
inline constexpr int dialog_close_box_width = 24;

// Console key codes the dialogs understand (the low 16 bits of a key command's parameter).
inline constexpr uint16_t dialog_key_enter = 13;
inline constexpr uint16_t dialog_key_up = 16;
inline constexpr uint16_t dialog_key_down = 17;
inline constexpr uint16_t dialog_key_left = 18;
inline constexpr uint16_t dialog_key_right = 19;
inline constexpr uint16_t dialog_key_first = 22;
inline constexpr uint16_t dialog_key_last = 23;
inline constexpr uint16_t dialog_key_cancel = 186;

// Inclusive: right and bottom are the last pixel.
struct DialogRect {
    int left, top, right, bottom;
};

// Width doubled, height times 1080 / 600 (truncated).
void scale_size_1080(int& width, int& height);
// Each corner by itself, so the scaled width is 2 x right - 2 x left + 1.
void scale_rect_1080(DialogRect& rect);
// The same, only in the Halvard layout.
void scale_size_for_layout(int& width, int& height);
void scale_rect_for_layout(DialogRect& rect);
// Back from widget to design pixels, only in the Halvard layout.
void unscale_point_1080(int& x, int& y);

// The window area in screen pixels: its corner (main window position, area offset and the area's
// place in the main window added up) and its size.
struct DialogArea {
    int x = 0, y = 0, width = 800, height = 600;
};
// Centred across the area, or at its left edge when the dialog is wider.
int dialog_left(const DialogArea& area, int width);
// margin pixels below the area's top when it fits, centred when only the dialog fits, else at the top.
int dialog_top(const DialogArea& area, int height, int margin);

// A click at the widget's y (title bar included): 1 when it falls in the title bar and is used up;
// one in the close box (the rightmost 24 pixels) also posts the close message to the dialog.
int dialog_title_bar_click(int dialog_id, int x, int y, int widget_width);

// A button, key, choice or option of a dialog, in design pixels below the title bar.
struct DialogButton {
    uint8_t code, shifted_code;
    uint16_t x, y, width, height;
    const char* label;
    const char* shifted_label;
};
// The button strictly inside whose rectangle (x, y) lies, -1 for none.
int hit_dialog_button(const DialogButton* buttons, int count, int x, int y);
