#pragma once
// The MACRO window (20): the list of the 500 key macros (record, replace, assign, start and stop
// them), the steps of the chosen macro (DATA) and the automation list (AUTOM).
#include <cstdint>

struct Automation;
struct WindowCell;

inline constexpr int macro_window_id = 20;
enum MacroView : uint16_t { macro_view_macros = 0, macro_view_data = 1, macro_view_autom = 2 };
enum MacroPending : uint16_t {
    macro_pending_lamp_on = 1, macro_pending_lamp_off = 2, macro_pending_timing = 3, macro_pending_inbuilt = 4,
    macro_pending_record_options = 5,
};

struct MacroWindowState {
    int32_t record_options = 2;   // 0 "Keys", 2 "Cv Keys", 1 "Functions"
    uint16_t automation_cache_position = 0;
    Automation* automation_cache_entry = nullptr;   // the automation last found, at that position
    uint32_t automation_cache_changes = 0;           // automation_list_changes when it was found
    bool relative_edit = false;   // encoder 404 is editing step times
    uint16_t view = 0;
    uint16_t pending = 0;
    int32_t chosen = 1;           // the macro of the DATA view and of the info text
};
MacroWindowState& macro_window_state();
// Timing mode of new recordings: 0 immediate, 1 old macros, 2 external, 4 internal timecode.
extern uint32_t key_macro_default_timing;

void macro_window_init(int id);
void macro_window_set_view(int id, uint16_t view, int argument);
void macro_window_draw_title(int id);
void macro_window_item_text(int id, uint32_t item, WindowCell* cell);
int macro_window_proc(int id, int message, uint16_t code, int parameter);
void macro_soft_buttons(int id);
// The legends of encoders 404 (the cursor step's time) and 400 (the record option), while the
// window owns the encoders.
void macro_encoder_legends(int id);
int macro_button(int id, int button);
int macro_dialog_answer(int id);
// Encoder 404 over the DATA view's Time cells.
int macro_encoder_turned(int id, int encoder);
