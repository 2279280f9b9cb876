#pragma once
// The PATCH window's views (Channels, Heads, DMX, Vis), its column layout and its title.
#include <cstdint>

// Lays the window out for the view; unless quiet, relabels the soft buttons and marks it dirty.
void set_patch_view(uint16_t view, bool quiet);
// The redraw pass: rows, items, column titles and the title.
void draw_patch_title();
// The title the window shows now (the redraw pass writes it to the record).
void format_patch_title(char* out, unsigned size);
// The first free address the chosen head type fits at, from the filter universe when the
// universe filter is on, else from channel 1; 0 when it fits nowhere.
uint32_t patch_next_free_address();
// A press on entry tab of the Heads view's filter bar: "All" or one head type. 1 when taken.
int choose_patch_filter_tab(int tab);
// The filter bar's previous (-1) or next (1) entry: head types in the Heads view, else the Vis
// view's filters. 1 when the filter moved.
int step_patch_filter(int direction);
// The running channel or head test moves to the cursor's channel or head.
void patch_test_follow_cursor();
