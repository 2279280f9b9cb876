#pragma once
// Dragging a console window by its title to another screen slot (Halvard layout): while the drag
// runs the window's widget follows the pointer, keeping the point where its title was pressed
// under it; dropping it on a slot is drop_dragged_window's.

// 1 starts dragging the window named by dragged_window_id; 0 ends the drag without placing the
// window: its widget goes back to where its record puts it and dragged_window_id becomes 0.
// 1 when a drag started or ended, 0 when there was none to start or end.
int start_window_drag(int on);
// The window whose widget follows the pointer, 0 when none.
int window_drag_following();
