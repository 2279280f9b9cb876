#pragma once
// Busking blocks: the items of one page with the same link number act together. A group item
// chooses the heads, timing items the fade time and spread that the block's palettes are applied
// with, busking FX and parameter items switch each other off within the block.
#include <cstdint>
#include <functional>

struct ExecGridItem;

// Timing codes 0-9, busking FX codes (0-5 and the colour slots 32768-32770), parameter codes 0-5.
struct ExecChoice {
    uint32_t code;
    const char* name;
};
extern const ExecChoice exec_timing_names[10];
extern const ExecChoice exec_busking_fx_names[9];
extern const ExecChoice exec_fx_param_names[6];
const char* exec_choice_name(const ExecChoice* table, int count, uint32_t code);
// The fx-folder wave a busking FX code 0-5 runs; "" for other codes.
const char* exec_busking_wave_name(uint32_t code);

// f on the items of the page with the cell's link number (0 counts as a block), in cell order,
// leaving the cell's own item out unless with_self; f returning true ends the walk.
void for_each_linked(uint32_t page, uint32_t cell, const std::function<bool(ExecGridItem&)>& f,
                     bool with_self = false);

// The group number of the first other item of the cell's nonzero link that is a group (0: none).
uint32_t exec_linked_group(uint32_t page, uint32_t cell);
int exec_has_linked_palette_button(uint32_t page, uint32_t cell);
int toggle_exec_timing_item(uint32_t page, uint32_t cell);
// The block's active time and spread typed onto the command line ("%02f%s" of seconds and suffix).
int exec_timing_to_command_line(uint32_t page, uint32_t cell);
float exec_linked_time_ticks(uint32_t page, uint32_t cell);
int exec_palette_link_press(uint32_t page, uint32_t cell);
uint32_t exec_fx_colour_value(uint32_t page, uint32_t cell, uint32_t slot);
int exec_busking_fx_press(uint32_t page, uint32_t cell);
int exec_fx_param_press(int id, uint32_t page, uint32_t cell);
uint32_t first_free_exec_link(uint32_t page);
// Without FX in the programmer the busking FX buttons of the page go off.
void exec_drop_idle_busking_fx(uint32_t page);
