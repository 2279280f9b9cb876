#pragma once
// The ranges view of the COLOUR and BEAM windows: while an encoder button is held (or latched with
// SHIFT) the window lists the ranges of that encoder's attribute on the current head; picking one
// gives the selected heads the middle of the range. GUI thread only.
#include <cstdint>

struct WindowCell;

struct PaletteRangesState {
    uint16_t view = 0;            // the window's ranges view
    uint32_t count = 0;           // items of the ranges view
    uint32_t attribute = 0;       // the attribute listed
    uint32_t channel = 0;         // its channel on the current head (0: none)
    bool latched = false;
    bool hold = false;
    bool shown = false;
    uint16_t previous_view = 0;   // shown again on leaving
    uint32_t saved_cursor = 0, saved_first_item = 0;
};
// COLOUR's and BEAM's; any other id gets COLOUR's.
PaletteRangesState& palette_ranges_state(int id);

// The title redraw of the ranges view: finds the attribute's channel on the current head and the
// item count (21 default ranges for a channel without ranges). name gets the channel's name (the
// head type's first channel when the head lacks the attribute); empty without a current head.
void refresh_palette_ranges(int id, char* name, unsigned size);
void palette_range_cell(int id, uint32_t item, WindowCell* cell);
// The middle of range n to the selected heads; the view is left unless latched. 0 when refused.
int select_palette_range(int id, uint32_t item);
// An encoder button held: enter the ranges view for the attribute (none: only the hold), or leave
// it when latched. set_view shows a view of the window.
void hold_palette_encoder(int id, uint32_t attribute, bool has_attribute, void (*set_view)(int, uint16_t, int));
void leave_palette_ranges(int id, void (*set_view)(int, uint16_t, int));
bool palette_ranges_shown(int id);
