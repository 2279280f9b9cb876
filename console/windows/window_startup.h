#pragma once
// The console core's start-up calls into the window framework: the framework's own state first,
// then the panel's widgets.

// Empties the message ring and the redraw marks, the current-window list, the placements and the
// whole-display modes. 0.
int init_console_windows();
// Makes the soft buttons, encoders and layout row when the panel holds none yet (a panel the
// program did not fill before the core started). 0.
int build_console_windows();
