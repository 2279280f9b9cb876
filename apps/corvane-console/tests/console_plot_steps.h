#pragma once
// Desk steps of the stage plot window in the started console.

// Prints "<tag> plot title <window 38's title> fixtures <n> param0 <hex> filter <f> elevation <e>
// selected <heads selected in the console>".
void print_plot_box(const char* tag);
// Drags a rubber band with the mouse over the whole drawn plot.
void band_over_plot();
// Clicks with the mouse on the first cell the plot draws of the head at console channel ch.
void click_plot_cell(unsigned ch);
// Turns the filter encoder to Group and picks Front from the elevation list, as the select dialog
// answers.
void choose_group_front();
// Puts the plot back on All Plan and gives window 38 the focus again.
void reset_and_refocus_plot();
// Prints "<tag> follow <button 4's first line> checkable <0|1> checked <0|1> shifted <0|1> banding <0|1>":
// soft button 4, its shifted action FOLLOW and whether the plot still takes rubber bands.
void print_plot_follow(const char* tag);
// Prints "<tag> plot mode <scene select mode> heads <VIEW HEADS checked> grid <width>x<height of grid
// 1, 0x0 without one> outputs <the outputs window's grid> shown|hidden message [<command line>]".
void print_plot_state(const char* tag);
