#pragma once
// What the console core asks of the command line (102) and the status button (103) on the panel:
// whether the command line is laid out yet, how wide the status area is, and repaints of the
// command line from any thread.

// The command line's height in pixels; 0 while it has no widget (not laid out).
int command_line_area_height();
// The status button's width in pixels; 0 while it has no widget.
int status_area_width();
// Repaints the command line at once on the GUI thread, schedules a repaint on any other; 0 when
// there is no command line.
int repaint_command_line();
