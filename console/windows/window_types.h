#pragma once
// The window types built above the framework (patch, cue stack, setup...) enter themselves here,
// from the program's wiring: an init that fills the record of its window ids once the defaults
// are set, and for a window drawn by a widget class of its own, the maker of that widget. An id
// with neither keeps the plain Boxs and its defaults.
class QWidget;

using WindowTypeInit = void (*)(int id);
using WindowBoxMaker = QWidget* (*)(QWidget* parent, int id);

void register_window_type(int id, WindowTypeInit init);
void register_window_box(int id, WindowBoxMaker make);
// What is entered for an id 1-42; null for none and for other ids.
WindowTypeInit registered_window_type(int id);
WindowBoxMaker registered_window_box(int id);
// Forgets every entry (tests).
void reset_window_types();
