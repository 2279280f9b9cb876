#pragma once
// Every console window 1-42 is shown through one widget in window_widget_table; this creates it
// when it is missing: a plain Boxs for the windows drawn from their records, or the window's own
// class for the windows with a widget of their own.

class QWidget;

// The window's widget, created (as a child of the panel) and placed when it had none. Ids above
// 42 create nothing: their registered widget, or null.
QWidget* create_box_for_window(int id);
