#pragma once
// Which console windows are open, which one is in front (the current window, which gets keys,
// the command line and the soft buttons), and which quarters of each screen they cover.

// Id of the front window; 109 when none is open.
int current_window_id();
// Id of the window last brought to the front by a key, a command or a pointer press; 0 for none.
int last_activated_window_id();
// A pointer press or release on a console window makes it the last activated window.
void set_last_activated_window(int id);
int current_window_position();
int current_window_screen();
// 1 when the console window is open, whether or not another window covers it; 0 for id 0.
int window_is_open(int id);
int window_is_shown(int id);
// Drops the window's selection unless the window keeps it (keep-selection flag); 1 when one went.
int window_is_hidden_check(int id);

void window_list_push_front(int id);
void window_list_remove(int id);
void recompute_quadrants();
// Loads the soft-button page of the front window of each screen (its focus message).
void update_window_soft_buttons();
// The window id holding a quarter (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) of a
// screen 0-7; 0 when none.
int quadrant_window(int screen, int quarter);

void open_window_temporarily(int id);
void close_temporary_window(int id);
int focus_next_window(int id, bool forward);
int close_window_and_refocus(int id);
int close_covered_window(int id);
void close_window_by_key(int id);
int close_all_windows();
void close_covered_media_player();
int set_execute_grid_mode(bool on);
bool execute_grid_mode();
int repaint_cursor_cell();
int recent_selection();

// The id of the window whose soft-button page is loaded; 0 for none.
extern int soft_button_owner_window;
// Set while windows a temporary window covered are put back, and while a layout is recalled.
extern bool window_reraise_active;

// Moves every shown window to the head of the current-window list.
void relink_shown_windows();
// Clears every window record, its dirty flag and the current-window list (start-up).
void init_window_records();
// Empties the list and the quadrants (tests and a program restart).
void reset_window_manager();
