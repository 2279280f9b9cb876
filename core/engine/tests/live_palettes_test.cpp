#include "core/engine/engine_hooks.h"
#include "core/engine/engine_live_palettes.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

// Palette 7 follows a live position; the live value of its channels is 100.0, the channel's
// DMX input 90.
class LivePaletteTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine_hooks().tracked_channel_value = [](uint32_t, uint16_t) { return uint32_t(100) << 16; };
        patch(1, ch_ltp);
        patch(2, ch_intensity);
        es.engine_channel_buffers.dmx_input[0] = 90;
        es.engine_channel_buffers.dmx_input[1] = 90;
        for (uint32_t n : {1u, 2u}) es.live_channels[n].palette_ref = 0x8007;   // a cue entry's reference
        list(live_palette_flag);
    }
    void TearDown() override {
        es.palette_list = nullptr;
        es.palette_count = 0;
        EngineTest::TearDown();
    }
    void list(uint16_t flags) {
        palettes[1] = flags;
        es.palette_list = palettes;
        es.palette_count = 1;
    }
    uint16_t palettes[2] = {7, 0};
};

constexpr uint32_t level(uint32_t dmx) { return dmx << 8; }   // a record value

TEST_F(LivePaletteTest, AnLtpChannelIsOffsetByTheLiveValueAndGetsItsInputBackWhenThePaletteGoes) {
    EngineChannel& c = es.live_channels[1];
    // First use: the stored value is moved by the live value about the centre 128.
    EXPECT_EQ(apply_live_palette(c, 1, level(200)), level(200 - 100 + 128));
    EXPECT_TRUE(c.flags2() & f2_live_offset);
    // Once offset, the channel's own input stands for the value.
    EXPECT_EQ(apply_live_palette(c, 1, level(228)), level(90 - 100 + 128));
    EXPECT_TRUE(c.flags2() & f2_live_offset);
    // The palette no longer live: the input is added back and the offset ends.
    list(0);
    EXPECT_EQ(apply_live_palette(c, 1, level(118)), level(118 + 90 - 128));
    EXPECT_FALSE(c.flags2() & f2_live_offset);
    EXPECT_EQ(apply_live_palette(c, 1, level(80)), level(80));
}

TEST_F(LivePaletteTest, OnlyLtpChannelsOfALivePaletteAreTouched) {
    EXPECT_EQ(apply_live_palette(es.live_channels[2], 2, level(200)), level(200));
    EXPECT_FALSE(es.live_channels[2].flags2() & f2_live_offset);
    es.live_channels[1].palette_ref = 8;   // another palette
    EXPECT_EQ(apply_live_palette(es.live_channels[1], 1, level(200)), level(200));
    EXPECT_FALSE(es.live_channels[1].flags2() & f2_live_offset);
}

}  // namespace
}  // namespace engine_test
