#pragma once
// The board the on-screen panel plays: the core's board writers put their messages (a command
// byte below 128, data bytes with bit 7 set) into the board's in-ring; the base-task stage
// "check em board" reads them, keeps the lamp, item and settings states and answers through the
// panel link (core/input/panel_link.h), which the core's board reader reads as if a board sent it.
#include <cstdint>

constexpr int emu_board_ring_size = 1024;
constexpr int emu_board_key_count = 256;
constexpr int emu_board_item_count = 119;

struct EmuBoardState {
    uint8_t key_lamp[emu_board_key_count];
    uint8_t item_value[emu_board_item_count];
    uint8_t settings[4];   // commands 5 (two values), 6 and 8
};
extern EmuBoardState emu_board;

// Bytes the core sends to the board: what fits of them, the number taken.
int emu_board_in_put(const uint8_t* bytes, int count);
int emu_board_tick();
void emu_board_reset();
