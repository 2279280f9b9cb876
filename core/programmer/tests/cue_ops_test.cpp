#include "core/programmer/cue_ops.h"

#include <gtest/gtest.h>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_queues.h"
#include "core/show/cue_table.h"
#include "core/programmer/engine_push.h"
#include "core/show/fx_table.h"
#include "core/programmer/playback_seam.h"
#include "core/services/record_memory.h"
#include "core/programmer/tests/programmer_hook_recorder.h"

namespace {

class CueOps : public ::testing::Test {
protected:
    void TearDown() override {
        clear_cue_tables();
        reset_engine_push_state();
        reset_playback_hooks();
        engine::clear_engine_rings();
    }
};

TEST_F(CueOps, LookupsRefuseNumberZeroAndBeyondTheTables) {
    cue_table[1] = new_cue(1, 0, 0);
    cue_stack_table[2000] = new_cue_stack(2000);
    EXPECT_EQ(cue_by_number(0), nullptr);
    EXPECT_EQ(cue_by_number(1), cue_table[1]);
    EXPECT_EQ(cue_by_number(5001), nullptr) << "the programmer's cue is reached only by its own pointer";
    EXPECT_EQ(cue_stack_by_number(0), nullptr);
    EXPECT_EQ(cue_stack_by_number(2000), cue_stack_table[2000]);
    EXPECT_EQ(cue_stack_by_number(2001), nullptr);
}

TEST_F(CueOps, NamesAreCutToFifteen) {
    Cue* c = new_cue(3, 0, 0);
    set_record_name(c->name, "0123456789abcdefghij");
    EXPECT_STREQ(c->name, "0123456789abcde");
    set_record_name(c->name, nullptr);
    EXPECT_STREQ(c->name, "");
    free_cue(c);
}

TEST_F(CueOps, WritingTimesBuildsANewCueWithATimeArray) {
    Cue* old = new_cue(9, 2, 0);
    EXPECT_EQ(old->channel_time_count, 0u);
    EXPECT_EQ(old->channel_times, nullptr);
    old->entries[0] = {5, 200, 0, 0};
    old->entries[1] = {6, 10, 0, 0x8000 | (3 << 12) | 4};
    old->beam_fade = 33;
    set_record_name(old->name, "keep me");
    FxInstance* fx = new_fx_instance(0, 0, 0, 0);
    old->fx_list = fx;
    old->fx_count = 1;
    cue_table[9] = old;
    Cue* fresh = cue_with_time_array(9);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(cue_table[9], fresh);
    EXPECT_EQ(fresh->channel_time_count, 2u);
    ASSERT_NE(fresh->channel_times, nullptr);
    EXPECT_EQ(fresh->channel_times[1].flags, 0u);
    EXPECT_EQ(fresh->entries[1].reference, 0x8000 | (3 << 12) | 4);
    EXPECT_EQ(fresh->beam_fade, 33);
    EXPECT_STREQ(fresh->name, "keep me");
    EXPECT_EQ(fresh->fx_list, fx);
    EXPECT_EQ(cue_with_time_array(9), fresh) << "a cue with times is used as it is";
    EXPECT_EQ(cue_with_time_array(10), nullptr);
}

TEST_F(CueOps, OutOfMemoryKeepsTheOldCue) {
    Cue* old = new_cue(4, 3, 0);
    cue_table[4] = old;
    fail_next_show_allocations(1);
    EXPECT_EQ(cue_with_time_array(4), nullptr);
    EXPECT_EQ(cue_table[4], old);
}

TEST_F(CueOps, ChangedCueIsMarkedAndPushed) {
    Cue* c = new_cue(2, 0, 0);
    cue_table[2] = c;
    programmer_test::record_playback_hooks();
    engine::engine_tick = 40;
    note_cue_changed(c);
    EXPECT_EQ(engine_push_state.last_push_tick, 40u);
    // No loaded stack uses it: the scan after the push passes it to sync and clears the marks.
    EXPECT_EQ(c->flags & (cue_flag_changed | cue_flag_sync_pending), 0);
    ASSERT_EQ(programmer_test::hook_call_count("cue_changed"), 1u);
    EXPECT_TRUE(programmer_test::hook_called("cue_changed 2"));
}

TEST_F(CueOps, PlaybackPriorityFromTheOptionWords) {
    struct Case { uint32_t a, b; const char* name; } cases[] = {
        {0, 0, "Normal"}, {0x10000000, 0, "Above Programmer"}, {0, 0x4000, "High"},
        {0x10000000, 0x4000, "Mid"}, {0x10000000, 0x8004000, "Programmer"},
    };
    for (const Case& c : cases) EXPECT_STREQ(playback_priority_name(c.a, c.b), c.name);
}

}  // namespace
