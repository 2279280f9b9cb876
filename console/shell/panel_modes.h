#pragma once
// The on-screen panel's mode: which front-panel layout the main window shows around the console
// windows, where the window area sits in each mode, the Halvard (wing) modes 16 to 18 with their
// own colours and button counts, and re-laying the panel out after a resize.
#include <cstdint>

// The panel's layouts; 5, 13 and 14 are free numbers that keep the window area's size.
enum PanelMode : uint16_t {
    PANEL_NORMAL = 0, PANEL_COMPACT = 1, PANEL_TOUCH = 2, PANEL_PELLAM = 3, PANEL_FULL_SCREEN_WINDOW = 4,
    PANEL_HIDDEN = 6, PANEL_PLAYBACK_ROLE = 7, PANEL_SIMPLE = 8, PANEL_SIMPLE_WINDOW = 9, PANEL_TOUCH2 = 10,
    PANEL_WAND = 11, PANEL_FULL = 12, PANEL_TOUCH_REMOTE = 15, PANEL_FULL_OSTREL = 16, PANEL_OSTREL = 17,
    PANEL_OSTREL_PANEL = 18,
};

struct PanelArea {
    int left = 0, top = 0, width = 0, height = 0;
    bool keep_size = false;   // the mode keeps the window area's current size
};

struct PanelState {
    uint16_t width = 1024, height = 746;
    uint16_t mode = 12, previous_mode = 12;
    uint16_t saved_width = 1024, saved_height = 746;   // while the compact mode 1 shows
    uint16_t wing_mode = 0;                            // 2 in modes 16 to 18
    uint16_t last_geometry_mode = 0xffff;
    uint16_t operator_colour_scheme = 0;               // the scheme to return to after wing mode
    bool remembered_mode_applied = false;              // once a run, after the core has started
};
extern PanelState panel_state;

inline constexpr uint16_t halvard_wing_mode = 2;

// The window area of a mode on a panel of width by height (after the compact-mode restore).
PanelArea window_area_for_mode(int mode, int width, int height);
// Applies the mode's window area: the panel corner, the area size when it changed, then the
// soft-button layout.
void place_window_area(int mode);
void set_panel_mode(int requested);
int get_panel_mode();
// Once a run, from the base task: the panel mode the status file kept (console_settings'
// remembered_panel_mode), unless it is 0 or the panel is in wing mode or the full-screen window.
void apply_remembered_panel_mode();
void resize_panel(int width, int height);
// After a SETUP change of "Console mode (advanced settings)": the panel laid out again in its
// mode; in wing mode the mode's button counts and the wing 1 check of entering it.
void apply_console_mode_to_panel();
// The panel's button widgets made afresh for the current counts, named and laid out, and every
// console window closed. 1.
int relayout_screens();
// The Ostrel modes 16 to 18 leave no room for the visualiser's window or the media output: both
// close first; 17 and 18 are selected twice in a row, as their menu entries do.
void select_ostrel_panel_mode(int mode);
// Mode 18, the Ostrel panel (a console started with "stdostrel.txt" in its folder). 0.
int set_panel_ostrel_panel();
// The monitor 0 geometry typed in SETUP: the window system places the main window on this
// platform, so nothing follows it here. 0.
int platform_display_hook();
// Entering an Ostrel mode: a Halvard wing set up on wing 1 is taken off it (0); 1 when there was
// none, outside wing mode, or when the console mode keeps both.
int clear_split_wing_mode();
// The start-up state: 1024 by 746 in mode 12.
void reset_panel();
