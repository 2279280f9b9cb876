#pragma once
// What the head editor's files share among themselves: the typed value a SET works on, the cell
// value an encoder starts from, and the per-view cell, prompt and SET functions.
#include <cstddef>
#include <cstdint>

#include "console/cues/head_editor_window.h"

struct Personality;
struct PersonalityChannel;

// The command line's typed text as SET reads it: once as a float, its 16-bit and 32-bit cuts.
// In the relative (encoder) form the text is a step added to the cell's own value.
struct TypedValue {
    char text[200];
    bool empty;
    float number;
    int32_t value;   // number truncated to an integer
    int16_t short_value;
    uint32_t extra;  // an icon id in the relative form
};

// The value texts, number and extra value of a cell (encoder button 404 and relative SET).
struct CellValue {
    char lines[3][40];
    float number;
    uint32_t extra;
};

// The edit-prompt kinds of the framework's dialogs.
enum HeadPromptKind : int { prompt_keyboard = 0, prompt_keypad = 1, prompt_select = 2, prompt_icon = 3, prompt_fixed = 4 };

// Columns and rows of a view for the head type (rows include the "End" row).
uint32_t head_view_columns(uint16_t view);
uint32_t head_view_rows(const Personality* p, uint16_t view, uint16_t section);
bool head_view_has_end_row(uint16_t view);

// Sets the cursor references of the current view for row n; 1 when the row's item exists.
int head_editor_find_item(int row);
// Drops the cursor references: the head type's lists changed under them.
void head_editor_forget_cursor();
int head_editor_cell_value(int id, uint32_t item, CellValue& out);
TypedValue head_editor_typed_value(int id, uint32_t item);

void head_editor_soft_buttons(int id);
void head_editor_encoder_button(int id, int button);
int head_editor_button(int id, int button);
int head_editor_answer(int id, int parameter);
void head_editor_encoder_turned(int id, int parameter);
int test_cursor_attribute(int id);
// Puts the value out on every patched channel of the head type at that offset (attribute test).
int test_head_type_channel(const Personality* p, uint16_t channel, uint8_t value);
void apply_head_type_to_patched_heads(Personality* p);
bool head_type_patched(const Personality* p);
// The patched head of this head type the first selected entry starts; 0 when none.
uint32_t first_selected_head_of(const Personality* p);

// GENERAL: item 1-91 of a section row; label, value, prompt and SET.
int general_section_first_item(uint16_t section);
int general_section_item_count(uint16_t section);
const char* general_item_label(int item);
void general_item_value(const Personality* p, int item, char* out, size_t size);
int general_item_prompt(const Personality* p, int item, int* kind, char* prompt, const SelectChoice** list, int* count,
                        int* choice, char* text);
int set_general_item(int id, Personality* p, int item, const TypedValue& t);

// CHANS and RANGES.
void channel_cell_text(const Personality* p, uint32_t row, uint32_t column, WindowCell* cell);
void range_cell_text(const Personality* p, uint32_t row, uint32_t column, WindowCell* cell);
int channel_cell_value(uint32_t column, CellValue& out);
int range_cell_value(const Personality* p, uint32_t column, CellValue& out);
int channel_prompt(uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice);
int range_prompt(const Personality* p, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                 int* choice);
int set_channel_column(Personality* p, uint32_t column, const TypedValue& t);
int set_range_column(Personality* p, uint32_t row, uint32_t column, const TypedValue& t);
int channel_item_operation(Personality* p, char op, uint32_t destination, uint32_t source);
int range_item_operation(Personality* p, char op, uint32_t destination, uint32_t source);
int capture_range_or_palette(int id, Personality* p);
// INSERT (soft button 205) at the cursor row: channels and ranges; palettes, macros and slots.
int insert_channel_or_range(int id, Personality* p, uint32_t row);
int insert_list_item(Personality* p, uint16_t view, uint32_t row);
// The channel choices ("%03d %.15s", ids from 1) for the select prompts; at most 100.
// The edited head type's first 100 channels as the shared select choices, "%03d %.15s" with
// value channel + 1; the number of choices.
int build_head_channel_choices();

// PALETTES, MACROS, MULTI and ELEMENTS.
void list_cell_text(const Personality* p, uint16_t view, uint32_t row, uint32_t column, WindowCell* cell);
int list_cell_value(const Personality* p, uint16_t view, uint32_t row, uint32_t column, CellValue& out);
int list_prompt(const Personality* p, uint16_t view, uint32_t row, uint32_t column, int* kind, char* prompt,
                const SelectChoice** list, int* count, int* choice, char* text);
int set_list_column(Personality* p, uint16_t view, uint32_t row, uint32_t column, const TypedValue& t);
int list_item_operation(Personality* p, uint16_t view, char op, uint32_t destination, uint32_t source);
// Slot n of a master head type; null past the last.
MultiPatchSlot* multi_patch_slot_at(Personality* p, int n);

// Cell helpers.
void head_cell_put(WindowCell* cell, int32_t state, const char* format, ...) __attribute__((format(printf, 3, 4)));
// A channel as "%03d (%.15s)", "%03d (INVALID)" past the channel count.
void head_channel_label(const Personality* p, uint32_t index, char* out, size_t size);
// Flag rule of the yes/no cells: the first character sets (one of set_letters or '1'), any other
// text clears, an empty text toggles.
bool typed_flag(const TypedValue& t, const char* set_letters, bool current);
struct ValueNameEntry;
// A value table (names by id, looked up with core/programmer/text_helpers.h) as the select
// dialog's choices; the buffer is refilled by the next call.
const SelectChoice* offered_choices(const ValueNameEntry* table, int rows);
// The encoder position an attribute's channels take by default, "P1X" for pan.
void default_encoder_name(int attribute, char* out, size_t size);
