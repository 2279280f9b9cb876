#include "core/programmer/programmer_services.h"

#include <gtest/gtest.h>

#include "core/engine/tests/engine_fixture.h"

namespace {

using ProgrammerReadback = engine_test::EngineTest;

// The readback word carries the engine's output level of the channel and, in its low byte, the
// playback that drives it; a channel nothing holds, or outside the engine's frame, reads 0xff.
TEST_F(ProgrammerReadback, TheOutputLevelAndTheDrivingPlaybackAreReadBack) {
    ASSERT_GE(engine::es.channel_count, 6u);
    engine::es.engine_channel_buffers.output[2] = 200;
    hold(3, 7, 200u << 16);                    // an intensity channel of playback 7
    engine::es.engine_channel_buffers.output[3] = 90;
    patch(4, engine::ch_ltp);
    hold(4, 12, 90u << 16);                    // a latest-takes channel owned by playback 12
    engine::es.engine_channel_buffers.output[4] = 60;
    hold(5, 2, 40u << 16);
    hold(5, 9, 60u << 16);
    engine::es.current[5].winner = 1;          // the second of two playbacks wins
    engine::es.engine_channel_buffers.output[5] = 30;         // lit, but held by nothing
    const struct { uint32_t channel, word; } cases[] = {
        {3, 200u << 8 | 7},
        {4, 90u << 8 | 12},
        {5, 60u << 8 | 9},
        {6, 30u << 8 | 0xff},
        {1, 0xff},                                // dark
        {0, 0xff},                                // no channel 0
        {engine::es.channel_count + 1, 0xff},     // outside the engine's frame
    };
    for (const auto& c : cases) EXPECT_EQ(channel_readback_values(c.channel), c.word) << c.channel;
}

// A driven channel standing at a palette's value names the palette; once it has left that value
// it names none.
TEST_F(ProgrammerReadback, ThePaletteIsNamedOnlyWhileTheChannelStandsAtItsValue) {
    engine::es.engine_channel_buffers.output[1] = 128;
    hold(2, 4, 128u << 16);
    engine::EngineChannel& c = engine::es.current[2];
    c.palette_ref = 0x8005;
    c.raw_value = 128;
    c.level() = 128 << 8;
    EXPECT_EQ(channel_readback_values(2), 0x8005u << 16 | 128u << 8 | 4);
    c.level() = 100 << 8;
    EXPECT_EQ(channel_readback_values(2), 128u << 8 | 4);
}

}  // namespace
