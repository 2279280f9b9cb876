#include <gtest/gtest.h>

#include "core/output/output_seams.h"
#include "core/input/shell_state.h"

namespace {

// The show model and the output layer are read together by the settings code.
TEST(ConsoleLimits, ChannelCountStaysWithinWhatTheOutputCanSend) {
    const ConsoleSettings saved = console_settings;
    console_settings.universe_count = 1000;
    EXPECT_EQ(console_channel_count(), static_cast<uint32_t>(max_universes * dmx_slots));
    console_settings.universe_count = 0;
    EXPECT_EQ(console_channel_count(), static_cast<uint32_t>(dmx_slots));
    console_settings = saved;
}

}  // namespace
