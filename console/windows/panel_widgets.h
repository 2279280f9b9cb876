#pragma once
// Placing the panel's button widgets (soft buttons, layout buttons, lower row, encoders, status
// row) and the console windows by window id, from the panel metrics.

// Gives the live widget of the id a fixed size and position; nothing when there is none.
void place_widget(int id, int x, int y, int width, int height);
// Places every button widget and the status row from the metrics, then the console windows.
void layout_soft_buttons();
// Shows or hides every button widget. 1.
int show_all_soft_buttons(int flag);
// Applies "Layout buttons always active": shows or hides the layout buttons and lays the panel
// out again when the setting changed (or force is non-zero); in the Halvard layout they are
// shown once.
void update_layout_button_row(int force);
// Creates the button widgets of the current counts on the panel widget, each replacing one left
// under its id; nothing without a panel widget.
void create_soft_buttons();
// Deletes the button widgets (and their table entries) that the soft-button layout creates.
void destroy_soft_buttons();
// Empties the console window records, their redraw flags and placement states, then gives each
// window its widget (windows 36, 37, 38, 41 and 42 get theirs from their own subsystems).
void reset_window_table();
