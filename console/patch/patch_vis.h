#pragma once
// The PATCH window's Vis view: the visualiser's layout items (head items and objects) under three
// filters, their cells and edits, and the buttons and encoders that insert, hang, arrange, move
// and turn them.
#include <cstdint>
#include <vector>

struct ConsoleWindow;
struct LayoutItem;
struct SelectChoice;
struct WindowCell;

enum PatchVisFilter : uint16_t { vis_selected_heads = 0, vis_head_items = 1, vis_objects = 2, vis_filter_count = 10 };

// The rows of the current filter, in list order.
uint32_t patch_vis_row_count();
LayoutItem* patch_vis_row_item(uint32_t row);
// The redraw pass: widths, column flags and titles of the filter, the filter bar, the "No heads
// selected" band and the scroll-to item.
void draw_patch_vis(ConsoleWindow& w, uint32_t rows);
void patch_vis_cell(uint32_t row, uint32_t column, WindowCell& cell);
// A press on entry tab of the filter bar. 1 when taken.
int choose_patch_vis_filter(int tab);

int patch_vis_edit_prompt(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, char* text);
// Moves (k 0-2: x, y, z) or turns (k 3-5) the item to the typed value ("+" first: by it, a
// trailing "'" in feet), carrying what hangs on it when the window says so; the layout changed.
void patch_vis_move_or_turn(LayoutItem& item, uint32_t k, const char* text);
// SET on the item's cell with the command line's text. 1 done, 0 refused.
int patch_vis_set_item(uint32_t item);

// The items the buttons and encoders act on: the selected heads' items with filter 0, else the
// items of the window's chosen cells.
std::vector<LayoutItem*> patch_vis_selection();
// Fills the select dialog's shared list with the objects an item can hang on (kinds 1 to 4),
// marking the one with the id; the index of the marked one, or 0.
int list_layout_group_items(uint32_t mark);

void update_patch_vis_buttons();
void update_patch_vis_legends();
// Soft buttons 204-211 and encoder buttons 401-407. 1 when taken.
int patch_vis_command(int button, bool shift);
int patch_vis_encoder_turned(int encoder, int32_t steps, bool shift);
// The answer to the Vis view's pending dialogs (27, 32-34, 36). 0 for another pending.
int answer_patch_vis_pending(uint32_t pending, const char* answer);
// A head type was chosen while INSERT waited for it: a head item without a head takes its id.
void insert_vis_item_of_chosen_type();
