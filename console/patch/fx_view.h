#pragma once
// The FX view the PROG INFO and CUE windows share: an all-FX row, then per FX a blank, a wave and a
// parameter row, one row per part of a wave with several parts and, with ADV, one per head entry.
// Its cells, the values behind them, SET on them and the choice lists offered before SET work on
// any list of FX instances: the programmer's or a recorded cue's.
#include <cstdint>
#include <vector>

struct FxInstance;
struct SelectChoice;
struct WindowCell;

// Row kinds: all FX, blank, wave name, parameters, part rows from 4 up, head rows.
enum : uint16_t { fx_row_all = 0, fx_row_blank = 1, fx_row_name = 2, fx_row_parameters = 3, fx_row_attribute = 4,
                  fx_row_head = 0xffff };

// Columns as the view numbers them with ADV on (without ADV columns 1 and 2 are left out).
enum : uint32_t { fx_col_attribute = 3, fx_col_speed = 4, fx_col_xfade = 5, fx_col_size = 6, fx_col_speed_mode = 7,
                  fx_col_zero_size = 8, fx_col_direction = 9, fx_col_spread = 10, fx_col_parts = 11,
                  fx_col_segments = 12, fx_col_add = 13, fx_col_width = 14, fx_col_group_mode = 15,
                  fx_col_init_offset = 16, fx_col_fade_in = 17, fx_col_fade_out = 18, fx_col_delay_type = 19 };

struct FxViewRow {
    FxInstance* fx;
    uint16_t kind;
    int32_t entry;        // index of the row's head entry; -1 for none
    uint32_t attr_index;  // attribute index of that entry within the wave
};

// An FX whose wave mixes colours (its directions and parameter row are its own).
bool colour_mix_fx(const FxInstance& fx);
// The colour its spread starts from as red << 16 | green << 8 | blue: the fully saturated hue
// (spread mod 1000) / 1000, white when the spread is 0. Encoder 400 shows it as a swatch.
uint32_t colour_mix_fx_colour(const FxInstance& fx);

// The rows of the first count FX of the list; the row of the last FX's parameter row.
uint32_t collect_fx_view_rows(FxInstance* first, uint32_t count, bool adv, std::vector<FxViewRow>& rows);

// Text classes the two windows give the cells: labels, parameters, and FX flagged 0x40 (in the
// programmer marked inactive, in a cue's tracking view tracked; 0 keeps the usual class).
struct FxCellClasses {
    int32_t label = 3, value = 2, flagged = 0;
};
// The cell of column c (numbered as with ADV on); adv tells the wave row's head column apart.
void fx_view_cell(const FxViewRow* r, uint32_t c, bool adv, const FxCellClasses& classes, WindowCell* cell);

// What an FX cell holds for the legends and relative SET: row label, parameter, value text and
// the number behind it (speed in ms, crossfade and offsets in tenths, size in per cent, choices
// as the index of their list).
struct FxCellValues {
    char row_text[40] = "";
    char column_text[40] = "";
    char value_text[40] = "";
    int32_t value = 0;
};
// 0 for a row without a head entry.
int fx_view_cell_values(const FxViewRow& r, uint32_t c, FxCellValues* out);

// The typed number of column c in the FX's units: seconds to milliseconds (speed) or ticks (fade
// in and out), per cent to tenths; held within the column's range. relative: already in units.
float fx_view_prepare_value(uint32_t c, float q, bool relative);
// SET on a whole-FX column of one FX (the typed text read again for the choices); the change mask
// for compute_fx_step_sizes, parts field 15.
uint32_t fx_view_set_parameter(FxInstance& fx, uint32_t c, float q);
// SET on a part or head row's head entry (part rows may change the FX's spread, parts and
// segments); the change mask, the part in bits 12-15 of a part row's.
uint32_t fx_view_set_entry(const FxViewRow& r, uint32_t c, float q);
// SET on a wave row's part palette column: a typed 1-1024 becomes the part's palette. 1 when the
// column is a part palette column.
int fx_view_set_part_palette(FxInstance& fx, uint32_t c);

// The choice list SET offers on column c ("Set Speed options", ...); null for a column typed in.
// current: the cell's value as fx_view_cell_values gives it (the delay type its mode bits).
const SelectChoice* fx_view_choices(uint32_t c, const FxInstance* fx, int32_t current, const char** prompt, int* count,
                                    int* choice);

// The seven fade types as a choice list ("Set fade type").
const SelectChoice* fade_type_choice_list();
inline constexpr int fade_type_choice_count = 7;

// Flag setters reading the first typed character (no text toggles or steps).
void prog_set_zero_size_from_text(uint16_t& flags);
void prog_set_backwards_from_text(uint16_t& flags);
void prog_step_add_mode(uint16_t& flags);
void prog_step_group_mode(uint16_t& mode);
