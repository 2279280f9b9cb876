#pragma once
// Small helpers shared by the show record readers.
#include "core/files/show_file_seams.h"

#include <cstdint>

// The channel exists and a head is patched on it.
inline bool channel_is_patched(uint32_t channel) {
    return channel >= 1 && channel <= show_patch_hooks.channel_count() && show_patch_hooks.personality_id(channel) != 0;
}

// A change counter of 0 in a file reads as 1.
inline uint32_t loaded_change_count(uint32_t value) { return value ? value : 1; }

// Line breaks after the tenth item and then after every 24, as the page and entry lists use.
inline bool break_after_item(uint32_t i) { return i == 9 || (i > 9 && (i - 9) % 24 == 0); }
