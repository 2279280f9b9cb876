#pragma once
// A console window names a screen and a position code (0-16); this turns the two into its
// rectangle, client area and box columns, and moves and sizes its widget there.

struct ConsoleWindow;

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The area the panel layout gives to windows on the main screen, in panel coordinates.
WindowRect main_window_area();
// The monitor index (0-3) of a screen: the screen-th entry of the screen table that exists and
// is used; 0 when none matches.
int monitor_for_screen(int screen);

// Narrows the rectangle to the part the position code names. Codes 9-16 stack in a half: with a
// window given, the codes of the shown windows on its screen share the half; without one each
// code takes a fixed quarter.
WindowRect split_by_position(const ConsoleWindow* window, WindowRect rect, int code);

void compute_main_area_geometry(int id);
void compute_window_geometry(int id, bool keep_position);
void place_window(int id);

// 0 (refused) for codes above 16 and for the EXECUTE window in the execute-grid mode.
int set_window_position(int id, int code);
// 0 when no window is open.
int set_current_window_position(int code);
void cycle_window_position(int id);
void restore_previous_position(int id);
void reapply_window_position(int id);
void enlarge_window_temporarily(int id);
void restore_window_size(int id);
// The tutorial sizes: with a flag HELP (19) takes the top half of its screen and every other
// window the bottom half; without, every window is full size again.
void split_for_help(int flag);

int set_window_screen(int id, int screen);
int set_current_window_screen(int screen);
int cycle_window_screen(int id);
void move_all_windows_to_main_screen();
void apply_window_screen(int id);
int refresh_window_geometry(int id);
// The front-most placed window on the screen, on an external monitor or not; 0 when none and
// for screens above 7.
int front_window_on_monitor(int monitor, bool external);
// The window whose frame shows focused beside the current one: the owner of the second encoder
// bank (700) unless that is the current window, else the owner of the main bank (400); 0 when
// either encoder is missing.
int window_of_other_encoder_bank();
