/*
 * Checks how a typed fade or delay reaches single channels, first in the live programmer and then
 * in a stored cue. The typed-time tests put channels or cue entries in place, type the time on the
 * command line and pass an attribute mask that says which channels may take it. Command line, fan
 * options, selection and cue table are global state, so they have to be set before the call that
 * reads them.
 */
#include <vector>

#include "core/input/status_line.h"
#include "core/programmer/channel_times.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/programmer_seam.h"

namespace {

// Attribute masks: bit n stands for attribute n of a head type, so with the Spot type below bit(0)
// reaches the intensity channels, bit(16) the colour channels and all reaches both.
constexpr uint64_t all = ~uint64_t(0);
constexpr uint64_t bit(uint32_t a) { return uint64_t(1) << a; }

class ChannelTimes : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* spot = make_type("Spot", {0, 16});   // intensity and a colour channel
        // Each odd channel from 1 to 9 is the intensity of one head, and the even channel after it
        // is the same head's colour.
        for (uint32_t h = 0; h < 5; ++h) patch(1 + 2 * h, h + 1, spot);   // heads at 1, 3, 5, 7, 9
    }
    static std::vector<uint16_t> fades(std::initializer_list<uint32_t> channels) {
        std::vector<uint16_t> out;
        for (uint32_t ch : channels) out.push_back(at(ch).fade_time);
        return out;
    }
};

TEST_F(ChannelTimes, AFanOfFadesSpreadsOverTheHeadsAndAHeadsChannelsShareIt) {
    for (uint32_t ch = 1; ch <= 10; ++ch) set_channel_programmer_value(ch, 100, nullptr);
    select({1, 3, 5, 7, 9});
    set_command_line_text("0>10");
    EXPECT_EQ(set_channel_times_from_command_line(all, 0, 0), 1);
    // 10 s is 333 ticks: start + (value - start) x position / 4.
    EXPECT_EQ(fades({1, 3, 5, 7, 9}), (std::vector<uint16_t>{0, 83, 166, 249, 333}));
    EXPECT_EQ(fades({2, 4, 6, 8, 10}), (std::vector<uint16_t>{0, 83, 166, 249, 333}));
    EXPECT_TRUE(at(9).selection_flags & prog_own_times);
    EXPECT_TRUE(programmer_sync_flags.display_changed);
}

TEST_F(ChannelTimes, TheFanOptionsRepeatMirrorAndBlockThePositions) {
    struct Case {
        uint16_t repeat, centre_mode, block_size;
        std::vector<uint16_t> fades;
    } cases[] = {
        {1, 0, 0, {0, 333, 0, 333}},       // positions repeat every second head
        {3, 1, 0, {111, 0, 0, 111}},       // mirrored from the middle: equal pairs
        {0, 0, 1, {0, 0, 333, 333}},       // blocks of two heads share a position
    };
    // 10 s is 333 ticks here too. Repeat 1 gives positions 0, 1, 0, 1 with a divisor of 1; the
    // mirrored case gives distances 1, 0, 0, 1 with a divisor of 3, so 333 / 3 = 111; blocks give
    // 0, 0, 1, 1 with a divisor of 1.
    for (const Case& c : cases) {
        for (uint32_t ch : {1u, 3u, 5u, 7u}) set_channel_programmer_value(ch, 100, nullptr);
        select({1, 3, 5, 7});
        programmer_fan.fan_repeat = c.repeat;
        programmer_fan.fan_centre_mode = c.centre_mode;
        programmer_fan.fan_block_size = c.block_size;
        set_command_line_text("0>10");
        set_channel_times_from_command_line(bit(0), 0, 0);
        EXPECT_EQ(fades({1, 3, 5, 7}), c.fades) << c.repeat << " " << c.centre_mode << " " << c.block_size;
        programmer_fan = ProgrammerFan{};
    }
}

TEST_F(ChannelTimes, ElementsOfOneHeadTakeTheirOwnFanPositions) {
    for (uint32_t ch = 1; ch <= 4; ++ch) set_channel_programmer_value(ch, 100, nullptr);
    at(3).element = 0;
    at(4).element = 2;   // the second head's colour is an element of its own
    select({1, 3});
    set_command_line_text("0>10");
    // Two heads make three positions: channels 1 and 2 share position 0, channel 3 has 1 and
    // channel 4 has 2, so channel 3 gets 333 x 1 / 2 = 166.
    set_channel_times_from_command_line(all, 0, 0);
    EXPECT_EQ(fades({1, 2, 3, 4}), (std::vector<uint16_t>{0, 0, 166, 333}));
}

TEST_F(ChannelTimes, OnlyADelayKeepsTheGroupFadeOfTheChannelsClass) {
    set_channel_programmer_value(2, 100, nullptr);   // colour
    set_channel_programmer_value(1, 100, nullptr);   // intensity
    programmer_cue->colour_fade = 50;
    programmer_cue->int_in_fade = 20;
    // The number before the slash is the delay, 2 s or 66 ticks. Nothing is typed for the fade, so
    // each channel takes the programmer cue's fade for its class: 50 for colour, 20 for intensity.
    set_command_line_text("2/");
    set_channel_times_from_command_line(all, 0, 0);
    EXPECT_EQ(at(2).fade_time, 50);
    EXPECT_EQ(at(2).second_fade_time, 66);
    EXPECT_EQ(at(1).fade_time, 20);
    EXPECT_EQ(at(1).second_fade_time, 66);
}

TEST_F(ChannelTimes, ClearingTimesLeavesTheChannelInTheProgrammer) {
    set_channel_programmer_value(2, 100, nullptr);
    at(2).fade_time = 40;
    at(2).selection_flags |= prog_own_times | 0x30000;
    set_programmer_fade_type(bit(16), 0x50000);
    // An exact match shows that the old type is replaced: OR-ing 0x50000 into 0x30000 would give
    // 0x70000.
    EXPECT_EQ(at(2).selection_flags & prog_fade_type_mask, 0x50000u);
    clear_programmer_times(bit(16));
    EXPECT_EQ(at(2).selection_flags & (prog_own_times | prog_fade_type_mask), 0u);
    EXPECT_EQ(at(2).fade_time, 0);
    EXPECT_TRUE(at(2).selection_flags & prog_in_programmer);
}

class CueChannelTimes : public ChannelTimes {
protected:
    void SetUp() override {
        ChannelTimes::SetUp();
        Cue* cue = new_cue(4, 3, 0);
        const CueEntry entries[] = {{1, 255, 0, 0}, {2, 40, 0, 0}, {5, 255, 0, 0}};
        for (int i = 0; i < 3; ++i) cue->entries[i] = entries[i];
        cue->colour_fade = 30;
        cue_table[4] = cue;
    }
};

TEST_F(CueChannelTimes, TypedTimesGiveTheCueATimeArrayAndFanOverItsHeads) {
    set_command_line_text("0>10");
    Cue* cue = set_cue_channel_times_from_command_line(bit(0), 0, 0, cue_table[4]);
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue, cue_table[4]);
    ASSERT_NE(cue->channel_times, nullptr);
    // Nothing was selected: the cue's two intensity heads, selected for the walk only.
    EXPECT_EQ(cue->channel_times[0].fade, 0);
    // channel_times runs parallel to entries, so index 2 belongs to channel 5. Two heads make
    // positions 0 and 1 with a divisor of 1, hence 0 and 333.
    EXPECT_EQ(cue->channel_times[2].fade, 333);
    EXPECT_EQ(cue->channel_times[0].flags & 1, 1u);
    EXPECT_EQ(cue->channel_times[1].flags & 1, 0u);   // colour was not asked for
    EXPECT_EQ(selected_head_list.first, nullptr);
    EXPECT_STREQ(command_line_text, "0>10");
}

TEST_F(CueChannelTimes, ClearingAndGroupingOnlyTouchEntriesWithTimes) {
    EXPECT_EQ(clear_cue_channel_times(all, cue_table[4]), 0);   // no time array yet
    Cue* cue = ensure_cue_channel_times(4);
    ASSERT_NE(cue->channel_times, nullptr);
    // Bit 0 of the flags marks an entry that has times. It is set on entry 0 only, so although the
    // mask covers both entries, just the first may change.
    cue->channel_times[0].flags = 1 | 0x20000;
    cue->channel_times[1].flags = 0;
    EXPECT_EQ(set_cue_channel_time_group(all, 0x70000, cue), 1);
    EXPECT_EQ(cue->channel_times[0].flags, 1u | 0x70000);
    EXPECT_EQ(cue->channel_times[1].flags, 0u);
    EXPECT_EQ(clear_cue_channel_times(bit(0), cue), 1);
    EXPECT_EQ(cue->channel_times[0].flags, 0u);
    EXPECT_EQ(ensure_cue_channel_times(4), cue);   // already has one
    EXPECT_EQ(ensure_cue_channel_times(9), nullptr);
}

}  // namespace
