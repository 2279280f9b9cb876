// The DMX-input wings: the engine's watch of each wing is armed from its settings entry, and the
// watch's report moves the wing's faders.
#include <gtest/gtest.h>

#include "core/engine/control_surface.h"
#include "core/input/console_services.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/files/dmx_input_wings.h"
#include "core/files/settings_record.h"

namespace {

// The input watch the engine was last asked for.
struct Watch {
    uint32_t wing = 99, count = 99, start = 99, threshold = 99;
};
Watch last_watch() {
    Watch w;
    for (engine::EngineCommand c;;) {
        engine::take_engine_command(c);
        if (c.type == 0) break;
        if (c.type != engine::cmd_input_watch) continue;
        w = {c.args[0] & 0xffff, c.args[1], c.args[2], c.args[3] & 0xffff};
    }
    return w;
}

class DmxInputWings : public ::testing::Test {
protected:
    void SetUp() override {
        engine::clear_engine_rings();
        saved_surface = engine::control_surface();
        saved_entry = settings_record_state.wings[2];
    }
    void TearDown() override {
        engine::control_surface() = saved_surface;
        settings_record_state.wings[2] = saved_entry;
        engine::reset_engine_hooks();
        engine::clear_engine_rings();
    }
    engine::ControlSurface saved_surface{};
    SettingsWingEntry saved_entry{};
};

TEST_F(DmxInputWings, TheWatchTakesTheWingsChannelsOnlyWhileItIsADmxInputWing) {
    SettingsWingEntry& e = settings_record_state.wings[2];
    struct Case {
        uint32_t type_word, start, count, sensitivity;
        uint32_t watched_count, watched_start;
    } cases[] = {
        {0x04, 100, 12, 3, 12, 100},
        {0x04, 0, 5, 0, 5, 1},       // channels count from 1
        {0x04, 7, 40, 0, 24, 7},     // a wing has 24 faders
        {0x08, 100, 12, 3, 0, 0},    // a USB wing watches nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type_word << " " << c.start << " " << c.count);
        wing_setup_word[2] = c.type_word;
        e.words[wing_entry_start] = c.start;
        e.words[wing_entry_count] = c.count;
        e.words[wing_entry_sensitivity] = c.sensitivity;
        ASSERT_EQ(post_dmx_input_watch(2), 1);
        const Watch w = last_watch();
        EXPECT_EQ(w.wing, 2u);
        EXPECT_EQ(w.count, c.watched_count);
        EXPECT_EQ(w.start, c.watched_start);
        EXPECT_EQ(w.threshold, c.sensitivity);
    }
    EXPECT_EQ(post_dmx_input_watch(8), 0) << "there are eight wings";
}

// Only the changed pairs of a report act: the fader of the changed position takes its level.
TEST_F(DmxInputWings, AReportMovesTheFadersOfItsChangedPositions) {
    static std::vector<std::pair<uint32_t, uint32_t>> levels;
    levels.clear();
    engine::engine_hooks().set_playback_fader_level = [](uint32_t p, uint32_t l) { levels.push_back({p, l}); };
    engine::ControlSurface& s = engine::control_surface();
    wing_setup_word[1] = 0x04;
    s.wing_fader_count[1] = 3;
    s.wing_mode[1] = 0;
    for (uint32_t f = 34; f < 37; ++f) s.fader_table[f] = engine::FaderSlot{0, 0, engine::pickup_taken, engine::fader_playback, f, 0};
    const uint8_t pairs[] = {0, 0, 100, 1, 50, 0};   // position 1 changed to 100
    take_dmx_input_report(1, pairs, 3);
    EXPECT_EQ(levels, (std::vector<std::pair<uint32_t, uint32_t>>{{35, 106}}));
    take_dmx_input_report(1, nullptr, 3);
    take_dmx_input_report(9, pairs, 3);
    EXPECT_EQ(levels.size(), 1u) << "no pairs, or no such wing";
}

}  // namespace
