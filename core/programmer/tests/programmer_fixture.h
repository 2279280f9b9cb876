#pragma once
// A fresh console for each programmer test: one universe, an empty patch, the programmer
// allocated, empty engine rings, and helpers to make head types, patch and select heads and read
// what the programmer posted to the engine.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/engine/engine_command.h"
#include "core/heads/personality.h"
#include "core/show/cue_table.h"
#include "core/show/channel_slots.h"

struct TakenCommand {
    engine::EngineCommand command;
    std::vector<CueEntry> entries;       // the cue copy (13) or the channel list (17)
    std::vector<CueTimeEntry> times;     // the cue copy's channel times
};

class ProgrammerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A head type of the given attributes, one channel each (type bits per channel optional).
    static Personality* make_type(const char* name, std::initializer_list<int> attributes, uint32_t options = 0,
                                  std::initializer_list<uint32_t> types = {});
    static uint32_t patch(uint32_t start, uint32_t number, Personality* p);
    static void select(std::initializer_list<uint32_t> heads);
    static ChannelSlot& at(uint32_t ch) { return channel_slot_table[ch]; }
    static void set_tick(uint32_t tick);

    // Every command waiting in the engine queue, oldest first; blocks handed over are read and freed.
    static std::vector<TakenCommand> take_commands();
    static int count_of(const std::vector<TakenCommand>& list, uint16_t type);
    static const TakenCommand* last_of(const std::vector<TakenCommand>& list, uint16_t type);
    // The channels of the programmer list in list order.
    static std::vector<uint32_t> programmer_channels();
};
