#pragma once
// Stored window layouts: which console windows are open, where, in which view and scroll
// position, front to back. Layouts 1 to 48 are the operator's and travel with the show; layout 0
// is captured whenever a show file is written.
#include <cstdint>

struct WindowLayout;

// Describes the open windows (mask 0: all monitors, else bit n for monitor n), front-most first;
// null when memory runs out. The table is left alone.
WindowLayout* capture_window_layout(int layout, uint16_t monitor_mask);
// Replaces the layout by a capture, keeping its name unless a name is typed on the command
// line; 0 when memory ran out (the slot is then empty).
int record_window_layout(int layout, uint16_t monitor_mask);
// Layout 0 as the screen stands, before a show is written: not while HELP is open, and without
// taking a name from the command line. 1 when recorded.
int record_layout_for_show_save();
// Arranges the console windows as the layout says; an empty slot closes all but the window
// forced onto the external monitor.
void recall_window_layout(int layout);
void remove_window_layout(int layout);
// 0 with an error on the command line when the destination holds a layout or the source none.
int move_window_layout(int from, int to);
// Names the layout from text cut at 15 characters; 0 (and an error) when the slot is empty.
int name_window_layout(int layout, const char* text);
// Up to five windows with their shapes and monitors, replacing the slot; 0 when out of space.
int set_default_window_layout(int layout, int count, const char* name, const uint16_t windows[5],
                              const uint16_t shapes[5], const uint16_t monitors[5]);
// A new show's layouts: on the wing-mode panel 1 "Palettes" (GROUP, POSITION, COLOUR, BEAM on the
// right screen, CUE STACK on the left) and 2 "Execute" (both EXECUTE windows); none elsewhere.
void new_show_layouts();
