#pragma once
// Value sharing of the reduced cue and palette records: a channel's value is written only when it
// differs from the last written value of the same channel of the same head type.
#include "core/files/record_fields.h"

#include <cstdint>
#include <vector>

struct SharedValue {
    bool filled;
    uint8_t level;
    uint16_t reference;
    uint16_t delay, fade;
    uint32_t time_flags;
};

struct ReducedSharing {
    SharedValue slots[101][128] = {};
    // Slots handed out since the last clear; a record touches few of the 12,928.
    std::vector<SharedValue*> touched;
    void clear() {
        for (SharedValue* slot : touched) *slot = SharedValue{};
        touched.clear();
    }
    // The slot of the channel's (head type, offset) key; null for offsets above 127.
    SharedValue* slot_for(uint32_t channel) {
        uint16_t type = channel_head_type_id(channel);
        uint16_t offset = channel_head_offset(channel);
        if (type == 0 || type > 100 || offset > 127) return nullptr;
        SharedValue* slot = &slots[type][offset];
        if (!slot->filled) touched.push_back(slot);
        return slot;
    }
};

// One table for the whole program; each reduced record clears it before use.
ReducedSharing& reduced_sharing();
