#pragma once
// The 3D layout items the level commands look up by id. The layout store keeps them; until it
// does, items are registered here.
#include <cstdint>

#include "core/show/show_records.h"

LayoutItem* find_layout_item(uint32_t id);
void register_layout_item(LayoutItem* item);
void clear_layout_items();  // frees every registered item
// The layout items of a head follow it to its new channel.
void rechannel_head_layout_items(uint32_t from, uint32_t to);
uint32_t rechannel_layout_calls();
