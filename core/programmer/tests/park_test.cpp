#include <string>
#include <vector>

#include "core/engine/control_surface.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/level_commands.h"
#include "core/programmer/park.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/programmer_fixture.h"

namespace {

using engine::high16;
using engine::low16;

class Park : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        patch(1, 1, make_type("Spot", {0, 4, 16}));   // 1 intensity, 2 pan, 3 red
        patch(4, 2, make_type("Dim", {0}));
        take_commands();
    }
    void TearDown() override {
        engine::control_surface().preset_master_level = 256;
        ProgrammerTest::TearDown();
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    // The commands for one slot, in the order they were posted.
    static std::vector<TakenCommand> for_slot(uint16_t slot) {
        std::vector<TakenCommand> out;
        for (TakenCommand& t : take_commands())
            if (low16(t.command.args[0]) == slot) out.push_back(t);
        return out;
    }
    static const TakenCommand* find(const std::vector<TakenCommand>& list, uint16_t type) {
        for (const TakenCommand& t : list)
            if (t.command.type == type) return &t;
        return nullptr;
    }
};

// With channels in the programmer only those are parked, at their programmer values; the other
// selected channels keep their preset levels. The park slot plays at full on its own order.
TEST_F(Park, AFullProgrammerParksOnlyItsSelectedChannelsAtFull) {
    at(3).park_level = 40;   // a preset level on the red channel, which is not in the programmer
    set_channel_programmer_value(1, 200, nullptr);
    set_channel_programmer_value(4, 99, nullptr);   // in the programmer but not selected
    select({1});
    take_commands();
    ASSERT_EQ(park_selected_heads(true), 1);
    EXPECT_EQ(last_message(), "Parked selected heads");
    EXPECT_TRUE(at(1).selection_flags & prog_parked);
    EXPECT_EQ(at(1).park_level, 200);
    EXPECT_FALSE(at(3).selection_flags & prog_parked);
    EXPECT_EQ(at(3).park_level, 40);
    EXPECT_FALSE(at(4).selection_flags & prog_parked);

    std::vector<TakenCommand> all = take_commands();
    std::vector<TakenCommand> park, preset;
    for (const TakenCommand& t : all) {
        if (low16(t.command.args[0]) == park_engine_slot) park.push_back(t);
        if (low16(t.command.args[0]) == preset_engine_slot) preset.push_back(t);
    }
    const TakenCommand* list = find(park, engine::cmd_playback_channel_list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries.size(), 1u);
    EXPECT_EQ(list->entries[0].channel, 1u);
    EXPECT_EQ(list->entries[0].level, 200);
    const TakenCommand* on = find(park, engine::cmd_activate_playback);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(high16(on->command.args[0]), 256);             // full: a parked 255 stays 255
    EXPECT_EQ(low16(on->command.args[4]), park_engine_order);
    // The preset list leaves the parked channel out.
    const TakenCommand* presets = find(preset, engine::cmd_playback_channel_list);
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->entries.size(), 1u);
    EXPECT_EQ(presets->entries[0].channel, 3u);
    EXPECT_EQ(presets->entries[0].level, 40);
}

// A parked channel keeps its level when the selected heads' preset levels change; unparking
// clears its level and, with nothing left parked, releases the park slot.
TEST_F(Park, PresetLevelsPassParkedChannelsByAndUnparkingReleasesTheSlot) {
    set_channel_programmer_value(1, 200, nullptr);
    select({1, 4});
    ASSERT_EQ(park_selected_heads(true), 1);
    EXPECT_FALSE(at(4).selection_flags & prog_parked);   // selected, not in the programmer
    set_selected_heads_preset_level(0, 90);
    EXPECT_EQ(at(1).park_level, 200);
    EXPECT_EQ(at(4).park_level, 90);
    adjust_selected_heads_preset_level(0, 200);
    EXPECT_EQ(at(1).park_level, 200);
    EXPECT_EQ(at(4).park_level, 255);
    take_commands();

    ASSERT_EQ(park_selected_heads(false), 1);
    EXPECT_EQ(last_message(), "Unparked selected heads");
    for (uint32_t ch : {1u, 4u}) {
        EXPECT_FALSE(at(ch).selection_flags & prog_parked) << ch;
        EXPECT_EQ(at(ch).park_level, 0) << ch;
    }
    const std::vector<TakenCommand> all = take_commands();
    bool park_released = false, preset_released = false;
    for (const TakenCommand& t : all) {
        if (t.command.type != engine::cmd_release_playback) continue;
        park_released |= low16(t.command.args[0]) == park_engine_slot;
        preset_released |= low16(t.command.args[0]) == preset_engine_slot;
    }
    EXPECT_TRUE(park_released);
    EXPECT_TRUE(preset_released);
    EXPECT_FALSE(park_slot_active);
    EXPECT_FALSE(preset_slot_active);
}

// A channel's preset level: only intensity channels take one, the slot is activated once under
// the Preset master, and an unpatched channel is refused.
TEST_F(Park, AChannelPresetLevelPlaysUnderThePresetMaster) {
    engine::control_surface().preset_master_level = 128;
    EXPECT_EQ(set_channel_preset_level(2, 77), 1);   // pan: not an intensity
    EXPECT_EQ(at(2).park_level, 0);
    EXPECT_EQ(set_channel_preset_level(4, 77), 1);
    EXPECT_EQ(at(4).park_level, 77);
    std::vector<TakenCommand> first = for_slot(preset_engine_slot);
    const TakenCommand* on = find(first, engine::cmd_activate_playback);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(high16(on->command.args[0]), 128);
    EXPECT_EQ(high16(on->command.args[2]), 128);
    EXPECT_EQ(low16(on->command.args[4]), preset_engine_order);

    EXPECT_EQ(set_channel_preset_level(4, 60), 1);
    std::vector<TakenCommand> second = for_slot(preset_engine_slot);
    EXPECT_EQ(find(second, engine::cmd_activate_playback), nullptr);   // already playing
    ASSERT_NE(find(second, engine::cmd_playback_channel_list), nullptr);
    EXPECT_EQ(find(second, engine::cmd_playback_channel_list)->entries.at(0).level, 60);

    EXPECT_EQ(set_channel_preset_level(500, 10), 0);
}

}  // namespace
