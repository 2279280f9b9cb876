#pragma once
// Where a console window's widget lives (a child of the panel, inside a monitor window's
// container, or a top-level window of its own), dropping a dragged window onto a screen
// position, and touches that become pointer events.
#include <cstdint>

class QWidget;

// The main window's panel, the parent of the console windows and the button widgets; the main
// window (or a test's stand-in) sets it.
void set_panel_widget(QWidget* panel);
QWidget* panel_widget();

// Monitor windows: a top-level window per monitor (screen table entry 0-3) with a container for
// console windows; the main window registers them.
void set_monitor_container(int monitor, QWidget* container);
QWidget* monitor_container(int monitor);

inline constexpr int window_placement_panel = 0;
inline constexpr int window_placement_floating = 1;
inline constexpr int window_placement_monitor = 2;
extern int32_t window_placement_state[43];
extern int32_t window_screen_memory[740];
// The console window being dragged with the pointer, 0 when none.
extern uint16_t dragged_window_id;
// Set while the EXECUTE window alone fills the display.
extern uint16_t execute_only_mode;

// Moves the window's widget into the panel (external false) or into the container of the
// monitor's window, shows it and sets the frame title height that parent needs; 0 when the
// widget or the container does not exist.
int attach_window_widget(int id, bool external, int monitor);
// The placement state, or 0 when the window has no live widget.
int place_window_widget(int id, bool floating, int screen);
// Shows (flag non-zero) or hides the main window. 1.
int show_main_window(int flag);
// 1 folds every open window to its title bar; 0 places them again from their records.
void collapse_windows(int flag);

// The position code of a point in an area g by h: columns by fifths, rows by quarters.
int position_code_at(int x, int y, int g, int h);
// Places the dragged window at the pointer; true when it moved.
bool drop_dragged_window();
// Same, with the pointer at (x, y) in main-window coordinates.
bool drop_dragged_window_at(int x, int y);

// The first window of the current-window list that is shown, off the main screen or not as
// asked, on the screen table entry; 0 when none or for entries above 7.
int find_window_on_screen(int entry, bool monitor_windows);
// Hands the focus message to the current window, and with a wing's encoder bank or the Halvard
// top strip on a monitor also to that monitor's front window (the panel's front window when the
// current one is that window); nothing while "Encoder mode" is on.
void refresh_window_focus();

// A touch at global (x, y): posts a press, moves with the left button held, or a release.
void inject_pointer(int x, int y, int pressed);
// A touch monitor's touch at (x, y) on its own screen, injected at that screen's place on the
// desktop; 0 when the monitor has no fitted screen.
int inject_monitor_touch(int source, int x, int y, int pressed);

// Clears the placement states and screen memories (start-up and tests).
void reset_window_placement();
