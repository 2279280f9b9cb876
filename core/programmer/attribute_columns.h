#pragma once
// The attribute columns of the programmer, cue, palette and output windows: which attribute and
// which channel of a head a column shows, its short name, and the extra columns of multi-element
// heads (64 on: first their virtual dimmers, then their element channels). Pure lookups on the
// patch and the head types; GUI thread.
#include <cstddef>
#include <cstdint>

#include "core/heads/personality.h"
#include "core/show/channel_slots.h"

// Intensity first, then position, colour and beam.
extern const uint8_t attribute_display_order[64];
// The attribute a column shows: in display order under "Column sizing" 0 (Auto size), else the
// column's own number (1 No sizing/hiding, 2 Hiding only).
uint32_t map_attribute_column(uint32_t column);
// The n-th (from 0) attribute the head has, in display order; 0 when it has fewer. A null slot or
// a head without type gives the display order's n-th attribute.
int nth_head_attribute(const ChannelSlot* head, uint32_t n, uint32_t* attribute);
// column: in, the window column; out, the attribute the found channel carries.
ChannelSlot* find_attribute_channel(const ChannelSlot* slot, uint32_t* column);
ChannelSlot* find_attribute_fine_channel(const ChannelSlot* slot, uint32_t* column);
uint32_t count_head_element_columns(const ChannelSlot* slot);
// 1 when a name was written.
int format_attribute_short_name(char* out, size_t size, const ChannelSlot* slot, uint32_t column);
