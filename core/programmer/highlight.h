#pragma once
// The HIGHLIGHT marks of the programmer's channels: which channels of the selected heads show
// their highlight or lowlight values, or in the normal mode which intensities go dark. The
// programmer's send reads the marks.
void compute_highlight_marks();
// BLIND: the programmer leaves the output (or comes back) over the seconds typed on the command
// line.
void toggle_blind();
