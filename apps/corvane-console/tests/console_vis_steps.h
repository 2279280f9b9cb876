#pragma once
// Desk steps of the visualiser window in the started console.

// Prints "<tag> vis open <0|1> mode <mode> panes <n> views <3D views that drew> plot <0|1> old <3D
// views on the fixed-function path>" and saves the window's picture as <folder>/<tag>.png.
void print_vis_window(const char* tag, const char* folder);
// The window's Window menu entry of that text.
void choose_vis_mode(const char* text);
// The first 3D pane's tool-bar button of that text.
void press_vis_pane_button(const char* text);
// The tool-bar button of that text of the 3D pane of that room slot.
void press_vis_slot_button(int slot, const char* text);
// Prints "<tag> projections" then " slot <k> view <projection> button <checked projection>" for
// each 3D pane by slot, then " shared <the settings' projection>".
void print_vis_slot_projections(const char* tag);
// Prints "<tag> box <class> view <0|1> started <0|1> stage <n> of <pixels> lit <n> renderer <old|new>
// title <title>"
// for VISUALISER (window 36): whether its 3D view drew, how many of its pixels show the room (not
// black), how many are lit (brighter than the dim room) and the box's title; saves the view's
// picture as <folder>/<tag>.png.
void print_vis_box(const char* tag, const char* folder);
// Prints "<tag> box pixel <r> <g> <b>" of the room point (x, y, z) in VISUALISER's 3D view
// ("<tag> box pixel outside" when it is not in the picture), once the view is up to date.
void print_vis_box_pixel(const char* tag, float x, float y, float z);
// VISUALISER's SELECT FIXTURES, then a click on the head hanging at (x, y, z) in its 3D view.
void click_vis_box_head(float x, float y, float z);
// The grid-from-plane dialog the 3D pane's Create Grid opened: sets grid, columns and rows, presses
// OK and prints "grid dialog open <0|1> warning <text or -> grid <n> <w>x<h> heads <h1,h2,..>"
// (size 0x0 when the grid does not exist); a warning shown is closed.
void press_vis_grid_dialog_ok(int grid, int columns, int rows);
// Hides the first 3D pane's tool bar and prints "<tag> status bar <0|1> toolbar <0|1> source
// <text> projection <text> fps <text>".
void print_vis_status_bar(const char* tag);
// The first 3D pane's camera: set to those angles, distance and zoom (target kept), or printed as
// "<tag> camera azimuth <a> elevation <e> distance <d> zoom <z> mode <mouse mode>".
void set_vis_pane_camera(float azimuth, float elevation, float distance, float zoom);
void print_vis_pane_camera(const char* tag);
// Prints "<tag> projection <n> dmx camera <0|1> choices <0|1> label <text> span <pixels>" for the
// first 3D pane (span: how far apart the layout's heads at x 0 and x 1 are in its picture) and
// saves its picture as <folder>/<tag>.png.
void print_vis_pane_projection(const char* tag, const char* folder);
