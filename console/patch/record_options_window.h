#pragma once
// The RECORD OPTIONS window (window 22): what the next record, copy or include takes. One box per
// attribute number toggles it in the attribute filter; the soft buttons set the options of the
// command mode at the time (RECORD, COPY or INCLUDE OPTIONS).
#include <cstdint>

struct WindowCell;

inline constexpr int record_options_window_id = 22;

struct RecordOptionsWindowState {
    int16_t choice_pending = 0;   // the channel-option dialog is open
    int16_t mode = 0;             // always the attribute boxes
    // Where the boxes were scrolled to and the cursor stood when the mode was entered.
    uint32_t saved_first_item = 0, saved_cursor = 0;
    // The mask lock is the command state's keep_attribute_restriction: the limit held keys set
    // outlives the mode.
};
RecordOptionsWindowState& record_options_window_state();

void record_options_window_init(int id);
void record_options_draw_title(int id);
void record_options_item_text(int id, uint32_t item, WindowCell* cell);
int record_options_window_proc(int id, int message, uint16_t code, int parameter);
int record_options_select_item(int id, uint32_t item);
void record_options_soft_buttons(int id);
void record_options_button(int id, int button);
