#include "console/shell/panel_items.h"

#include <cstdio>

PanelItemTable panel_item_table;

namespace {

int layer_of(const PanelItem& item) { return (item.style & panel_style_playback_window) ? 1 : 0; }

bool drag_kind(uint16_t kind) { return kind == PANEL_ENCODER || kind == PANEL_FADER || kind == PANEL_WING_FADER; }

}  // namespace

bool add_panel_item(uint16_t kind, uint16_t number, uint16_t style, int x, int y, int width, int height,
                    const char* text) {
    PanelItemTable& t = panel_item_table;
    if (t.count >= panel_item_limit) return false;
    // A rebuilt item starts released: the press of the item that held the slot before is gone.
    PanelItem& item = t.items[t.count++];
    item = PanelItem{};
    item.kind = kind;
    item.number = number;
    item.style = style;
    item.x = uint16_t(x);
    item.y = uint16_t(y);
    item.width = uint16_t(width);
    item.height = uint16_t(height);
    std::snprintf(item.text, sizeof item.text, "%s", text ? text : "");
    return true;
}

void clear_panel_items() { panel_item_table.count = 0; }

PanelItem* find_panel_item(int x, int y, int layer) {
    for (int i = 0; i < panel_item_table.count; ++i) {
        PanelItem& it = panel_item_table.items[i];
        if (layer_of(it) != layer || it.kind == PANEL_FRAME) continue;
        if (x >= it.x && x <= it.x + it.width && y >= it.y && y <= it.y + it.height) return &it;
    }
    return nullptr;
}

PanelItem* find_panel_drag_target(int x, int y, int layer) {
    // A control the pointer grabbed follows it until the button is let go, wherever it goes: a
    // quick drag leaves the control's band between two pointer events.
    if (PanelItem* held = find_held_panel_control(layer)) return held;
    for (int i = 0; i < panel_item_table.count; ++i) {
        PanelItem& it = panel_item_table.items[i];
        if (layer_of(it) != layer || !drag_kind(it.kind)) continue;
        if (x >= it.x && x <= it.x + it.width && y >= it.y && y <= it.y + it.height + 10) return &it;
    }
    return nullptr;
}

PanelItem* find_held_panel_control(int layer) {
    for (int i = 0; i < panel_item_table.count; ++i) {
        PanelItem& it = panel_item_table.items[i];
        if (layer_of(it) == layer && drag_kind(it.kind) && (it.press_state & 0xff)) return &it;
    }
    return nullptr;
}
