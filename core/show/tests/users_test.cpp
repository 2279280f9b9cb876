/*
 * Checks what a console user may control, record and modify, how a change of user marks blocked
 * channels and resends the patch, and how passwords are kept; a second group of tests covers
 * percent, tick and date display. The user tests write rights straight into user_table and then
 * either ask about a user by number or make that user current. Marks and engine posts come from
 * the switch, so rights are written before set_current_user is called.
 */
#include "core/show/tests/show_fixture.h"

#include "core/show/display_times.h"

#include <type_traits>

namespace {

class Users : public ShowTest {
protected:
    void SetUp() override {
        ShowTest::SetUp();
        Personality* d = generic_dimmer();
        for (uint32_t c = 1; c <= 4; ++c) patch(c, c, d);
        // Channels 1 to 4 each hold one dimmer, and group 3 holds the first two. Most tests
        // therefore compare channel 1, a member, with channel 4, an outsider.
        make_group(3, {1, 2});
    }
    static void user(uint16_t n, uint32_t rights, uint16_t group = 0) {
        user_table[n].rights = rights;
        user_table[n].group = group;
    }
};

TEST_F(Users, NoCurrentUserRestrictsNothingButTheLock) {
    EXPECT_EQ(current_user_may_control_channel(4), 1);
    EXPECT_EQ(current_user_may_use_group(3), 1);
    EXPECT_EQ(recording_allowed(), 1);
    // The console lock is tested before the user's rights, so recording stops even with no user.
    // user_may_program looks at the rights alone and still answers 1.
    console_settings.programming_disabled = 1;
    EXPECT_EQ(recording_allowed(), 0);
    EXPECT_EQ(user_may_program(), 1);
}

TEST_F(Users, HeadChecks) {
    // The order of the checks decides: Super User first, then group only, then exclude group.
    // Without a group, group only refuses each head and exclude group refuses none; a user with
    // none of these three rights, like the operator, is refused too.
    struct Case { uint32_t rights; uint16_t group; uint32_t channel; int expected; };
    const Case cases[] = {
        {user_super | user_group_only, 3, 4, 1},  // Super User wins
        {user_group_only, 3, 1, 1},
        {user_group_only, 3, 4, 0},
        {user_group_only, 0, 1, 0},               // no group: no heads
        {user_group_only, 77, 1, 0},              // deleted group
        {user_exclude_group, 3, 1, 0},
        {user_exclude_group, 3, 4, 1},
        {user_exclude_group, 0, 1, 1},
        {user_operator, 0, 1, 0},
    };
    for (const Case& c : cases) {
        user(2, c.rights, c.group);
        EXPECT_EQ(user_may_control_channel(c.channel, 2), c.expected) << c.rights << "/" << c.group << "/" << c.channel;
    }
}

TEST_F(Users, NumbersOutsideOneToTenCountAsNoUser) {
    user(2, user_operator);  // a record that would deny every head
    for (uint32_t n : {0u, 11u, 65535u}) EXPECT_EQ(user_may_control_channel(1, n), 1) << n;
    EXPECT_EQ(user_may_control_channel(1, 2), 0);
    // Written directly because set_current_user refuses 11. The lookup finds no record for it, so
    // each question is answered as if nobody were logged in.
    current_user = 11;
    EXPECT_EQ(current_user_may_control_channel(1), 1);
    EXPECT_EQ(current_user_may_use_group(3), 1);
    EXPECT_EQ(recording_allowed(), 1);
    EXPECT_EQ(user_may_modify(), 1);
    EXPECT_EQ(current_user_may_use_exec_grid(1), 1);
    current_user = 0;
    EXPECT_EQ(set_current_user(11), 0);
    EXPECT_EQ(current_user, 0);
}

TEST_F(Users, GroupOnlyUserMayUseEmptyGroup) {
    // An empty group has no member that could be refused, so it is allowed even to a user without
    // a group. Group 3 fails on its first member, and group 9 does not exist, which a limited user
    // is also refused.
    make_group(4, {});
    user(2, user_group_only, 0);
    set_current_user(2);
    EXPECT_EQ(current_user_may_use_group(4), 1);
    EXPECT_EQ(current_user_may_use_group(3), 0);
    EXPECT_EQ(current_user_may_use_group(9), 0);
}

TEST_F(Users, ExcludeGroupBlocksExactlyItsMembers) {
    user(5, user_exclude_group | user_block_output, 3);
    clear_recorded_engine_posts();
    EXPECT_EQ(set_current_user(5), 1);
    for (uint32_t c = 1; c <= 4; ++c)
        EXPECT_EQ((at(c).patch_flags & patch_user_reserved) != 0, c <= 2) << c;
    // The whole patch went to the engine again, the blocked channels marked.
    ASSERT_FALSE(recorded_engine_posts().empty());
    // The patch is the last thing sent, after the marks were set, so its records must already show
    // channels 1 and 2 as blocked.
    const EnginePost& patch = recorded_engine_posts().back();
    EXPECT_EQ(patch.command, engine::cmd_channel_patch);
    ASSERT_EQ(patch.records.size(), 4u);
    for (const engine::ChannelPatchRecord& r : patch.records)
        EXPECT_EQ((r.flags & patch_user_reserved) != 0, r.channel <= 2) << r.channel;
    clear_recorded_engine_posts();
    EXPECT_EQ(set_current_user(5), 1);  // already current: nothing resent
    EXPECT_TRUE(recorded_engine_posts().empty());
    set_current_user(0);
    EXPECT_FALSE(at(1).patch_flags & patch_user_reserved);
}

// The marks cover every channel of a head, not only its first, and a switch lifts them all again.
TEST_F(Users, OutputBlockCoversWholeHeads) {
    Personality* rgb = generic_rgb();
    patch(10, 10, rgb);
    patch(20, 11, rgb);
    make_group(4, {10});
    const uint32_t n = rgb->channel_count;
    // With a single channel per head the test could not tell a whole head from its first channel.
    ASSERT_GT(n, 1u);
    user(6, user_group_only | user_block_output, 4);
    user(7, user_exclude_group | user_block_output, 4);
    struct Case { uint16_t user; uint32_t first; bool blocked; };
    // The users follow each other without a return to user 0, so the switch from 6 to 7 must also
    // lift the marks user 6 left on channel 20.
    for (const Case& c : {Case{6, 10, false}, Case{6, 20, true}, Case{7, 10, true}, Case{7, 20, false}}) {
        ASSERT_EQ(set_current_user(c.user), 1);
        for (uint32_t k = 0; k < n; ++k)
            EXPECT_EQ((at(c.first + k).patch_flags & patch_user_reserved) != 0, c.blocked) << c.user << "/" << c.first + k;
    }
    set_current_user(0);
    for (uint32_t ch : {10u, 20u})
        for (uint32_t k = 0; k < n; ++k) EXPECT_FALSE(at(ch + k).patch_flags & patch_user_reserved) << ch + k;
}

TEST_F(Users, StartUser) {
    // User 10 is the last number searched. Once its start right is gone, no user qualifies, and
    // the call falls back to user 0 and answers 0.
    user(10, user_start | user_operator);
    EXPECT_EQ(select_start_user(), 1);
    EXPECT_EQ(current_user, 10);
    user(10, user_operator);
    EXPECT_EQ(select_start_user(), 0);
    EXPECT_EQ(current_user, 0);
}

TEST_F(Users, PasswordsAreSaltedHashes) {
    ASSERT_TRUE(set_user_password(3, "secret"));
    EXPECT_EQ(user_table[3].password_hash.find("secret"), std::string::npos);
    EXPECT_EQ(user_table[3].password[0], 0);
    EXPECT_TRUE(check_user_password(3, "secret"));
    // The comparison is case-sensitive.
    EXPECT_FALSE(check_user_password(3, "Secret"));
    const std::string first = user_table[3].password_hash;
    set_user_password(3, "secret");
    EXPECT_NE(user_table[3].password_hash, first);  // a fresh salt each time
    EXPECT_FALSE(set_user_password(11, "x"));
}

TEST_F(Users, ModifyAndExecGrids) {
    // The programmer right is enough to record but not to modify, which takes a Super User.
    user(2, user_programmer);
    set_current_user(2);
    EXPECT_EQ(user_may_modify(), 0);
    EXPECT_EQ(recording_allowed(), 1);
    ExecGrid* g = new_exec_grid(1, 1, 1);
    // User 2 is refused a grid owned by user 4. Grid 2 was not made here, and a grid without an
    // owner is open to anyone.
    g->owner_user = 4;
    exec_grid_table[1] = g;
    EXPECT_EQ(current_user_may_use_exec_grid(1), 0);
    EXPECT_EQ(current_user_may_use_exec_grid(2), 1);
    // Empty the table entry before the grid is freed, so the table does not keep a pointer to
    // freed memory.
    exec_grid_table[1] = nullptr;
    free_exec_grid(g);
}

TEST(DisplayTimes, PercentTable) {
    build_dmx_percent_table();
    // Levels are rounded to the nearest percent except near the ends. Level 1 is 0.39 % but shows
    // 1, so a level above zero does not look like off; 254 is 99.6 % but shows 99, so 100 means
    // full.
    struct Case { int level, percent; };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{127, 50}, Case{128, 50},
                          Case{253, 99}, Case{254, 99}, Case{255, 100}})
        EXPECT_EQ(dmx_percent_table[c.level], c.percent) << c.level;
}

TEST(DisplayTimes, TicksPerSecondIsTheFloatNearest33_3333) {
    static_assert(std::is_same_v<decltype(engine_ticks_per_second), const float>);
    // Widening a float to double keeps its exact value, so the comparison needs no tolerance; a
    // double constant of 33.3333 would not match.
    EXPECT_EQ(double(engine_ticks_per_second), 33.33330154418945);
}

TEST(DisplayTimes, TicksToSeconds) {
    // One and two ticks show 0.03 and 0.06 s. The cases from 3 ticks on lie on steps of 0.05 s,
    // rounded up: 4 ticks are 0.12 s and show 0.15, 7 are 0.21 s and show 0.25. 65536 gives 0
    // because the count wraps at 16 bits.
    struct Case { uint32_t ticks; double seconds; };
    for (const Case& c : {Case{0, 0}, Case{1, 0.03}, Case{2, 0.06}, Case{3, 0.10}, Case{4, 0.15}, Case{5, 0.15},
                          Case{7, 0.25}, Case{33, 1.00}, Case{34, 1.05}, Case{100, 3.00}, Case{65535, 1966.05},
                          Case{65536, 0}})
        EXPECT_NEAR(ticks_to_seconds(c.ticks), c.seconds, 1e-9) << c.ticks;
    EXPECT_DOUBLE_EQ(ms_to_seconds(1), 0.001);
}

TEST(DisplayTimes, DateText) {
    char text[32];
    EXPECT_EQ(current_time_text(text, sizeof text), 1);
    // The length and positions fit the C library's ctime form, "Www Mmm dd hh:mm:ss yyyy", without
    // its closing newline.
    EXPECT_EQ(std::strlen(text), 24u);
    EXPECT_EQ(text[3], ' ');
    EXPECT_EQ(text[13], ':');
}

}  // namespace
