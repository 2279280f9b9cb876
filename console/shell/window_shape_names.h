#pragma once
// The 17 console-window shapes by the shape number a window record stores: the View menu's
// entries and the shape overlay's boxes.
inline constexpr int window_shape_count = 17;
extern const char window_shape_names[window_shape_count][40];
