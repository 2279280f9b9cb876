#pragma once
// Pressing, flashing and releasing exec items. Most items act through the console window that
// owns their object (the press is that window's selection of it); specials, setup options,
// encoders, busking and clock items act directly. Callers from outside the EXECUTE windows name
// window 27 with an explicit page and cell.
#include <cstdint>
#include "core/input/setup_options.h"

struct ExecChoice;
struct ExecGridItem;
extern const ExecChoice exec_special_names[29];

// The store window whose cell and selection an item of the type borrows; 0 for the other types.
int exec_store_window_of(uint16_t type);
// 0 when nothing was done (missing grid or cell, empty cell, a grid of another user, Flash style).
int exec_item_press(int id, uint32_t page, uint32_t cell);
// A remote's single press: a Flash-style cue stack or cue starts when it is not running, any other
// item is pressed with window 27 acting. 1 for an empty cell, 0 without the grid or the cell.
int exec_item_remote_press(uint32_t page, uint32_t cell);
// selectItem of windows 27, 39 and 40: the press on the window's page.
int exec_window_item_press(int id, uint32_t cell);
// The automation executor's press: the level typed for the item, the command line kept.
int exec_item_press_with_level(uint32_t page, uint32_t cell, int level);
int exec_item_flash_on(uint32_t page, uint32_t cell);
int exec_item_flash_off(uint32_t page, uint32_t cell);
int exec_item_release(uint32_t page, uint32_t cell);
int exec_item_flash_toggle(uint32_t page, uint32_t cell);
int exec_window_flash_on(int id, uint32_t cell);
int exec_window_flash_off(int id, uint32_t cell);
// The page a remote page key of the cell goes to; 0 when none.
uint32_t exec_page_item_target(uint32_t page, uint32_t cell);
int exec_special_press(int id, uint32_t code, uint32_t value, uint32_t group);
// A timecode item: TC Sim toggles the simulation, Start and Stop run and halt it (Start jumps to a
// typed time), Restart jumps to the typed time or the one typed last.
int exec_clock_item_press(int id, uint32_t page, uint32_t cell);
// PRELOAD: starts queueing presses, or (GO) presses the queued items in their order.
void exec_preload_button(int id);
void run_exec_preload(int id);
int release_solo_neighbours(uint32_t page, uint32_t cell);
// A Rate encoder: the typed number lowers the rate of the stacks it drives (its link's, or the
// stack above it in its column past other encoders).
int exec_rate_encoder_press(uint32_t page, uint32_t cell);
// The cue stack item a Rate encoder without link drives; null when none.
const ExecGridItem* exec_rate_encoder_stack(uint32_t page, uint32_t cell);

