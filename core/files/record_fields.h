#pragma once
// Small helpers shared by the show record readers and writers: what they read of the patch, and
// a few field conventions.
#include "core/show/channel_slots.h"

#include <cstdint>

// The slot of a channel that has a head patched on it, null otherwise.
inline const ChannelSlot* patched_slot(uint32_t channel) {
    const ChannelSlot* s = slot_of(channel);
    return s && s->personality ? s : nullptr;
}

// The channel exists and a head is patched on it.
inline bool channel_is_patched(uint32_t channel) { return patched_slot(channel) != nullptr; }

// The id of the head type patched on the channel, 0 when none is.
inline uint16_t channel_head_type_id(uint32_t channel) {
    const ChannelSlot* s = patched_slot(channel);
    return s ? s->personality->id : 0;
}

// The channel's offset within its head (0 when nothing is patched there).
inline uint16_t channel_head_offset(uint32_t channel) {
    const ChannelSlot* s = patched_slot(channel);
    return s ? s->head_offset : 0;
}

// The head type numbers its channels by element and this channel's element is 2 or more: old show
// files listed only the first element's channels of such heads.
inline bool later_element_channel(uint32_t channel) {
    const ChannelSlot* s = patched_slot(channel);
    return s && (s->personality->options & person_duplicate) && s->element >= 2;
}

// The head the channel belongs to is selected (selection marks a head's first channel).
inline bool channel_selected(uint32_t channel) {
    const ChannelSlot* s = patched_slot(channel);
    const ChannelSlot* head = s ? slot_of(channel - s->head_offset) : nullptr;
    return head && (head->selection_flags & SEL_SELECTED);
}

// A change counter of 0 in a file reads as 1.
inline uint32_t loaded_change_count(uint32_t value) { return value ? value : 1; }

// Line breaks after the tenth item and then after every 24, as the page and entry lists use.
inline bool break_after_item(uint32_t i) { return i == 9 || (i > 9 && (i - 9) % 24 == 0); }
