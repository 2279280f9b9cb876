#pragma once
// The items of the on-screen panel: keys, faders, encoders, labels and frames at their places
// for the current panel mode, found by the pointer in table order.
#include <cstdint>

enum PanelItemKind : uint16_t {
    PANEL_BUTTON = 1, PANEL_KEY, PANEL_ENCODER, PANEL_FADER, PANEL_LOGO, PANEL_MODE_BUTTON, PANEL_LABEL,
    PANEL_BAR, PANEL_FRAME, PANEL_OUTPUT_VIEW, PANEL_HEADING, PANEL_LEVEL_CELL, PANEL_LEGEND, PANEL_EXTRA_KEY,
    PANEL_WING_KEY, PANEL_WING_FADER,
};

inline constexpr uint16_t panel_style_large = 0x1;
inline constexpr uint16_t panel_style_dial = 0x2;
inline constexpr uint16_t panel_style_playback_window = 0x4;   // layer 1

struct PanelItem {
    uint16_t kind = 0;
    uint16_t style = 0;
    uint16_t x = 0, y = 0, width = 0, height = 0;
    uint16_t number = 0;
    uint16_t press_state = 0;   // low byte: pressed, upper half, dragged; faders: grab offset * 2 + 1
    uint16_t last_x = 0, last_y = 0;
    uint16_t auxiliary = 0;     // faders: bump state; encoders: dial angle
    uint32_t press_tick = 0;
    char text[16] = {};
};

inline constexpr int panel_item_capacity = 300;
inline constexpr int panel_item_limit = 299;

struct PanelItemTable {
    PanelItem items[panel_item_capacity];
    int count = 0;
};
extern PanelItemTable panel_item_table;

// Appends an item, released and idle whatever the slot held before; false once 299 exist.
bool add_panel_item(uint16_t kind, uint16_t number, uint16_t style, int x, int y, int width, int height,
                    const char* text);
void clear_panel_items();
// The first item of the layer under the point (edges included), frames never; null for none.
PanelItem* find_panel_item(int x, int y, int layer);
// The encoder or fader of the layer the pointer holds, wherever the point is; else the first one
// under the point, 10 pixels below its bottom included.
PanelItem* find_panel_drag_target(int x, int y, int layer);
// The first encoder or fader of the layer that is pressed; null for none.
PanelItem* find_held_panel_control(int layer);
