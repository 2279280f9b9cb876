#pragma once
// The programmer windows PROG (window 2) and PROG INFO (window 30): what the programmer holds per
// head and attribute, its general and own times, and its FX; values and times are edited in place
// and FX are added through a chain of choosers that answer with Enter.
#include <cstdint>
#include <vector>

#include "console/patch/fx_view.h"
#include "core/programmer/tap_tempo.h"

struct ChannelSlot;
struct FxInstance;
struct FxWave;
struct SelectChoice;
struct WindowCell;

inline constexpr int prog_window_id = 2, prog_info_window_id = 30;
enum : uint16_t { prog_view_levels = 0, prog_view_simple_times = 1, prog_view_fx = 2, prog_view_advanced_times = 3 };
// Head rows: name, type and number before the attribute columns.
inline constexpr uint32_t prog_head_columns = 3;

// Steps of the FX add flow, each waiting for an Enter.
enum : int16_t { prog_pending_none = 0, prog_pending_add_file = 1, prog_pending_wave_loaded = 2,
                 prog_pending_update_choice = 3, prog_pending_change_file = 4, prog_pending_reorder = 5,
                 prog_pending_part_palette = 6, prog_pending_elements = 7, prog_pending_groups = 8,
                 prog_pending_colour_systems = 9 };

// Own channel times summed up per attribute and per time group (0 intensity in, 1 intensity out,
// 2 colour, 3 beam, 4 position): the programmer's for the PROG windows, the shown cue's for the
// CUE window, rebuilt when Simple Times is laid out.
struct CueTimeSummary {
    struct Attribute {
        uint16_t present = 0;
        uint16_t largest_fade = 0, smallest_fade = 0xffff, largest_delay = 0, smallest_delay = 0xffff;
        int32_t fade_type = 0;   // -1: the attribute's channels disagree
    } attributes[64];
    struct Group {
        uint16_t largest_delay = 0, largest_fade = 0, smallest_delay = 0xffff, smallest_fade = 0xffff;
    } groups[5];
    uint32_t group_mask = 0;   // bits 0-4 a delay of group 0-4, bits 5-9 a fade
};

struct ProgInfoState {
    uint16_t view = prog_view_levels;
    uint16_t adv = 0;
    int16_t pending = prog_pending_none;
    int16_t relative = 0;
    int16_t zero_size_add = 0;
    int16_t scroll_to_fx = 0;
    uint16_t reload = 0;
    int16_t groups_add = 0;
    uint16_t part_index = 0;
    int32_t element_mode = 0;
    int32_t attr_choice = 0;
    int32_t extra_choice = 0;
    uint32_t part_palettes[10] = {};   // palette number chosen per FX part
    FxWave* wave = nullptr;            // the wave being added, between the flow's steps
    FxInstance* fx = nullptr;          // the FX under the cursor
    TapTempo tap{};
    // Rebuilt by every redraw: the head of each head row, and the FX view's rows.
    std::vector<ChannelSlot*> heads;
    std::vector<FxViewRow> fx_rows;
    // The row iterator: the row it stands on and, by view, that row's head (null past the last
    // head) or FX row.
    uint32_t seek_row = 0xffffffffu;
    ChannelSlot* row_head = nullptr;
    const FxViewRow* row_fx = nullptr;   // the FX view's row (null past the rows)
    CueTimeSummary summary;   // view 1 only; cleared in the others
};
ProgInfoState& prog_info_state_of(int id);
// Puts the window's row iterator on row n: the head of a head view's row, the FX view's row.
void prog_info_seek_row(int id, uint32_t row);
// Writes the column headers of the current view.
void prog_info_column_headers(int id);
// Rebuilds the window's summary from the programmer's channels with own times (only the
// selected heads' while heads are selected); the Simple Times cells read it.
void prog_info_time_summary(int id);
// Over the summary last built: the common fade type of the mask's attributes with own times (0
// when none, -1 when they differ), and whether any of them has own times.
int32_t prog_summary_fade_type(uint64_t mask);
bool prog_summary_has_attribute(uint64_t mask);

void prog_info_init(int id);
void prog_info_set_view(int id, uint16_t view);
// UPDATE's choice of palettes and cues: the shown programmer windows show each head's channel
// times (view 3) beside it.
void set_prog_info_update_view();
// UPDATE's "Update Cues?" / "Update Palettes?" choice, asked for the PROG window (opened when
// closed, in view 3): the dialog's answer reaches it as an Enter, which applies the choices
// (prog_info_answer_update_choice). 0 when there is nothing to choose.
int prog_info_open_update_choice();
// The PROG window waits for that answer.
void prog_hook_update_choice();
// The next ADD FX of the PROG window: with zero size, on the selected groups; and its FX view
// brings the newest FX into view at the next draw.
void prog_hook_zero_size_add();
void prog_hook_groups_add();
void prog_hook_scroll_to_fx();
void prog_info_answer_update_choice(int id);
// The redraw pass: rows and columns of the view, title, empty-window message, column titles.
void prog_info_draw_title(int id);
void prog_info_item_text(int id, uint32_t item, WindowCell* cell);
int prog_info_window_proc(int id, int message, uint16_t code, int parameter);
// SET of the typed text on one item; 0 past the table.
int prog_info_set_value(int id, uint32_t item);
int prog_info_set_item(int id, uint32_t item);
int prog_info_set_fx_value(int id, uint32_t row, uint32_t column, float value);
int prog_info_remove_item(int id, uint32_t item);
// Refused with the operation message "Recording to Prog window not supported".
int prog_info_record_item(int id, uint32_t item);
int prog_info_move_item(int id, uint32_t destination, uint32_t item);
int prog_info_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                          int* value, char* text);
// Soft buttons 200-219 and encoder buttons 400-419 for the view.
void prog_info_soft_buttons(int id);
// Button 211's face: what REMOVE would take at the cursor. 0 when the button is another window's.
int prog_info_remove_legend(int id, int button);
void prog_info_button(int id, int button);
void prog_info_encoder_button(int id, int encoder);
void prog_info_encoder(int id, int encoder);
// 0 when the encoder is not attached to the window.
int prog_info_encoder_legend(int id, int encoder);
// The FX CHANGE FX works on: the cursor row's with two FX or more, else the first.
FxInstance* prog_info_current_fx(int id);
// REORDER FX: by the selection order, or with no heads selected through the "Reorder heads in FX"
// choice, whose answer Enter hands to prog_info_reorder_choice.
void prog_info_reorder_fx(int id);
void prog_info_reorder_choice(int id);
int prog_info_copy_item(int id, uint32_t destination, uint32_t source);
void prog_info_help_topic(int id, char* topic);
// Enter runs the pending step of the FX add flow; with none pending it is a SET of the cursor.
int prog_info_enter(int id, int key);

// What a cell holds, for the legends and the relative SET of encoders 404 and 405.
struct ProgCellValues {
    char row_text[40] = "";
    char column_text[40] = "";
    char value_text[40] = "";
    int32_t value1 = 0;   // level, per cent, fade in ticks, speed in ms...
    int32_t value2 = 0;   // delay in ticks
    char text4[16] = "";  // advanced times: the fade, "%.2f" seconds
    char text5[16] = "";  // and the delay
};
// 1 when the cell exists.
int prog_info_cell_values(int id, uint32_t item, ProgCellValues* out);

// The row's FX row; null past the rows.
const FxViewRow* prog_info_fx_row(int id, uint32_t row);
// The channel an FX head entry stands for (for an FX on groups, a member's), or null.
ChannelSlot* fx_entry_slot(const FxInstance* fx, uint32_t channel, uint32_t attr_index);
// The channel of the head carrying the attribute column n (counted from the first attribute
// column); the attribute in *attribute. Null when the head has none.
ChannelSlot* prog_info_attribute_channel(const ChannelSlot* head, uint32_t n, uint32_t* attribute);

// Simple Times: fixed rows before the attribute rows.
inline constexpr uint32_t prog_times_fixed_rows = 15;

// The smallest and largest own times of the programmer's channels in an attribute set (only the
// selected heads' while heads are selected).
struct ProgTimeRange {
    uint16_t smallest_delay = 0xffff, largest_delay = 0, smallest_fade = 0xffff, largest_fade = 0;
    bool delays = false, fades = false;
};
// Over the summary last built.
ProgTimeRange prog_time_range(uint64_t mask);
// A summary's parts shared by the PROG and CUE windows: one channel's own times added; the range,
// common fade type and presence of the mask's attributes.
void add_to_time_summary(CueTimeSummary& sum, uint32_t attribute, uint16_t delay, uint16_t fade, int32_t fade_type);
ProgTimeRange time_summary_range(const CueTimeSummary& sum, uint64_t mask);
int32_t time_summary_fade_type(const CueTimeSummary& sum, uint64_t mask);
bool time_summary_has_attribute(const CueTimeSummary& sum, uint64_t mask);
// The programmer's general delay or fade of Simple Times row 1-7.
uint16_t* prog_general_time(uint32_t row, bool fade);
// The general delay and fade of the attribute's time group.
void prog_general_times(uint32_t attribute, uint16_t* delay, uint16_t* fade);
// Row 15 + n's attribute: the first selected head's n-th, else display position n; -1 for none.
int prog_times_row_attribute(uint32_t row);
// The attribute set of Simple Times rows 10-13 and 15 on; 0 for other rows.
uint64_t prog_times_row_mask(uint32_t row);
// 72 rows without a selected head, else 15 and one per attribute of its head type.
uint32_t prog_simple_times_row_count();

// Where a Simple Times view takes its times: the programmer's or a recorded cue's. Rows 1-7 the
// general times (with their labels), rows 10-13 and 15 on the own times of the channels.
struct TimesSource {
    const char (*general_labels)[8];
    uint16_t (*general)(uint32_t row, bool fade);
    ProgTimeRange (*range)(uint64_t mask);
    int32_t (*fade_type)(uint64_t mask);
};
void simple_times_cell(uint32_t row, uint32_t column, WindowCell* cell, const TimesSource& source);

// The palettes of a palette wave's kind ("P12 name", valued by the palette number) that hold
// values for the selected heads, or all of them with nothing selected, as the shared select list.
// The number of choices.
int list_palettes_for_wave(const FxWave* wave);
// The colour systems (RGB, RGBW, RGBA, RGBAW) and single attributes (mix code 32 + attribute) of
// the first selected group's heads as the shared select list. 1 when there is a choice to ask;
// with exactly one, its code is typed on the command line and 0 returned; 0 without a group or
// colour.
int list_colour_mix_types();
// How an FX shares a head's sub elements: Dup elements 0, Include elements 1, synced 2.
extern const SelectChoice fx_element_mode_names[3];
