#pragma once
// Pointer input on the on-screen panel's items, turned into front-panel messages, and the values
// the console reports back for the panel to show (key lamps, fader levels, legends).
#include <cstdint>

struct PanelItem;

// What the console reports back for the panel to show: levels 0..255, lamp states.
struct PanelStateTable {
    uint16_t wing_fader_levels[24] = {};
    uint16_t wing_key_lamps[131] = {};
    uint16_t fader_levels[61] = {};
    uint16_t key_lamps[223] = {};
};
extern PanelStateTable panel_state_table;
// The legends 0..60, at most 15 characters each.
extern char panel_legend_table[61][16];

// The panel's own input state: the CTRL and SHIFT latches, the level cells last shown.
struct PanelInputState {
    bool ctrl_latched = false, shift_latched = false;
    uint8_t shown_levels[48] = {};
    bool force_level_cells = true;
    uint16_t ctrl_key = 0, shift_key = 0;
    uint8_t core_wing_lamps[119] = {};  // the core's built-in wing lamps as last followed
};
extern PanelInputState panel_input_state;

// Each returns 0 when the point belongs to the console windows (layer 0, inside the window
// area), 1 otherwise. Layer 0 is the panel widget, 1 the Halvard playback window.
int panel_press(int x, int y, int layer);
int panel_release(int x, int y, int layer);
int panel_drag(int x, int y, int layer);

// An encoder held for more than half a second turns on every base-task pass, towards the half
// that was pressed.
void repeat_panel_encoders();

// The on-screen front-panel key's lamp (the emulated board shows the core's lamps of keys 0-70).
void set_panel_key_lamp(uint32_t key, uint32_t state);
// In the wing modes the built-in wing's lamps the core set since the last call reach the on-screen
// wing keys.
void follow_builtin_wing_lamps();
// The on-screen wing key's lamp (item 0-130).
void set_panel_wing_key_lamp(uint32_t key, uint32_t state);
void set_panel_fader_level(uint32_t fader, uint32_t level);
// The on-screen wing fader's level (fader + 24 x wing; the panel shows wing 0's 24 faders).
void set_panel_wing_fader_level(uint32_t fader, uint32_t level);
void set_panel_button_legend(uint32_t number, const char* text);

// In panel mode 8: repaints the level cells whose programmer level changed (all of them after a
// CLEAR on the panel) and the output views; 1 when anything changed.
int refresh_panel_level_cells();

// Invalidates the rectangle of the item at index in panel_item_table: on the panel widget, or
// for a layer-1 item on the Halvard playback screen while wing mode shows it.
void repaint_panel_item(int index);
// The whole panel widget, and the Halvard playback screen while wing mode shows it.
void repaint_panel();
// The main window repainted and every console window marked for redraw.
void redraw_all_windows();

// The start-up values: all dark and down, grand master and sub master full.
void reset_panel_values();
