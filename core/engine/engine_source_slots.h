#pragma once
// The engine's eight source slots as the show options record carries them: five words and two
// further words each. The record writes them after its fields; a load does not read them back.
#include <cstdint>

constexpr int engine_source_slot_count = 8;

struct EngineSourceSlot {
    uint16_t words[5] = {};
    uint16_t further[2] = {};
};
extern EngineSourceSlot engine_source_slots[engine_source_slot_count];
