#include "core/programmer/programmer_services.h"

#include <gtest/gtest.h>

#include "core/engine/tests/engine_fixture.h"

namespace {

using ProgrammerReadback = engine_test::EngineTest;

// The readback word carries the engine's output level of the channel; no channel reads as driven.
TEST_F(ProgrammerReadback, TheEnginesOutputLevelIsReadBack) {
    ASSERT_GE(engine::es.channel_count, 3u);
    engine::es.buffers.output[2] = 200;
    const struct { uint32_t channel, word; } cases[] = {
        {3, 200u << 8 | 0xff},
        {1, 0xff},                                // dark
        {0, 0xff},                                // no channel 0
        {engine::es.channel_count + 1, 0xff},     // outside the engine's frame
    };
    for (const auto& c : cases) EXPECT_EQ(channel_readback_value(c.channel), c.word) << c.channel;
}

}  // namespace
