/*
 * Converts dialog designs made for 600 pixels of height to the 1080 layout and back, places a
 * dialog inside the window area, and resolves clicks on a title bar or button. The layout variants
 * leave their arguments unchanged outside the Halvard layout, so callers can apply them
 * unconditionally.
 */
#include "console/windows/popup_geometry.h"

#include "console/windows/panel_layout.h"
#include "console/windows/window_messages.h"

void scale_size_1080(int& width, int& height) {
    width *= 2;
    height = height * 1080 / 600;
}

void scale_rect_1080(DialogRect& rect) {
    rect.left *= 2;
    rect.right *= 2;
    rect.top = rect.top * 1080 / 600;
    rect.bottom = rect.bottom * 1080 / 600;
}

void scale_size_for_layout(int& width, int& height) {
    if (halvard_layout() == halvard_layout_kind) scale_size_1080(width, height);
}

void scale_rect_for_layout(DialogRect& rect) {
    if (halvard_layout() == halvard_layout_kind) scale_rect_1080(rect);
}

void unscale_point_1080(int& x, int& y) {
    if (halvard_layout() != halvard_layout_kind) return;
    x /= 2;
    // Multiplying first leaves truncation to the end: y = 541 gives 324600 / 1080 = 300.
    y = y * 600 / 1080;
}

int dialog_left(const DialogArea& area, int width) {
    return area.x + (area.width >= width ? (area.width - width) / 2 : 0);
}

int dialog_top(const DialogArea& area, int height, int margin) {
    int dy = 0;
    // In a 600-pixel area with margin 100, height 500 gives dy 100, and 520 is centred with dy 40.
    if (area.height >= height + margin)
        dy = margin;
    else if (area.height >= height)
        dy = (area.height - height) / 2;
    return area.y + dy;
}

int dialog_title_bar_click(int dialog_id, int x, int y, int widget_width) {
    if (y >= dialog_title_height) return 0;
    if (x >= widget_width - dialog_close_box_width) post_window_message(dialog_id, message_close);
    return 1;
}

int hit_dialog_button(const DialogButton* buttons, int count, int x, int y) {
    for (int i = 0; i < count; ++i) {
        const DialogButton& b = buttons[i];
        if (b.x < x && x < b.x + b.width && b.y < y && y < b.y + b.height) return i;
    }
    return -1;
}
