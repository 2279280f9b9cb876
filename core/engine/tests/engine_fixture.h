#pragma once
// A fresh engine for every test: rings empty, state initialised, universes configured, no hooks.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine/engine_channel_setup.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_state.h"
#include "core/platform/clock.h"

namespace engine_test {

using namespace engine;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::ManualClock clock;

    // Universe table through command 38: `count` universes, each with these flags.
    void configure_universes(uint32_t count, uint32_t flags = 0x80000000u, uint32_t mapping = 0);
    void set_output_settings(uint32_t output_mode, uint32_t holdoff = 0);
    // Patches one channel through command 2.
    void patch(uint32_t channel, uint32_t flags, uint16_t low = 0, uint16_t high = 0xffff, uint16_t home = 0,
               uint16_t curve = 0, uint32_t fine = 0);
    void patch_record(const ChannelPatchRecord& r);
    // Gives a channel a source of a playback slot and puts it on the active list.
    void hold(uint32_t channel, int slot, uint32_t value, int32_t increment = 0);
    static void apply(const EngineCommand& c);
    // Events waiting in the ring, oldest first; blocks of event 135 are freed.
    std::vector<EngineCommand> take_events();
    uint8_t out(uint32_t channel) const { return es.engine_channel_buffers.output[channel - 1]; }
};

}  // namespace engine_test
