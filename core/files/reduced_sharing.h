#pragma once
// Value sharing of the reduced cue and palette records: a channel's value is written only when it
// differs from the last written value of the same channel of the same head type.
#include "core/files/show_file_seams.h"

#include <cstdint>
#include <cstring>

struct SharedValue {
    bool filled;
    uint8_t level;
    uint16_t reference;
    uint16_t delay, fade;
    uint32_t time_flags;
};

struct ReducedSharing {
    SharedValue slots[101][128];
    void clear() { std::memset(slots, 0, sizeof slots); }
    // The slot of the channel's (head type, offset) key; null for offsets above 127.
    SharedValue* slot_for(uint32_t channel) {
        uint16_t type = show_patch_hooks.personality_id(channel);
        uint16_t offset = show_patch_hooks.head_offset(channel);
        if (type == 0 || type > 100 || offset > 127) return nullptr;
        return &slots[type][offset];
    }
};

// One table for the whole program; each reduced record clears it before use.
ReducedSharing& reduced_sharing();
