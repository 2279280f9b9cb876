#pragma once
// Placing the panel's button widgets (soft buttons, layout buttons, lower row, encoders, status
// row) and the console windows by window id, from the panel metrics.

// Gives the live widget of the id a fixed size and position; nothing when there is none.
void place_widget(int id, int x, int y, int width, int height);
// Places every button widget and the status row from the metrics, then the console windows.
void layout_soft_buttons();
// Shows or hides every button widget. 1.
int show_all_soft_buttons(int flag);
