#pragma once
// Desk steps of the visualiser window in the started console.

// Prints "<tag> vis open <0|1> mode <mode> panes <n> views <3D views that drew> plot <0|1>" and
// saves the window's picture as <folder>/<tag>.png.
void print_vis_window(const char* tag, const char* folder);
// The window's Window menu entry of that text.
void choose_vis_mode(const char* text);
