/*
 * Checks that a patch test drives a patched channel or head through the programmer, and an
 * unpatched channel by test-level commands sent to the engine. A test starts, moves, suspends or
 * stops a patch test, then looks at the programmer's channels or at the commands queued since the
 * last look. Reading the queue empties it, so the order of the checks matters. The patch test
 * state, its level and the console test mode are globals, which the fixture resets before and
 * after a test.
 */
#include <utility>
#include "core/engine/control_surface.h"
#include <vector>

#include "core/engine/engine_command.h"
#include "core/input/setup_options.h"
#include "core/programmer/console_options.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/tests/programmer_fixture.h"

namespace {

using Posted = std::vector<std::pair<uint32_t, uint32_t>>;   // channel, level

class PatchTests : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        patch_test_state = PatchTestState{};
        patch_test_level = 255;
        console_test_mode = 0;
        patch(1, 1, make_type("Dimmer", {0}));
        Personality* spot = make_type("Spot", {4, 5, 0});   // intensity last
        patch(10, 2, spot);
        patch(20, 3, spot);
        // The 0x100 bit sits above the 8-bit level: a head test on channel 10 is expected to write
        // 128, not 0x180.
        for (uint32_t h : {10u, 20u}) at(h).locate_value = at(h + 1).locate_value = 0x100 | 128;
        at(12).locate_value = at(22).locate_value = 0x100 | 255;
        // Empties the queue, so that a test's first check sees nothing left over from the patching
        // above.
        take_commands();
    }
    void TearDown() override {
        patch_test_state = PatchTestState{};
        patch_test_level = 255;
        console_test_mode = 0;
        ProgrammerTest::TearDown();
    }
    static Posted test_levels() {
        Posted out;
        // Taking the commands drops those of other types as well, so a bare call to test_levels()
        // serves to clear the queue.
        for (const TakenCommand& c : take_commands())
            if (c.command.type == engine::cmd_channel_test_level) out.push_back({c.command.args[0], c.command.args[1]});
        return out;
    }
    static bool direct(uint32_t ch) { return (at(ch).selection_flags & prog_direct_test) != 0; }
};

TEST_F(PatchTests, APatchedChannelTestGoesThroughTheProgrammerAtFull) {
    start_channel_test(1);
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(at(1).value, 255);
    EXPECT_TRUE(test_levels().empty());
    stop_patch_test();
    EXPECT_TRUE(programmer_channels().empty());
    EXPECT_FALSE(patch_test_state.channel_test);
}

TEST_F(PatchTests, AnUnpatchedChannelIsDrivenDirectlyUnderTheGrandMaster) {
    patch_test_level = 128;
    start_channel_test(100);
    EXPECT_EQ(test_levels(), (Posted{{100, 128}}));
    EXPECT_TRUE(direct(100));
    // The test level is scaled by the grand master: 128 * 128 / 255 = 64.25, sent as 64.
    engine::control_surface().grand_master_level = 128;
    refresh_channel_test_levels();
    EXPECT_EQ(test_levels(), (Posted{{100, 64}}));
    // The test follows the grand master's level, not its blacked-out output.
    engine::set_dbo_state(true);
    refresh_channel_test_levels();
    engine::set_dbo_state(false);
    EXPECT_EQ(test_levels(), (Posted{{100, 64}}));
    // Moving on takes the level off the old channel and puts it on the new one.
    move_patch_test(101);
    EXPECT_EQ(test_levels(), (Posted{{100, 0}, {101, 64}}));
    EXPECT_FALSE(direct(100));
    stop_patch_test();
    EXPECT_EQ(test_levels(), (Posted{{101, 0}}));
    EXPECT_EQ(patch_test_state.direct_count, 0u);
    EXPECT_TRUE(programmer_channels().empty());
}

TEST_F(PatchTests, AHeadTestLocatesTheHeadWithItsIntensityAtTheTestLevel) {
    patch_test_level = 200;
    start_head_test(10);
    EXPECT_EQ(at(10).value, 128);
    EXPECT_EQ(at(12).value, 200);   // the test level, not the locate value
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{10, 11, 12}));
    move_patch_test(20);
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{20, 21, 22}));
    EXPECT_EQ(at(22).value, 200);
    EXPECT_EQ(patch_test_state.current, 20u);
    end_patch_test_at(20);
    EXPECT_TRUE(programmer_channels().empty());
    EXPECT_FALSE(patch_test_state.head_test);
    // Nothing is patched at channel 300, so there is no head to test and the call returns 0.
    EXPECT_EQ(test_head(300), 0);
}

TEST_F(PatchTests, ASuspendedTestComesBackWhereItWas) {
    start_channel_test(100);
    // Drops the 255 queued by the start, leaving only what the suspend sends for the next check.
    test_levels();
    suspend_patch_test();
    EXPECT_EQ(test_levels(), (Posted{{100, 0}}));
    resume_patch_test();
    EXPECT_EQ(test_levels(), (Posted{{100, 255}}));
    EXPECT_TRUE(patch_test_state.channel_test);
}

TEST_F(PatchTests, DirectTestsOfOtherCommandsRestInTestMode) {
    EXPECT_EQ(toggle_channel_test(50, 90), 1);
    EXPECT_EQ(toggle_channel_test(50, 90), 0);
    EXPECT_EQ(set_channel_test(51, 70), 1);
    EXPECT_EQ(test_levels(), (Posted{{50, 90}, {50, 0}, {51, 70}}));
    // Channel 50 was toggled on and off again, so only 51 still counts as driven directly.
    EXPECT_EQ(patch_test_state.direct_count, 1u);
    set_setup_value(7, 1);   // "Test mode": "Disabled"
    take_console_options();
    // With test mode disabled both calls return 0 and queue nothing. Even a level of 0 is refused,
    // so channel 51 keeps its direct flag until stop_all_patch_tests() releases it.
    EXPECT_EQ(toggle_channel_test(52, 90), 0);
    EXPECT_EQ(set_channel_test(51, 0), 0);
    EXPECT_TRUE(test_levels().empty());
    EXPECT_TRUE(direct(51));
    reset_setup_values();
    take_console_options();
    EXPECT_EQ(console_test_mode, 0);
    stop_all_patch_tests();
    EXPECT_EQ(test_levels(), (Posted{{51, 0}}));
    EXPECT_FALSE(direct(51));
}

}  // namespace
