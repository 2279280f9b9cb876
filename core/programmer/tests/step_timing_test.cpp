#include "core/programmer/step_timing.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/engine/time_conversions.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/programmer/tests/programmer_fixture.h"

namespace {

struct ChaseCase {
    const char* what;
    uint32_t step_ms;
    uint16_t fraction, old_xfade;
    uint32_t flags;
    uint16_t delay0, fade0, fade1;
    uint16_t step, xfade, wait, want_delay0, want_fade0, want_fade1;
};

TEST(ChaseTiming, RulesOverATableOfCases) {
    const uint16_t t500 = uint16_t(engine_ms_to_ticks(500));
    const uint16_t t1000 = uint16_t(engine_ms_to_ticks(1000));
    const ChaseCase cases[] = {
        // Half crossfade: the crossfade is half the step, truncated; the fade keeps its value.
        {"half", 500, 128, 0, 0, 0, 5, 7, t500, uint16_t(t500 / 2), uint16_t(t500 - t500 / 2), uint16_t(t500 - t500 / 2), 5, 7},
        {"no crossfade is one tick", 500, 0, 0, 0, 0, 5, 7, t500, 1, uint16_t(t500 - 1), uint16_t(t500 - 1), 5, 7},
        // Fade 0 follows the old crossfade and moves with the new one; fade 1 had its own value.
        {"fade follows tap tempo", 1000, 128, 8, 0, 0, 8, 5, t1000, uint16_t(t1000 / 2), uint16_t(t1000 - t1000 / 2),
         uint16_t(t1000 - t1000 / 2), uint16_t(t1000 / 2), 5},
        // Group 0 keeps its delay and its fade fills the rest of the step.
        {"delay kept", 1000, 128, 0, 0x1, 10, 3, 3, t1000, uint16_t(t1000 / 2), uint16_t(t1000 - t1000 / 2), 10,
         uint16_t(t1000 - 10), 3},
        // A delay beyond the step gives the shortest fade, not a wrapped one.
        {"delay beyond step", 500, 128, 0, 0x1, 100, 3, 3, t500, uint16_t(t500 / 2), uint16_t(t500 - t500 / 2), 100, 1, 3},
        {"zero fade becomes one", 500, 128, 5, 0, 0, 0, 0, t500, uint16_t(t500 / 2), uint16_t(t500 - t500 / 2),
         uint16_t(t500 - t500 / 2), 1, 1},
        {"zero step is one tick", 0, 128, 0, 0, 0, 4, 4, 1, 1, 0, 0, 4, 4},
        // A crossfade fraction above one step fills the step; the wait does not wrap.
        {"crossfade above the step", 500, 512, 0, 0, 0, 4, 4, t500, t500, 0, 0, 4, 4},
    };
    for (const ChaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        ChaseTimingBlock b{};
        b.step_ms = c.step_ms;
        b.xfade_fraction = c.fraction;
        b.xfade_ticks = c.old_xfade;
        b.flags = c.flags;
        b.delays[0] = c.delay0;
        b.fades[0] = c.fade0;
        b.fades[1] = c.fade1;
        recalc_chase_timing(&b);
        EXPECT_EQ(b.step_ticks, c.step);
        EXPECT_EQ(b.xfade_ticks, c.xfade);
        EXPECT_EQ(b.wait_ticks, c.wait);
        EXPECT_EQ(b.delays[0], c.want_delay0);
        EXPECT_EQ(b.fades[0], c.want_fade0);
        EXPECT_EQ(b.fades[1], c.want_fade1);
    }
}

// A fresh stack has only the defaults' times: its first working out makes every fade follow the
// crossfade. A stack read from a file keeps its fades: the one that followed the crossfade follows
// the next speed, the one set by hand keeps its value.
TEST(ChaseTiming, AFreshStackFollowsTheCrossfadeAndALoadedOneKeepsItsFades) {
    CueStack fresh{};
    fresh.chase_step_ms = 2000;
    fresh.chase_crossfade = 128;
    fresh.int_in_fade = fresh.int_out_fade = 60;
    recalc_stack_chase_timing(&fresh);
    const uint16_t step = uint16_t(engine_ms_to_ticks(2000)), xfade = uint16_t(step / 2);
    EXPECT_EQ(fresh.int_in_fade, xfade);
    EXPECT_EQ(fresh.int_in_delay, uint16_t(step - xfade));
    EXPECT_EQ(fresh.int_in_delay + fresh.int_in_fade, step);   // the fade ends with the step

    CueStack loaded{};
    loaded.chase_step_ms = 2000;
    loaded.chase_crossfade = 128;
    loaded.int_in_fade = xfade;   // followed the crossfade when saved
    loaded.int_out_fade = 5;      // set by hand
    loaded.chase_flags = 0x1;     // "HTP in delay" of the stack the record replaces
    adopt_loaded_chase_timing(&loaded);
    EXPECT_EQ(loaded.chase_flags, 0u);
    EXPECT_TRUE(chase_times_current(loaded));
    EXPECT_EQ(loaded.chase_xfade_ticks, xfade);
    EXPECT_EQ(loaded.chase_step_ticks, step);
    EXPECT_EQ(loaded.int_out_fade, 5);
    loaded.chase_step_ms = 1000;
    recalc_stack_chase_timing(&loaded);
    EXPECT_EQ(loaded.int_in_fade, uint16_t(engine_ms_to_ticks(1000) / 2));
    EXPECT_EQ(loaded.int_out_fade, 5);
}

// Channels 1-4 are patched as intensity, beam, colour and position; the others are not patched.
class CueTiming : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        patch(1, 1, make_type("Four", {0, 2, 16, 4}));
    }
    void TearDown() override {
        free_cue(cue);
        ProgrammerTest::TearDown();
    }
    Cue* make(std::initializer_list<CueEntry> entries, bool times) {
        const uint32_t n = uint32_t(entries.size());
        cue = new_cue(1, n, times ? n : 0);
        uint32_t i = 0;
        for (const CueEntry& e : entries) cue->entries[i++] = e;
        return cue;
    }
    Cue* cue = nullptr;
};

TEST_F(CueTiming, IndividualBeamFadeSetsLongestTimesAndFlags) {
    make({{2, 100, 0, 0}}, true);
    const uint16_t five_s = 166;
    cue->channel_times[0] = {10, five_s, 1};
    recalc_cue_max_times(cue);
    EXPECT_EQ(cue->longest_fade, five_s);
    EXPECT_EQ(cue->longest_delay, 10);
    EXPECT_EQ(cue->longest_total, five_s + 10);
    EXPECT_EQ(cue->individual_time_flags, 0x108u);
}

TEST_F(CueTiming, FlagsByClassAndValue) {
    struct Case { uint32_t channel; uint8_t value; uint32_t flags; } cases[] = {
        {1, 200, 0x21}, {1, 0, 0x42}, {3, 9, 0x84}, {4, 9, 0x210}, {9, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel * 1000 + c.value);
        free_cue(cue);
        make({{c.channel, c.value, 0, 0}}, true);
        cue->channel_times[0] = {0, 3, 1};
        recalc_cue_max_times(cue);
        EXPECT_EQ(cue->individual_time_flags, c.flags);
        EXPECT_EQ(cue->longest_fade, 3);   // the times count even for an unpatched channel
    }
}

// A delay and fade whose sum passes what a field holds report the longest time a field holds: a
// wrapped sum would make a cue of half an hour look a few minutes long.
TEST_F(CueTiming, ATotalBeyondSixteenBitsIsTheLongestAFieldHolds) {
    struct Case { uint16_t group_delay, group_fade, own_delay, own_fade; } cases[] = {
        {0xF000, 0x2000, 0, 0},   // the group times
        {0, 1, 0xC000, 0x8000},   // one channel's own times
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group_delay);
        free_cue(cue);
        make({{2, 100, 0, 0}}, true);
        cue->beam_delay = c.group_delay, cue->beam_fade = c.group_fade;
        cue->channel_times[0] = {c.own_delay, c.own_fade, uint32_t(c.own_fade ? 1 : 0)};
        recalc_cue_max_times(cue);
        EXPECT_EQ(cue->longest_total, 0xFFFF);
        EXPECT_EQ(cue->longest_delay, std::max(c.group_delay, c.own_delay));
    }
}

TEST_F(CueTiming, EntryWithoutValidBitUsesGroupTimes) {
    make({{2, 100, 0, 0}}, true);
    cue->channel_times[0] = {0, 500, 0};
    cue->beam_delay = 4, cue->beam_fade = 6;
    recalc_cue_max_times(cue);
    EXPECT_EQ(cue->longest_fade, 6);
    EXPECT_EQ(cue->longest_total, 10);
    EXPECT_EQ(cue->individual_time_flags, 0u);
}

TEST_F(CueTiming, FxTimesCountUnlessTheyFollowTheCue) {
    make({{1, 255, 0, 0}}, false);
    cue->int_in_delay = 5, cue->int_in_fade = 20;
    FxInstance* fx = new_fx_instance(0, 0, 0, 0);
    cue->fx_list = fx;
    cue->fx_count = 1;
    fx->fade_out = 100;
    recalc_cue_max_times(cue);
    EXPECT_EQ(cue->longest_fade, 20) << "both times follow the cue at allocation";
    fx->options &= uint16_t(~0x20);
    recalc_cue_max_times(cue);
    EXPECT_EQ(cue->longest_fade, 100);
    EXPECT_EQ(cue->longest_total, 100);
    EXPECT_EQ(cue->longest_delay, 5);
    EXPECT_EQ(recalc_cue_max_times(nullptr), 0);
}

}  // namespace
