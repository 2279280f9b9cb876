#pragma once
// What the FX parameter items of a busking block (Tap rate, Fade or Snap, Parts) hand on: the
// busking FX of the block, and the cue stacks and cues of the block running on test playbacks.
#include <cstdint>

struct FxInstance;

// The programmer FX a busking FX item (codes 0-4) started on its block's group: the instance of
// the code's wave whose channels hold the group's first head at the wave's attribute. None
// without a linked group.
FxInstance* find_busking_fx(uint32_t page, uint32_t cell);
// A channel of the group's first head in the programmer FX of busking code 0-5 (0: none), for
// taking just that instance out.
uint32_t busking_fx_channel(uint32_t page, uint32_t cell, uint32_t code);
// The block's Tap rate value (ms); its active Fade (0) or Snap (1); its active Parts item with
// the parts (2-4) and their width (500, 333, 250). 0 when the block has none.
int exec_linked_speed(uint32_t page, uint32_t cell, uint32_t* period_ms);
int exec_linked_fade(uint32_t page, uint32_t cell, int* snap);
int exec_linked_parts(uint32_t page, uint32_t cell, uint16_t* width, uint16_t* parts);
// The block's speed, fade and parts onto the item: its busking FX, or the chase of its running
// cue stack, or the FX of the current cue of its running stack or tested cue. 0 without a link.
int apply_exec_link_timing(uint32_t page, uint32_t cell);
// A Tap rate period, a Fade or Snap, or Parts pressed in the block: every item of the block takes
// it. what: 0 speed (value ms), 1 fade (value 1 Fade, 0 Snap), 2 parts (value parts, 0 off).
void exec_link_param_to_block(uint32_t page, uint32_t cell, int what, uint32_t value);
