/*
 * Checks the arithmetic that turns a playback number into a name, a wing and a page group, and the
 * resets that put the playback tables back. The numbering under test is ten main playbacks, 0 to
 * 9, followed by eight wings of 24, which ends at 201. Wing set-up words and the console type
 * change how these numbers fall into groups, so the tests write those globals and ask again. The
 * reset tests first fill the state with values unlike the defaults, then check which fields return
 * and which stay.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/engine_command.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/playback_fixture.h"

namespace playback_test {
namespace {

class PlaybackTablesTest : public PlaybackFixture {};

// A wing name comes from the number less 10, divided by 24: 33 gives 23, the last of wing 1, and
// 34 gives 24, the first of wing 2. Numbers from 202 on have an empty name.
TEST_F(PlaybackTablesTest, NamesOfMainAndWingPlaybacks) {
    const std::pair<uint16_t, const char*> cases[] = {{0, "PB1"},   {9, "PB10"},   {10, "W1-1"}, {33, "W1-24"},
                                                      {34, "W2-1"}, {201, "W8-24"}, {202, ""},   {0xffff, ""}};
    for (const auto& [p, name] : cases) EXPECT_STREQ(playback_name(p), name) << p;
}

TEST_F(PlaybackTablesTest, PageGroupsWithAndWithoutASplitWing) {
    // An unsplit wing makes two groups of 12, so the group is 1 + (p - 10) / 12. Playback 21 gives
    // 1, 22 gives 2 and 190 gives 16.
    const std::pair<uint16_t, uint16_t> plain[] = {{0, 0}, {9, 0}, {10, 1}, {21, 1}, {22, 2}, {190, 16}, {201, 16}};
    for (const auto& [p, g] : plain) EXPECT_EQ(page_group_of_playback(p), g) << p;
    // Wings count from zero here, while page_group_range() reports wing 2 for the same playback.
    EXPECT_EQ(wing_of_playback(34), 1);
    // Splitting the first wing moves its boundary from 22 to 25, as its first block now holds 15.
    // The second wing is not split and keeps its groups: 34 to 45 is group 3, and 46 starts group
    // 4.
    wing_setup_word[0] = wing_split;
    const std::pair<uint16_t, uint16_t> split[] = {{24, 1}, {25, 2}, {45, 3}, {46, 4}, {58, 5}};
    for (const auto& [p, g] : split) EXPECT_EQ(page_group_of_playback(p), g) << p;
    EXPECT_EQ(first_split_wing_playback(), 10);
    EXPECT_TRUE(is_split_wing_second_block(25));
    EXPECT_FALSE(is_split_wing_second_block(24));
    EXPECT_TRUE(is_split_wing_second_block(39));   // the first wing's second block of 15
    EXPECT_TRUE(is_non_playback_fader(25));   // 15 + 15 layout: the wing's last nine are no faders
}

TEST_F(PlaybackTablesTest, PageGroupRanges) {
    uint16_t first, last, count, wing;
    // Group 3 is the first half of the second wing: 10 + 2 x 12 = 34, and twelve playbacks end at
    // 45.
    page_group_range(3, &first, &last, &count, &wing);
    EXPECT_EQ(first, 34);
    EXPECT_EQ(last, 45);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(wing, 2);
    page_group_range(0, &first, &last, &count, &wing);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 9);
    EXPECT_EQ(count, 10);
    page_group_range(16, &first, &last, &count, &wing);
    EXPECT_EQ(first, 190);
    EXPECT_EQ(last, 201);
    page_group_range(17, &first, &last, &count, &wing);
    // There is no group 17, so all four outputs are zeroed. They are unsigned, so a sum of zero
    // means each of them is zero.
    EXPECT_EQ(first + last + count + wing, 0);
    // Index 1 is the second wing, whose first group is 3.
    wing_setup_word[1] = wing_groups_empty;
    EXPECT_EQ(page_group_size(3), 0);
}

TEST_F(PlaybackTablesTest, TheCompactConsoleHasItsOwnFirstGroups) {
    // This layout gives group 0 the first 15 playbacks, so 14 is still in it, where the full
    // console would put it in group 1.
    playback_options.console_type = 2;
    EXPECT_EQ(page_group_of_playback(14), 0);
    EXPECT_EQ(page_group_of_playback(15), 1);
    EXPECT_EQ(page_group_of_playback(33), 1);
    EXPECT_EQ(page_group_size(1), 15);
    EXPECT_TRUE(is_non_playback_fader(20));
    playback_options.console_mode = 2;   // advanced mode lays out like the full console
    EXPECT_EQ(page_group_of_playback(14), 1);
}

TEST_F(PlaybackTablesTest, ThePageOfAPlaybackIsItsLoadedPageWhileActive) {
    CueStack* s = make_stack(1, {{0}});
    place(1, 3, s);
    // The group now shows page 4 while the stack sits on page 1. An idle playback follows the
    // group's page, and an active one answers with the page it was loaded from.
    current_pages[0] = 4;
    EXPECT_EQ(playback_page(3), 4);
    playback_state.active[3] = 1;
    EXPECT_EQ(playback_page(3), 1);
}

// A show load starts the playbacks' button and step states over but keeps what the pages loaded.
TEST_F(PlaybackTablesTest, TheRuntimeResetClearsHeldButtonsAndWaitsButKeepsTheLoadedStacks) {
    CueStack* s = make_stack(1, {{0}});
    place(1, 2, s);
    playback_state.stack[2] = s;
    playback_state.active[2] = 1;
    playback_state.fader_level[2] = 200;
    playback_state.flash_down[2] = 1;
    playback_state.flash_level[2] = 256;
    playback_state.select_down[2] = 1;
    playback_state.held[2] = 1;
    playback_state.pending_step[2] = 3;
    playback_state.media_wait_flags[2] = 5;
    // This global names a playback, so it has to be let go together with that playback's held
    // button.
    select_held_playback = 2;
    reset_playback_runtime();
    EXPECT_EQ(playback_state.flash_down[2], 0);
    EXPECT_EQ(playback_state.flash_level[2], 0);
    EXPECT_EQ(playback_state.select_down[2], 0);
    EXPECT_EQ(playback_state.held[2], 0);
    EXPECT_EQ(playback_state.pending_step[2], no_pending_step);
    EXPECT_EQ(playback_state.media_wait_flags[2], 0);
    EXPECT_NE(select_held_playback, 2);
    EXPECT_EQ(playback_state.stack[2], s);
    EXPECT_EQ(playback_state.active[2], 1);
    EXPECT_EQ(playback_state.fader_level[2], 200);
}

TEST_F(PlaybackTablesTest, ResetPutsStateAndMastersBack) {
    playback_state.pending_step[7] = 3;
    playback_state.speed_rate[7] = 10;
    playback_state.swop[7] = 1;
    current_pages[5] = 9;
    playback_fader_master_level = 12;
    wing_setup_word[1] = wing_split;
    // Asked before the reset as well, to show that the mark on playback 7 is really seen.
    EXPECT_FALSE(no_swop_active());
    reset_playbacks_and_masters();
    EXPECT_EQ(playback_state.pending_step[7], no_pending_step);
    EXPECT_EQ(playback_state.speed_rate[7], 256);
    EXPECT_EQ(current_pages[5], 1);
    EXPECT_EQ(playback_fader_master_level, 256);
    // At start-up, before the status file brings SETUP's wings back, every wing starts as none.
    EXPECT_EQ(wing_setup_word[1], 0u);
    EXPECT_TRUE(no_swop_active());
}

}  // namespace
}  // namespace playback_test
