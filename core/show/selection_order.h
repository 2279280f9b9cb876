#pragma once
// Reordering the selection in place (reversed, outside-in, inside-out, shuffled) and an ordered
// cursor over the selected channels that applies such an order without changing the selection.
#include <cstdint>

struct ChannelSlot;

enum SelectionOrderMode : uint32_t {
    order_as_selected = 0,
    order_reversed = 1,
    order_outside_in = 2,
    order_inside_out = 3,
    order_random = 4,
};

// 0 for a mode above 4; modes 0-3 step the order state until it equals the mode.
int set_selection_order(uint32_t mode);
// One step of the order state: 0 → reversed → outside-in → inside-out → as selected.
void step_selection_order();
void reverse_selection();
void order_selection_outside_in();
void undo_outside_in();
void shuffle_selection();
// The shuffle's generator; the main window seeds it once with the time in seconds.
void seed_selection_shuffle(uint32_t seed);
// The generator's next number, for other random orders of heads.
uint32_t next_shuffle_key();

ChannelSlot* begin_ordered_selection(uint32_t mode);
ChannelSlot* next_ordered_selection();
