#pragma once
// Desk steps of the curve editor in the started console.

// Prints "<tag> curve <number> handles <n> unsaved <0|1> dimmer <engine dimmer curve 4 at input
// 127> question <the open question's text, or none>".
void print_curve_box(const char* tag);
// Adds the three handles of a straight line to the shown curve and drags the middle one with the
// mouse on the drawn view up to 60000.
void drag_curve_middle_up();
// Clicks the middle handle of the shown curve with the mouse on the drawn view (selects it only).
void click_curve_middle();
