/*
 * Checks the shared table of playback hooks after a reset: which hooks the program reports as
 * unconnected, and what their neutral functions answer when called. Each test resets the table
 * before looking at it, because it is global and may hold what earlier code installed. The fixture
 * resets it again afterwards, so a hook set here does not reach the next test.
 */
#include "core/programmer/playback_seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/show/cue_table.h"

namespace {

std::vector<std::string> unconnected() {
    std::vector<std::string> out;
    list_unconnected_programmer_hooks(out);
    return out;
}

bool listed(const std::vector<std::string>& list, const char* name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

class PlaybackHooksTest : public ::testing::Test {
protected:
    void TearDown() override { reset_playback_hooks(); }
};

// A hook at its neutral function is listed until a program installs its own.
TEST_F(PlaybackHooksTest, TheListNamesEveryHookStillAtItsNeutralFunction) {
    reset_playback_hooks();
    const auto before = unconnected();
    for (const char* name : {"PlaybackHooks.sync_send_go", "PlaybackHooks.window_open", "PlaybackHooks.palette_changed",
                             "PlaybackHooks.chase_direction", "PlaybackHooks.cue_changed"})
        EXPECT_TRUE(listed(before, name)) << name;
    playback_hooks().window_open = [](int window) { return window == 12; };
    const auto after = unconnected();
    EXPECT_FALSE(listed(after, "PlaybackHooks.window_open"));
    // The size check catches a list that drops a second hook along with the installed one.
    EXPECT_EQ(after.size() + 1, before.size()) << "only the installed hook leaves the list";
    reset_playback_hooks();
    // Comparing whole vectors also requires the order of the names to be the same as before.
    EXPECT_EQ(unconnected(), before);
}

// The neutral functions do nothing and give the answer that lets the playbacks go on alone.
TEST_F(PlaybackHooksTest, NeutralHooksGiveTheNeutralAnswers) {
    reset_playback_hooks();
    const PlaybackHooks& h = playback_hooks();
    CueStack* stack = new_cue_stack(1);
    EXPECT_FALSE(h.window_open(12));
    EXPECT_FALSE(h.stack_timecode_recording(stack));
    EXPECT_FALSE(h.fader_moved());
    EXPECT_TRUE(h.check_sync_allowed());
    EXPECT_EQ(h.chase_direction(stack), 1) << "forward";
    // These three calls have no answer checked; they only have to return.
    h.sync_send_go(0);
    h.recalc_chase_timing(stack);
    h.palette_changed(0x3001);
    free_cue_stack(stack);
}

}  // namespace
