#pragma once
// The INTENSITY window (window 7): a box per patched head with the level of its intensity channel,
// in the programmer (view 0) or as its preset level (view 1), the head-type filter list (view 2)
// and the intensity palettes (view 3). Filters by head type, gel and head name narrow the heads;
// SET writes a level, a head name or a gel to a box. GUI thread only.
#include <cstdint>

struct ChannelSlot;
struct WindowCell;

inline constexpr int intensity_window_id = 7;

enum IntensityView : uint16_t { intensity_view_programmer = 0, intensity_view_presets = 1,
                                intensity_view_head_types = 2, intensity_view_palettes = 3 };
enum IntensityEditMode : uint16_t { intensity_edit_level = 0, intensity_edit_name = 1, intensity_edit_gel = 2 };

struct IntensityWindowState {
    uint16_t view = intensity_view_programmer;
    int16_t type_filter = -1;        // head type id; -1 all
    uint16_t gel_filter = 0xffff;    // gel number; 0xffff all
    int16_t name_filter_on = -1;     // 1 on, -1 off
    char name_filter[16] = {};
    int16_t selected_only = 0;
    uint16_t edit_mode = intensity_edit_level;
    int16_t relative = 0;
    uint32_t row_count = 0;
    // The row iterator: the head it stands on (first channel, 0 none), its row and its position
    // in the sorted head order.
    uint32_t row_channel = 0;
    uint32_t row_index = 0;
    uint32_t row_order_pos = 0;
    uint32_t first_selected = 0;     // first channel of the first selected, not excluded head
    int32_t type_steps = 0, gel_steps = 0, name_steps = 0;
};
IntensityWindowState& intensity_window_state();

void intensity_window_init(int window);
void intensity_set_view(int window, uint16_t view);

// Rows of views 0 and 1.
bool intensity_head_passes(const ChannelSlot& head);
// The heads that pass the given gel, type and name filters (and the window's selected-only).
uint32_t count_filtered_heads(uint16_t gel, int16_t type, int16_t name_on, const char* name);
// Puts the iterator on row 0, the first head that passes the filters, or clears it.
void intensity_first_row();
// Moves the iterator to row n; the head's first channel, 0 past the last row.
uint32_t intensity_seek_row(uint32_t n);
// The head's intensity channel: its attribute-0 channel, else the virtual dimmer its
// attribute-16 channel links to; 0 for none.
uint32_t head_intensity_channel(uint32_t head);
// The typed level (or with nothing typed the full/zero toggle) on row n; 1 when set.
int intensity_set_row_level(uint32_t n);

// Callbacks.
void intensity_draw_title(int window);
void intensity_item_text(int window, uint32_t item, WindowCell* cell);
int intensity_window_proc(int window, int message, uint16_t code, int parameter);
int intensity_record_item(int window, uint32_t item);
int intensity_set_item(int window, uint32_t item);
int intensity_remove_item(int window, uint32_t item);
int intensity_move_item(int window, uint32_t destination, uint32_t item);
int intensity_copy_item(int window, uint32_t destination, uint32_t item);
int intensity_select_item(int window, uint32_t item);
int intensity_include_item(int window, uint32_t item);

// Soft buttons, encoder legends, presses and turns.
void intensity_soft_buttons(int window);
int intensity_encoder_legend(int window, int id);
int intensity_button(int window, int id);
int intensity_encoder(int window, int id);
// The typed command line on Enter: "@" runs the level command; otherwise the line becomes a level
// ("5" 50 %, "05" 5 %, "#" full, "+10" an offset of 10 %). 1 when a level command ran.
int intensity_typed_level();
// An Enter that ends a typed level command (the key word of the Enter press): the INTENSITY window
// takes it while it has a box; before that the programmer runs the command at once, so a typed
// level never waits for the window to be opened. queued posts it to the window (auto-enter).
int intensity_level_enter(int key, bool queued);
// ALL TO FULL is refused while no filter narrows the heads away from plain dimmers.
bool intensity_fuse_rule_applies();

int step_type_filter(int steps);
int step_gel_filter(int steps);
int step_name_filter(int steps);
