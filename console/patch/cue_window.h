#pragma once
// The CUE window (window 12): the cue the selected playback plays, or one it was locked to, per
// head and attribute with its channel times. A SET on a level edits the cue itself, and the
// playbacks holding it take the change at once.
#include <cstdint>
#include <vector>

#include "console/patch/fx_view.h"
#include "console/patch/prog_info.h"
#include "core/programmer/tap_tempo.h"

struct Cue;
struct FxInstance;
struct CueStack;
struct SelectChoice;
struct WindowCell;

inline constexpr int cue_window_id = 12;
enum : uint16_t { cue_view_levels = 0, cue_view_simple_times = 1, cue_view_fx = 2, cue_view_advanced_times = 3 };
// Fixed columns of the head rows before the attribute columns: name, type, number.
inline constexpr uint32_t cue_head_columns = 3;

struct CueWindowState {
    uint16_t view = cue_view_levels;
    uint16_t adv = 0;
    uint16_t locked = 0;
    uint16_t cue_number = 0;   // of the lock
    uint16_t tracking = 0;
    Cue* shown = nullptr;
    uint16_t shown_number = 0;   // the shown cue's number in the cue table
    Cue* tracked = nullptr;   // owned: the stack's state at the step, shown in the tracking view
    CueStack* stack = nullptr;
    uint16_t stack_id = 0;
    uint16_t step_index = 0;
    uint16_t playback = 0;
    uint16_t options_pending = 0;   // the cue options dialog is open
    uint32_t option_bits = 0;       // its bit array: bit 0 Block FX
    // First entry of each head row, in entry order (rebuilt by every layout).
    std::vector<uint32_t> row_starts;
    // The FX view's rows (rebuilt by every layout of that view).
    std::vector<FxViewRow> fx_rows;
    // The row iterator: the row the cell callbacks stand on, its first entry (-1 none) and its FX
    // view row (null none).
    uint32_t seek_row = 0xffffffffu;
    int32_t seek_entry = -1;
    const FxViewRow* seek_fx = nullptr;
    TapTempo taps{};   // of encoder button 406
    uint16_t relative = 0;   // SET adds to the cell's value (encoders 404 and 405)
    CueTimeSummary summary;
};
CueWindowState& cue_window_state();
// Rebuilds the summary from the shown cue (only the selected heads' channels while heads are
// selected).
void cue_window_time_summary();
// The common fade type of the mask's attributes that have own times: 0 when none, -1 when they
// differ; and whether any of them has own times.
int32_t summary_fade_type(uint64_t mask);
bool summary_has_attribute(uint64_t mask);
// The view names the framework shows: Levels, Simple Times, FX, Advanced Times.
extern const char cue_window_view_names[4][16];

// Fills the record of window 12 (window_types.h).
void cue_window_init(int id);
void cue_window_set_view(int id, uint16_t view, int quiet);
// The redraw pass: chooses the cue, lays out its rows, writes the column titles and the title.
void cue_window_draw_title(int id);
void cue_window_item_text(int id, uint32_t item, WindowCell* cell);
int cue_window_set_item(int id, uint32_t item);
// SET of the typed text on one item (relative while the encoders step cells): 1 when applied.
int cue_window_set_value(int id, uint32_t item);
// Enter applies the command mode (SET when none) to the cursor cell or range; key 186 unlocks.
int cue_window_proc(int id, int message, uint16_t code, int parameter);
int cue_window_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                           int* value, char* text);
// The cue the window shows, for other windows that follow it: the locked cue while it exists,
// else the selected playback's cue at its current step, which becomes the shown cue with its
// stack and step; 0 for none.
uint16_t cue_window_cue_number();
// Locks the window to an existing cue 1-5000 (taken from the stack's step when given) and opens
// the Simple Times view when asked, else Levels. 1 when locked, 0 for a bad or empty number.
int cue_window_show_cue(uint16_t cue, CueStack* stack, uint16_t step_index, int times_view);
// INTENSITY, POSITION, COLOUR or BEAM (keys 193-196) pressed while a playback is selected: the
// Simple Times view with the cursor on the fade of that key's individual times when heads are
// selected, else on the fade of its general time. Other keys do nothing.
void cue_window_show_group_time(uint32_t key);

// The faces of soft buttons 200-211 for the view, the lock and the step.
void cue_window_soft_buttons();
// Soft buttons 200-211 (SHIFT faces with SHIFT held).
void cue_window_button(int id, int button);
// Enter while the cue options dialog is open: a "Y" answer stores the Block FX choice.
void cue_window_apply_options();
int cue_window_remove_item(int id, uint32_t item);
// INC on the window: the shown cue (or its stack's state at the step, by the record options)
// into the programmer. 1 when included.
int cue_window_include_item(int id, uint32_t item);
// An encoder turned (command 305): the FX parameter of encoders 400-403 and 405-407 on every FX
// of the shown cue; in the tracking view the turn only leaves the view.
void cue_window_encoder(int id, int encoder);
// Encoder button 400-407 pressed: a step, a toggle, a tap or the typed value on every FX of the
// shown cue.
void cue_window_encoder_button(int id, int encoder);

// What a cell holds, for the encoder legends: row label, parameter name, value text (with the
// fade and delay texts of a time) and the numbers behind them.
struct CueCellValues {
    char row_label[40];
    char parameter[40];
    char value_text[40];
    char fade_text[16];
    char delay_text[16];
    int32_t value;    // level, or fade in ticks
    int32_t second;   // delay in ticks
};
// Simple Times rows 1-7 hold the cue's general times, one time group a row.
inline constexpr uint32_t cue_simple_times_rows = 8;
// Simple Times: 15 rows and one per attribute with entries (72 without a selected head), 8
// general rows for a cue of FX only.
uint32_t cue_window_times_rows(const Cue& c);
void cue_window_times_cell(uint32_t row, uint32_t column, WindowCell* cell);
// SET on rows 10-13 and 15 on: typed times become the own times of the row's attributes (nothing
// typed clears them), column 3 sets their fade type. 1 when applied.
int cue_window_set_own_times(Cue& c, uint32_t row, uint32_t column);
// The common fade type of the row's attributes (-1 mixed).
int32_t cue_window_cell_fade_type(uint32_t row);
// REMOVE there: the own times of the row's attributes end. 1 when applied.
int cue_window_clear_own_times(Cue& c, uint32_t row);
// The delay or fade field of the general-times row 1-7; null for other rows.
uint16_t* cue_window_general_time(Cue& c, uint32_t row, bool fade);
// The entry's delay and fade: 1 when its own, 0 when its time group's general times.
int cue_window_entry_times(const Cue& c, uint32_t index, uint16_t* delay, uint16_t* fade);
// 1 when the item's cell has values.
int cue_window_cell_values(int id, uint32_t item, CueCellValues* out);
// Legends of encoders 400-407 for the shown cue and the cursor cell.
// One legend of encoders 400-407, while the encoder is the CUE window's.
void cue_window_encoder_legend(int id, int encoder);
void cue_window_encoder_legends(int id);

// A playback's step changed or it was released: the window following its stack is redrawn.
void cue_window_stack_changed(uint16_t playback);
// Back to following the console: the lock and the tracking view end.
void cue_window_end_choose();

// Puts the row iterator on a row: in the head views the row's entry from the head-order table (an
// index the cue no longer holds selects entry 0), in the FX view its FX row; cleared past the end.
void cue_window_seek_row(uint32_t row);
// At the start of every callback: the shown cue (unless a tracked copy is shown) and the stack
// are looked up again by their numbers, so a cue or stack removed meanwhile is never read.
void cue_window_refresh_cue();
// The FX view's row; null past the rows or in another view.
const FxViewRow* cue_window_fx_row(uint32_t row);
// The shared FX view's column of a window column (without ADV columns 1 and 2 are left out).
uint32_t cue_window_fx_column(uint32_t column);
// With several FX in the cue and the FX view shown, the FX of the cursor row when the row belongs
// to one (not the all-FX row); else null: the encoders then work on every FX of the cue.
FxInstance* cue_window_cursor_fx(int id);
// A changed FX goes to the playback playing the shown cue at once, and the cue counts as changed.
void cue_window_push_cue();

// The entry index of the row's head for the attribute column n (counted from the first attribute
// column); -1 when the head has none.
int cue_window_row_entry(uint32_t row, uint32_t n);
