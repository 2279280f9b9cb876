// Tracking stacks: blocking and unblocking steps, cue-only recording that protects the next step,
// and the check and repair of cues against the patch.
#include <map>
#include <string>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/programmer/cue_tracking.h"
#include "core/show/fx_table.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tests/programmer_fixture.h"

namespace {

// Sets up three heads of one type at channels 1, 11 and 21, with tracking switched on. Channels 1,
// 11 and 21 are therefore intensities, 2, 12 and 22 pan, and 3, 13 and 23 tilt, which is what the
// channel numbers in the tests rely on. The helpers write cues and stack 1 straight into the
// global tables and read levels back as maps, so entry order does not matter in a comparison.
class CueTracking : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* spot = make_type("Spot", {0, 4, 5});   // intensity HTP, pan and tilt LTP
        for (uint32_t h = 0; h < 3; ++h) patch(1 + 10 * h, h + 1, spot);
        programmer_options.programmer_tracking = 1;
    }
    void TearDown() override {
        // The options are global, so tests are free to change them and the defaults return here.
        programmer_options = ProgrammerOptions{};
        reset_programmer_command_state();
        ProgrammerTest::TearDown();
    }
    static Cue* cue(uint16_t n, const std::map<uint32_t, uint8_t>& levels) {
        Cue* c = new_cue(n, uint32_t(levels.size()), 0);
        uint32_t i = 0;
        // The map hands out channels in ascending order, so the entries are sorted whatever order
        // the test wrote them in.
        for (const auto& [ch, level] : levels) c->entries[i++] = {ch, level, 0, 0};
        // Lets a loop define the same number again. A pointer from an earlier call for that number
        // is no longer valid afterwards.
        free_cue(cue_table[n]);
        cue_table[n] = c;
        return c;
    }
    // Stack 1 with one step per cue, in order.
    static CueStack* stack(std::initializer_list<uint16_t> cues, std::initializer_list<uint32_t> flags = {}) {
        // Overwrites the table slot without freeing what it held, so a test that builds a stack
        // repeatedly has to call free_stacks_for_test in between.
        CueStack* s = new_cue_stack(1);
        s->step_count = uint16_t(cues.size());
        s->steps = new_cue_steps(s->step_count);
        uint16_t i = 0;
        for (uint16_t c : cues) {
            s->steps[i].cue_number = c;
            s->steps[i].cue_id = float(i + 1);
            // The first step refers back to the last one, closing the ring backwards: with three
            // steps the values are 2, 0, 1.
            s->steps[i].second_step = i ? uint16_t(i - 1) : uint16_t(s->step_count - 1);
            ++i;
        }
        i = 0;
        // The flags may be fewer than the cues, and the remaining steps keep what new_cue_steps
        // gave them. More flags than cues would write past the array.
        for (uint32_t f : flags) s->steps[i++].step_flags = f;
        cue_stack_table[1] = s;
        return s;
    }
    static void free_stacks_for_test() {
        if (CueStack* s = cue_stack_table[1]) {
            // The steps are freed before the stack that leads to them. The cues stay in cue_table,
            // where cue() replaces them.
            free_cue_steps(s->steps, s->step_count);
            free_cue_stack(s);
            cue_stack_table[1] = nullptr;
        }
    }
    static std::map<uint32_t, uint8_t> levels(const Cue* c) {
        std::map<uint32_t, uint8_t> m;
        // A null cue gives an empty map, which makes a missing cue look like an empty one. Tests
        // that care about the difference check the pointer themselves.
        for (uint32_t i = 0; c && i < c->entry_count; ++i) m[c->entries[i].channel] = c->entries[i].level;
        return m;
    }
    static std::map<uint32_t, uint8_t> tracked(const CueStack* s, uint32_t step) {
        // The state is a separate cue that belongs to the caller, so it is freed once its levels
        // are read.
        Cue* c = build_tracked_cue_state(s, step, 0);
        auto m = levels(c);
        free_cue(c);
        return m;
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
};

TEST_F(CueTracking, TheTrackedStateHoldsWhatEarlierStepsLeaveRunning) {
    cue(1, {{1, 200}, {2, 10}});
    cue(2, {{2, 90}, {3, 40}});
    cue(3, {{11, 255}});
    CueStack* s = stack({1, 2, 3});
    // Step index 2 is the third cue. Channel 2 has 90 because step 2 overrides the 10 from step 1,
    // and channel 1 still has 200 from the first cue.
    EXPECT_EQ(tracked(s, 2), (std::map<uint32_t, uint8_t>{{1, 200}, {2, 90}, {3, 40}, {11, 255}}));
    // "Release old chans" on step 2 ends the tracking of step 1's values (its own stay).
    s->steps[1].step_flags = 0x400;
    EXPECT_EQ(tracked(s, 2), (std::map<uint32_t, uint8_t>{{2, 90}, {3, 40}, {11, 255}}));
    // The stack has steps 0 to 2, so index 3 has no state to build.
    EXPECT_EQ(build_tracked_cue_state(s, 3, 0), nullptr);
}

TEST_F(CueTracking, BlockingFillsTheStepAndUnblockingTakesTheRepeatsOut) {
    cue(1, {{1, 200}, {2, 10}});
    cue(2, {{2, 90}});
    CueStack* s = stack({1, 2});
    // Blocking adds channel 1 at 200 from the earlier step but leaves the step's own 90 on channel
    // 2 alone.
    ASSERT_EQ(block_cue(s, 1), 1);
    // Read through the table and not through a kept pointer, since the edit may have put a new cue
    // there.
    EXPECT_EQ(levels(cue_table[2]), (std::map<uint32_t, uint8_t>{{1, 200}, {2, 90}}));
    EXPECT_TRUE(cue_table[2]->flags & cue_flag_changed);
    EXPECT_EQ(last_message(), "Cue Blocked");
    ASSERT_EQ(unblock_cue(s, 1), 1);
    // Channel 1 repeats the tracked 200 and goes. Channel 2 differs from the tracked 10, so its 90
    // has to stay.
    EXPECT_EQ(levels(cue_table[2]), (std::map<uint32_t, uint8_t>{{2, 90}}));
    EXPECT_EQ(last_message(), "Cue unblocked");
    EXPECT_EQ(block_cue(s, 0), 0) << "nothing tracks into the first step";
    EXPECT_EQ(block_cue(nullptr, 1), 0);
}

// "Zero old HTP" stops every channel without the LTP bit, whatever else its kind says.
TEST_F(CueTracking, ZeroOldHtpStopsEveryChannelWithoutTheLtpBit) {
    at(2).patch_flags |= patch_kind_mask;    // HTP and LTP: tracks
    at(3).patch_flags &= ~patch_kind_mask;   // neither: HTP
    cue(1, {{1, 200}, {2, 10}, {3, 20}});
    cue(2, {{11, 50}});
    CueStack* s = stack({1, 2}, {0, 0x1000});
    Cue* state = build_tracked_cue_state(s, 1, 0);
    ASSERT_NE(state, nullptr);
    // Channels 1 and 3 are stopped and channel 2 tracks. Channel 11 is an intensity too, but it
    // belongs to the step itself and is not an old value.
    EXPECT_EQ(levels(state), (std::map<uint32_t, uint8_t>{{2, 10}, {11, 50}}));
    free_cue(state);
    free_stacks_for_test();
}

TEST_F(CueTracking, UnblockingKeepsRepeatsTheStepsOptionsProtect) {
    struct Case {
        const char* name;
        uint32_t flags;
        std::map<uint32_t, uint8_t> kept;
    };
    // Step 2 repeats channels 1 and 2 of step 1 and adds channel 3. With 0x1000 the intensity
    // would no longer track in, so its repeat has to be kept. With 0x400 the pan is kept and the
    // repeated intensity still goes.
    const Case cases[] = {
        {"no options", 0, {{3, 40}}},
        {"Zero old HTP keeps the intensity", 0x1000, {{1, 200}, {3, 40}}},
        {"Release old chans keeps the pan", 0x400, {{2, 10}, {3, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cue(1, {{1, 200}, {2, 10}});
        cue(2, {{1, 200}, {2, 10}, {3, 40}});
        CueStack* s = stack({1, 2}, {0, c.flags});
        ASSERT_EQ(unblock_cue(s, 1), 1);
        EXPECT_EQ(levels(cue_table[2]), c.kept);
        free_stacks_for_test();
    }
}

TEST_F(CueTracking, UnblockingDropsAnFxTheStepOnlyRepeats) {
    FxWave* wave = new_fx_wave(1, 1, 1, 2);
    auto with_fx = [&](Cue* c) {
        FxInstance* f = new_fx_instance(1, 0, 0, 0);
        // Both cues get the same wave and the same channel values, which is what makes the FX in
        // step 2 a mere repeat.
        f->wave = wave;
        f->channels[0] = {2, 1000, 0, 256, 0, 0x8002};
        c->fx_list = f;
        c->fx_count = 1;
    };
    for (uint32_t flags : {0u, 0x200u}) {
        SCOPED_TRACE(flags);
        with_fx(cue(1, {{1, 200}}));
        with_fx(cue(2, {{3, 40}}));
        CueStack* s = stack({1, 2}, {0, flags});
        ASSERT_EQ(unblock_cue(s, 1), 1);
        // Flag 0x200 on the step protects the repeated FX. The count and the list pointer are
        // checked together because they have to agree.
        EXPECT_EQ(cue_table[2]->fx_count, flags ? 1 : 0);
        EXPECT_EQ(cue_table[2]->fx_list != nullptr, flags != 0);
        free_stacks_for_test();
    }
    free_fx_wave(wave);
}

// An earlier step's FX tracks on only where neither its cue nor the stack blocks FX from other
// playbacks, unless the FX channel's value also comes from that step.
TEST_F(CueTracking, AnEarlierFxTracksOnlyWhereNothingBlocksIt) {
    FxWave* wave = new_fx_wave(1, 1, 1, 2);
    struct Case {
        uint32_t cue_options, stack_option;
        bool value_in_step;
        uint16_t fx;
    } cases[] = {
        {0, 0, false, 1}, {1, 0, false, 0}, {0, 0x100, false, 0}, {1, 0x100, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cue_options << " " << c.stack_option << " " << c.value_in_step);
        // The FX runs on channel 12, so adding {12, 90} to the same cue is the case where value
        // and FX come from one step. That row expects the FX to track although both blocking
        // options are set.
        Cue* first = c.value_in_step ? cue(1, {{1, 200}, {12, 90}}) : cue(1, {{1, 200}});
        FxInstance* f = new_fx_instance(1, 0, 0, 0);
        f->wave = wave;
        f->channels[0] = {12, 1000, 0, 256, 0, 0x8002};
        first->fx_list = f;
        first->fx_count = 1;
        first->cue_options = c.cue_options;
        cue(2, {{3, 40}});
        CueStack* s = stack({1, 2});
        s->option_word_7 = c.stack_option;
        Cue* state = build_tracked_cue_state(s, 1, 0);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->fx_count, c.fx);
        free_cue(state);
        free_stacks_for_test();
    }
    free_fx_wave(wave);
}

// Recording cue only into step 1 leaves step 2 playing what it played before.
TEST_F(CueTracking, ACueOnlyRecordLeavesTheNextStepsTrackedValues) {
    for (bool cue_only : {true, false}) {
        SCOPED_TRACE(cue_only ? "cue only" : "tracking through");
        cue(1, {{1, 200}, {2, 10}});
        cue(2, {{3, 40}});
        cue(3, {{12, 77}});
        CueStack* s = stack({1, 2, 3});
        // Channel 2 is the one step 1 already sets to 10, so the record changes a value that the
        // later steps were tracking.
        set_channel_programmer_value(2, 222, nullptr);
        record_mode = 1;   // merge into the step's cue
        record_cue_only = cue_only;
        ASSERT_EQ(record_into_step(s, 0), 1);
        EXPECT_EQ(levels(cue_table[1])[2], 222);
        // For cue only, step 2 has to receive the old 10 as a value of its own. Step 3 then tracks
        // that 10 and needs no change itself.
        EXPECT_EQ(tracked(s, 1)[2], cue_only ? 10 : 222);
        EXPECT_EQ(tracked(s, 2)[2], cue_only ? 10 : 222);
        EXPECT_EQ(tracked(s, 1)[3], 40) << "the step's own values stay";
        EXPECT_EQ(levels(cue_table[2]).count(1), 0u) << "only the programmer's channels are protected";
        // A value left in the programmer would be recorded again in the next round.
        remove_channel_from_programmer(2, 0);
        free_stacks_for_test();
    }
}

// A list of steps typed before a merge records into exactly those steps; a list naming a step the
// stack lacks, or holding another character, records nothing and says why.
TEST_F(CueTracking, ATypedStepListMergesIntoTheListedStepsOnly) {
    struct Case {
        const char* typed;
        int result;
        std::vector<bool> merged;   // per step: the programmer's level reached its cue
        const char* message;        // nullptr: no error
    } cases[] = {
        {"1+3", 1, {true, false, true}, nullptr},
        {"2>", 1, {false, true, true}, nullptr},
        {"1>3-2", 1, {true, false, true}, nullptr},
        {"2", 1, {false, true, false}, nullptr},
        {"1+9", 0, {false, false, false}, "Cue id not found"},
        {"1+x", 0, {false, false, false}, "Invalid char x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        cue(1, {{1, 200}});
        cue(2, {{11, 40}});
        cue(3, {{21, 77}});
        CueStack* s = stack({1, 2, 3});
        // None of the three cues has channel 2, so its presence afterwards proves that the merge
        // reached the cue.
        set_channel_programmer_value(2, 222, nullptr);
        record_mode = 1;
        // An empty message goes in first, so last_message cannot return an error left by an
        // earlier case.
        post_command_line_message("", false);
        set_command_line_text(c.typed);
        EXPECT_EQ(record_into_stack_steps(s), c.result);
        for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(levels(cue_table[i + 1]).count(2) == 1, c.merged[i]) << "step " << i + 1;
        if (c.message) {
            EXPECT_EQ(last_message(), c.message);
        }
        if (!c.result) {
            // In "1+9" the 1 is valid and may be marked before the 9 fails, so the marks have to
            // be cleared on the way out.
            for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(s->steps[i].runtime_flags & step_listed, 0u) << "no mark outlives a failed list";
        }
        remove_channel_from_programmer(2, 0);
        set_command_line_text("");
        free_stacks_for_test();
    }
}

TEST_F(CueTracking, CueOnlyNeedsTrackingMode) {
    cue(1, {{1, 200}});
    cue(2, {{3, 40}});
    CueStack* s = stack({1, 2});
    // The fixture switches tracking on, so it has to be turned off for the refusal. The next cue
    // must come through untouched.
    programmer_options.programmer_tracking = 0;
    EXPECT_EQ(make_step_cue_only(s, 1), 0);
    EXPECT_EQ(last_message(), "Must be in tracking mode for Cue Only");
    EXPECT_EQ(levels(cue_table[2]), (std::map<uint32_t, uint8_t>{{3, 40}}));
}

TEST_F(CueTracking, AnEmptyHeadBetweenLikeHeadsIsFoundAndRepaired) {
    // The middle head, 11 to 13, is all zero while its neighbours have values, which is the
    // pattern the check reports.
    Cue* c = cue(1, {{1, 200}, {2, 10}, {3, 20}, {11, 0}, {12, 0}, {13, 0}, {21, 100}, {22, 30}, {23, 40}});
    EXPECT_EQ(check_cue_channels(c, false), 0);
    EXPECT_EQ(levels(c)[12], 0) << "checking changes nothing";
    EXPECT_EQ(check_all_cues(), 0);
    EXPECT_EQ(last_message(), "Errors found in 1/1 cues");
    // Returns 0 even though the cue gets fixed; the message is what tells how many were repaired,
    // and the next check returns 1.
    EXPECT_EQ(fix_all_cues(), 0);
    EXPECT_EQ(last_message(), "Fixed 1/1 cues");
    // The gap is filled from the head before it: 200, 10 and 20 come from channels 1 to 3, not the
    // 100, 30 and 40 of the head after.
    EXPECT_EQ(levels(cue_table[1]), (std::map<uint32_t, uint8_t>{
                                        {1, 200}, {2, 10}, {3, 20}, {11, 200}, {12, 10}, {13, 20}, {21, 100}, {22, 30}, {23, 40}}));
    EXPECT_EQ(check_all_cues(), 1);
    EXPECT_EQ(last_message(), "All Cues ok");
    // A cue without entries has nothing to find fault with and passes, while a null cue counts as
    // a failure.
    Cue* empty = cue(2, {});
    EXPECT_EQ(check_cue_channels(empty, false), 1);
    EXPECT_EQ(check_cue_channels(nullptr, false), 0);
}

}  // namespace
