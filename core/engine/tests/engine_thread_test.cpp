#include <gtest/gtest.h>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_thread.h"
#include "core/engine/recording_sender.h"
#include "core/engine/tests/engine_fixture.h"
#include "core/platform/tests/test_waits.h"

namespace engine_test {
namespace {

constexpr uint32_t artnet_bit = 0x1000;

bool dimmer_patch(uint32_t channel, ChannelPatchRecord* r) {
    if (channel > 8) return false;
    r->flags = ch_ltp;
    r->high_limit = 0xffff;
    r->home = uint16_t(0x100 | (channel * 10));
    return true;
}

class EngineThreadTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::set_clock(nullptr);   // the thread runs on real time
        install_dmx_sender(SenderSlot::artnet, &sender);
        engine_show_source().channel_patch_record = dimmer_patch;
    }
    void TearDown() override {
        stop_engine();
        install_dmx_sender(SenderSlot::artnet, nullptr);
        EngineTest::TearDown();
    }
    RecordingSender sender{artnet_bit};
};

TEST_F(EngineThreadTest, TheRunningEngineHandsEachChangedUniverseToTheSender) {
    // Everything reaches the engine through the command queue, as the console posts it.
    UniverseWords table[3] = {{0x80000000u | artnet_bit, 0, 0}, {0x80000000u | artnet_bit, 48, 0}, {0, 0, 0}};
    ASSERT_EQ(engine_post_universe_config(3, table), 1);
    EngineSettingsValues settings{};
    settings.output_mode = 0x10;   // changes only, with the per-universe refresh
    settings.output_holdoff = 0;
    settings.programmer_htp_mode = 1;
    ASSERT_EQ(engine_post_settings(settings), 1);
    ASSERT_EQ(engine_post_channel_range(1, 8), 1);
    ASSERT_TRUE(start_engine());
    EXPECT_FALSE(start_engine());

    // What the sender was handed, gathered as it comes.
    std::vector<SentUniverse> sent;
    bool saw_patch = false, saw_ramp = false, saw_test_level = false;
    auto gather = [&] {
        for (SentUniverse& s : sender.taken()) {
            if (s.universe == 0 && s.data[0] == 10 && s.data[7] == 80) saw_patch = true;
            if (s.universe == 0 && s.data[511] == 0x7b && s.data[0] == 10) saw_test_level = true;   // the patch survived
            if (s.universe == 1 && s.data[300] == 300 % 256) saw_ramp = true;
            sent.push_back(std::move(s));
        }
    };
    EXPECT_TRUE(test_waits::wait_until([&] {
        gather();
        return engine_tick.load() > 30 && saw_patch && saw_ramp;
    }, 30000));
    engine_init();   // refused: the GUI side never resets a running engine
    ASSERT_EQ(engine_post_channel_test_level(512, 0x7b), 1);
    EXPECT_TRUE(test_waits::wait_until([&] {
        gather();
        return saw_test_level;
    }, 30000));
    stop_engine();
    process_engine_events();
    gather();

    const uint32_t ticks = engine_tick.load();
    ASSERT_FALSE(sent.empty());
    uint32_t last_tick = 0;
    for (const SentUniverse& s : sent) {
        EXPECT_GE(s.tick, last_tick);
        last_tick = s.tick;
        EXPECT_LT(s.universe, 2u);   // universe 3 has no output
    }
    EXPECT_TRUE(saw_patch);
    EXPECT_TRUE(saw_ramp);
    EXPECT_TRUE(saw_test_level);
    // With changes only, an unchanged universe goes out on its refresh tick, not every tick.
    EXPECT_LT(sent.size(), size_t(2 * ticks));
}

}  // namespace
}  // namespace engine_test
