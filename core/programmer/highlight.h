#pragma once
// The HIGHLIGHT marks of the programmer's channels: which channels of the selected heads show
// their highlight or lowlight values, or in the normal mode which intensities go dark. The
// programmer's send reads the marks.
void compute_highlight_marks();
// BLIND: the programmer leaves the output (or comes back) over the seconds typed on the command
// line.
void toggle_blind();
// The programming keys' lamps as the state is now: the command mode's key, the programmer,
// HIGHLIGHT, SINGLE, ODD/EVEN, BLIND and FAN (after a panel came back or changed its mode).
void refresh_programmer_key_lamps();
