/*
 * Exercises the replaceable callbacks through which the engine reaches other subsystems: which of
 * them are reported as unconnected, and what an unconnected one answers. The callbacks sit in one
 * shared table, so each test resets it first; a hook connected earlier would otherwise still be
 * counted and called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine/engine_hooks.h"

namespace {

using namespace engine;

bool listed(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(EngineHooks, TheListNamesExactlyTheHooksLeftAtTheirDefault) {
    reset_engine_hooks();
    std::vector<std::string> names;
    list_unconnected_engine_hooks(names);
    EXPECT_TRUE(listed(names, "feed_grids"));
    EXPECT_TRUE(listed(names, "set_playback_fader_level"));
    EXPECT_TRUE(listed(names, "refresh_channel_test_levels"));
    // The total is taken from the listing itself, so a hook added later needs no change here; the
    // check below is relative to it.
    const size_t all = names.size();

    engine_hooks().feed_grids = [] { return true; };
    engine_hooks().set_playback_fader_level = [](uint32_t, uint32_t) {};
    names.clear();
    list_unconnected_engine_hooks(names);
    EXPECT_EQ(names.size(), all - 2);
    EXPECT_FALSE(listed(names, "feed_grids"));
    EXPECT_FALSE(listed(names, "set_playback_fader_level"));
    EXPECT_TRUE(listed(names, "poll_position_tracker"));

    // Resetting has to drop both lambdas again, which brings the count from all - 2 back to all.
    reset_engine_hooks();
    names.clear();
    list_unconnected_engine_hooks(names);
    EXPECT_EQ(names.size(), all);
}

// Unconnected, every hook answers as if its subsystem had nothing to say.
TEST(EngineHooks, DefaultsDoNothingAndGiveTheNeutralAnswer) {
    reset_engine_hooks();
    const EngineHooks& h = engine_hooks();
    EXPECT_FALSE(h.feed_grids());   // the output frame stands as the walk left it
    EXPECT_FALSE(h.poll_position_tracker());
    EXPECT_FALSE(h.takeover_peer_known(0x0200007F));   // nobody may take our output
    EXPECT_FALSE(h.wyg_link_is_live());
    // Starts at a nonzero value, so the null result does not depend on a count that was already
    // empty.
    uint32_t count = 7;
    EXPECT_EQ(h.group_heads(3, &count), nullptr);
    FxShowChannel info{};
    EXPECT_FALSE(h.channel_info(1, &info));
    EXPECT_EQ(h.head_channel(1, 0), 0u);
    EXPECT_TRUE(h.head_selection_empty());   // so a head fader may start a selection
    EXPECT_FALSE(h.recording_allowed());
    EXPECT_EQ(h.channel_count(), 0u);
    EXPECT_EQ(h.stored_playback_level(4), 0u);
}

}  // namespace
