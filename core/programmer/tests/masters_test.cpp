// The master faders of the front panel drive the master levels their setup functions name, and the
// programmer's and the presets' engine slots follow at once.
#include <gtest/gtest.h>

#include "core/engine/control_surface.h"
#include "core/engine/engine_command.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/masters.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/playback_fixture.h"

namespace playback_test {
namespace {

using namespace engine;

// Option numbers as set_setup_value takes them; the value stored under each picks what that fader
// drives.
constexpr uint32_t grand_function = 67, sub_function = 68, crossfade_function = 69;
// Engine slots as they appear in the low half of a playback level command's first argument.
constexpr uint16_t programmer_slot = 203, preset_slot = 202;

// Starts each test with default setup values, reset masters and an empty command queue. A test
// then chooses a fader's function, moves the fader, and reads both the stored master levels and
// the commands queued for the engine. Setup values and masters are global, so they are put back
// afterwards.
class MastersTest : public PlaybackFixture {
protected:
    void SetUp() override {
        PlaybackFixture::SetUp();
        reset_setup_values();
        reset_playbacks_and_masters();
        // Drained last, so that commands queued by the resets are not taken for the test's own.
        drain();
    }
    void TearDown() override {
        reset_setup_values();
        // The crossfade master tests change playback rates, which must not carry over into the
        // next test.
        reset_all_playback_rates();
        reset_playbacks_and_masters();
        PlaybackFixture::TearDown();
    }
    // The level of the last command 11 queued for an engine slot, -1 when none was.
    int posted_level(uint16_t slot) {
        int level = -1;
        // One argument packs both numbers: the slot in the low 16 bits, the level in the high 16.
        for (const EngineCommand& c : queued(cmd_playback_levels))
            if (low16(c.args[0]) == slot) level = high16(c.args[0]);
        return level;
    }
};

TEST_F(MastersTest, TheGrandMasterFaderSetsTheLevelsItsFunctionNames) {
    struct Case {
        uint32_t function, sub;
        uint32_t value;
        uint16_t grand, programmer, preset;
        // The programmer's posted level is its master scaled by the grand master: in the last row
        // 256 x 64 / 256 = 64, though the programmer master itself stays at 256.
        int programmer_posted;
    } cases[] = {
        {0, 0, 128, 128, 256, 256, 128},
        {0, 0, 255, 256, 256, 256, 256},   // 255 is full
        {0, 0, 0, 0, 256, 256, 0},
        {1, 0, 64, 256, 256, 64, 256},
        {2, 0, 64, 256, 64, 256, 64},
        {3, 0, 64, 256, 64, 64, 64},
        {4, 0, 64, 256, 256, 256, 256},
        {5, 0, 64, 64, 256, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.function << " " << c.value);
        // Every row starts from full masters, so a 256 in the table means that the fader left that
        // master alone.
        reset_playbacks_and_masters();
        set_setup_value(grand_function, c.function);
        set_setup_value(sub_function, c.sub);
        // After this, posted_level can only find what the fader move queues.
        drain();
        master_fader_moved(grand_master_fader, c.value);
        EXPECT_EQ(control_surface().grand_master_level, c.grand);
        EXPECT_EQ(control_surface().programmer_master_level, c.programmer);
        EXPECT_EQ(control_surface().preset_master_level, c.preset);
        EXPECT_EQ(posted_level(programmer_slot), c.programmer_posted);
        // The preset slot gets its master unscaled. In the last row both the grand and the preset
        // master are 64 and 64 is posted, where scaling would give 16.
        EXPECT_EQ(posted_level(preset_slot), c.preset);
        drain();
    }
}

TEST_F(MastersTest, TheGrandMasterLeavesTheMastersTheSubMasterOwns) {
    set_setup_value(sub_function, 6);   // the sub master is the preset and programmer master
    // The sub master moves first, so its 100 is already in place when the grand master moves and
    // must still be there afterwards.
    master_fader_moved(sub_master_fader, 100);
    master_fader_moved(grand_master_fader, 128);
    EXPECT_EQ(control_surface().grand_master_level, 128);
    EXPECT_EQ(control_surface().programmer_master_level, 100);
    EXPECT_EQ(control_surface().preset_master_level, 100);
    // Programmer level in force: 100 under a grand master at half.
    EXPECT_EQ(posted_level(programmer_slot), 50);
}

TEST_F(MastersTest, TheSubMasterSetsThePlaybackMastersByItsFunction) {
    struct Case {
        uint32_t function;
        uint16_t fader_master, swap_master;
    } cases[] = {{0, 40, 40}, {1, 256, 40}, {2, 40, 256}, {3, 256, 256}, {9, 40, 40}};
    // Function 1 leaves the fader master at its full 256, 2 leaves the swap master there, and 3
    // leaves both. With 0, and with 9, both masters follow the fader.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        reset_playbacks_and_masters();
        set_setup_value(sub_function, c.function);
        master_fader_moved(sub_master_fader, 40);
        EXPECT_EQ(playback_fader_master_level, c.fader_master);
        EXPECT_EQ(add_swap_master_level, c.swap_master);
        drain();
    }
}

TEST_F(MastersTest, MasterAtZeroFollowsTheGrandAndSubMasterFaders) {
    EXPECT_FALSE(master_at_zero());
    master_fader_moved(grand_master_fader, 0);
    EXPECT_TRUE(master_at_zero());
    // The lowest step above zero is enough to end the state.
    master_fader_moved(grand_master_fader, 1);
    EXPECT_FALSE(master_at_zero());
    master_fader_moved(sub_master_fader, 0);
    EXPECT_TRUE(master_at_zero());
    master_fader_moved(crossfade_master_fader, 0);   // the crossfade master is no master level
    master_fader_moved(sub_master_fader, 255);
    // The crossfade master is still at 0 here; the grand master at 1 and the sub master at 255
    // decide the answer.
    EXPECT_FALSE(master_at_zero());
    reset_playbacks_and_masters();
    master_fader_moved(grand_master_fader, 0);
    // The reset has to clear the state as well, with no further fader move.
    reset_playbacks_and_masters();
    EXPECT_FALSE(master_at_zero());
}

TEST_F(MastersTest, TheCrossfadeMasterAsAGlobalRateMasterScalesEveryPlayback) {
    // Functions 2 and 6 scale the size along with the rate, while 5 scales the rate and leaves the
    // size at 256.
    struct Case {
        uint32_t function;
        uint16_t playback, size;
    } cases[] = {{2, all_playbacks, 128}, {6, all_playbacks, 128}, {5, all_playbacks, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        set_setup_value(crossfade_function, c.function);
        master_fader_moved(crossfade_master_fader, 62);   // scaler 62 x 256 / 124 = 128
        const auto rates = queued(cmd_playback_rates);
        // One command addressed to all playbacks is expected, not one for each. The assertion
        // stops the test before rates[0] is read from an empty list.
        ASSERT_EQ(rates.size(), 1u);
        EXPECT_EQ(low16(rates[0].args[0]), c.playback);
        EXPECT_EQ(high16(rates[0].args[0]), 128);
        EXPECT_EQ(high16(rates[0].args[1]), c.size);
        drain();
    }
    set_setup_value(crossfade_function, 3);   // busking rate: the position only
    master_fader_moved(crossfade_master_fader, 99);
    EXPECT_TRUE(queued(cmd_playback_rates).empty());
    EXPECT_EQ(master_faders.crossfade_master_position, 99);
}

// DBO holds the grand master in force at 0 whatever the fader does; its release gives back the
// fader's level.
TEST_F(MastersTest, DboBlacksOutUnderTheGrandMasterUntilItIsReleased) {
    master_fader_moved(grand_master_fader, 128);
    drain();
    set_dbo_state(true);
    // The levels are applied right after the state is switched, and the checks below read what has
    // been queued since the drain.
    apply_all_fader_levels();
    EXPECT_EQ(grand_master_output(), 0u);
    EXPECT_EQ(posted_level(programmer_slot), 0);
    drain();
    master_fader_moved(grand_master_fader, 200);   // moved while DBO is held
    EXPECT_EQ(grand_master_output(), 0u);
    EXPECT_EQ(posted_level(programmer_slot), 0);
    // Emptied again so that the next check sees only what the sub master move would queue.
    drain();
    master_fader_moved(sub_master_fader, 100);   // the sub master waits for DBO's release
    EXPECT_TRUE(queued(cmd_playback_levels).empty());
    set_dbo_state(false);
    apply_all_fader_levels();
    // The release takes up 200, where the fader was left during DBO, and not the 128 it had when
    // DBO began.
    EXPECT_EQ(grand_master_output(), 200u);
    EXPECT_EQ(posted_level(programmer_slot), 200);
    EXPECT_EQ(control_surface().grand_master_level, 200);
}

// With "Split crossfade" 1 fader 8 is the in half and 9 the out half; with 2 the other way round.
TEST_F(MastersTest, SplitCrossfadeFadersSetTheHalvesTheirOptionNames) {
    struct Case {
        uint32_t split, fader, value;
        uint16_t in, out;
    } cases[] = {{1, 8, 100, 100, 0}, {1, 9, 70, 0, 70}, {2, 8, 100, 0, 100}, {2, 9, 70, 70, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.split << " " << c.fader);
        // Both halves go back to 0 for each row, so the half the fader does not drive must read 0.
        reset_master_faders();
        // Option 70 is "Split crossfade".
        set_setup_value(70, c.split);
        master_fader_moved(c.fader, c.value);
        EXPECT_EQ(master_faders.crossfade_in_level, c.in);
        EXPECT_EQ(master_faders.crossfade_out_level, c.out);
    }
}

// The status line shows the crossfade master by its function.
TEST_F(MastersTest, TheCrossfadeStatusValueFollowsTheMastersFunction) {
    // Function 0 shows the position with 255 raised to 256, and 1 shows the rate scale, 62 x 256 /
    // 124 = 128. Function 3 shows the bare position, and 8 gives 256 even with the fader at 99.
    struct Case {
        uint32_t function, position;
        int shown;
    } cases[] = {{0, 128, 128}, {0, 255, 256}, {1, 62, 128}, {3, 99, 99}, {8, 99, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        set_setup_value(crossfade_function, c.function);
        // The position is written directly, so the displayed value is tested without the effects
        // of a fader move.
        master_faders.crossfade_master_position = uint16_t(c.position);
        EXPECT_EQ(crossfade_status_value(), c.shown);
    }
}

}  // namespace
}  // namespace playback_test
