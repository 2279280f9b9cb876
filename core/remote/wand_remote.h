#pragma once
// The hand-held wand on UDP 4920: a wand says hello with the "Wand key" of SETUP first (its own
// key, never the wireless key), and only a wand
// whose hello was accepted, from a trusted peer, is registered and obeyed. Registered wands press
// console keys and exec buttons, ask for the exec page, and get the command line's status pushed.
// GUI thread only.
#include <cstddef>
#include <cstdint>

#include "core/remote/wand_message.h"

constexpr int wand_table_size = 100;
constexpr uint32_t wand_present_ticks = 10000;   // about 5 minutes
constexpr uint16_t wand_max_grid_side = 20;

struct WandRemoteEntry {
    uint32_t address;     // network byte order, 0 = free
    uint16_t exec_grid;   // 0 = none
    uint32_t heard_tick;
};
extern WandRemoteEntry wand_remote_table[wand_table_size + 1];

// The exec grids as the wand sees them; the console installs it.
struct WandExecSource {
    bool (*grid_exists)(uint16_t grid) = nullptr;
    int (*columns)(uint16_t grid) = nullptr;
    int (*rows)(uint16_t grid) = nullptr;
    // The cell word of a grid cell (level, value or state bits) and its name (up to 15 characters).
    uint16_t (*cell_word)(uint16_t grid, uint32_t cell) = nullptr;
    void (*cell_name)(uint16_t grid, uint32_t cell, char* out, size_t size) = nullptr;
};
void set_wand_exec_source(const WandExecSource& source);

// Base-task stage "wand": opens the socket the first time remote control is enabled, then
// handles what the wands sent. 0 when remote control is off.
int wand_tick();
// Handles one received datagram from source (network byte order).
void handle_wand_datagram(uint8_t* bytes, size_t n, uint32_t source);
// Pushes the status to every wand heard lately when it changed (or always with force).
int send_wand_status(bool force);
// 1 when a wand was heard lately (and the status was pushed).
int wand_remote_recently_seen();
// A wand cell (20 to a row) as the cell of a grid of the given width.
uint32_t wand_cell_to_item(int columns, uint32_t cell);

void reset_wand_remote();
void close_wand_socket();
