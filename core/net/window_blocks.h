#pragma once
// Multi-window clients each take over a block of consecutive screens of the console: the block
// sizes come with their link flags, and the blocks are handed out in the order of the clients'
// addresses.
#include <cstdint>

// The sum of the block sizes (1 when no client has a block); the window layout reads it.
extern uint16_t window_block_total;

void allocate_window_blocks();
// The link's block size from its link flags (bits 1-3, 0 read as 1), and the blocks handed out
// again; for block clients only (neither full remote nor single-window).
void take_window_block(int link);
