/*
 * Exercises the editing of cue stacks: inserting, deleting, moving and ordering steps, copying
 * cues and stacks, reading typed step ids and lists, and assigning stacks to playbacks. The
 * fixture supplies empty cues 1 to 9 and an empty stack 1, and steps_with_ids fills that stack
 * through insert_cue_step, so the edits start from steps the real insert has linked. After an edit
 * the tests compare ids, cue numbers and the ring of step links. Refused edits are checked as
 * closely as successful ones, because they have to leave the stack as it was. Defaults, page
 * table, command text and hooks are global state that the tests set before the call.
 */
#include "core/programmer/playback_tables.h"
#include "core/input/command_keys.h"
#include "core/show/tests/show_fixture.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/free_numbers.h"
#include "core/show/show_hooks.h"

namespace {

// Holds stack 1 for the tests, together with the readers that turn its steps into plain vectors
// for comparison. Steps refer to cues by number, so the cues have to be in cue_table before a step
// using them can be moved or copied.
class StackEdit : public ShowTest {
protected:
    // Also stored in cue_stack_table[1], and freed through that slot in TearDown, so a test must
    // not free it.
    CueStack* stack = nullptr;
    void SetUp() override {
        ShowTest::SetUp();
        // Inserting a step applies these defaults, so values left by an earlier test would change
        // the flags and option words checked here.
        stack_defaults = StackDefaults{};
        clear_page_table();
        for (uint16_t c = 1; c <= 9; ++c) cue_table[c] = new_cue(c, 0, 0);
        stack = new_cue_stack(1);
        cue_stack_table[1] = stack;
    }
    void TearDown() override {
        // Taken by reference so that the slot itself becomes null. The steps and the override list
        // go first, because they are reached through the stack.
        for (auto& s : cue_stack_table) {
            if (s) {
                free_cue_steps(s->steps, s->step_count);
                free_override_list(s->override_list);
            }
            free_cue_stack(s);
            s = nullptr;
        }
        clear_page_table();
        ShowTest::TearDown();
    }
    // Appends steps with the given ids, each playing cue 1.
    void steps_with_ids(std::initializer_list<float> ids) {
        // Appending at step_count keeps the given order. A failed assertion here leaves only this
        // helper, so the calling test goes on with fewer steps.
        for (float id : ids) ASSERT_EQ(insert_cue_step(stack, 1, stack->step_count, id, false), 1);
    }
    std::vector<float> ids() const {
        std::vector<float> out;
        // Rounds to two decimals so that a computed id such as 1.1 compares equal to its literal.
        // Ids less than a hundredth apart can look the same.
        for (uint32_t i = 0; i < stack->step_count; ++i) out.push_back(std::round(stack->steps[i].cue_id * 100) / 100);
        return out;
    }
    std::vector<uint16_t> cues() const {
        std::vector<uint16_t> out;
        for (uint32_t i = 0; i < stack->step_count; ++i) out.push_back(stack->steps[i].cue_number);
        return out;
    }
    // next_step leads to the following step and second_step to the one before, both wrapping
    // round. With three steps, step 0 has next 1 and second 2, and step 2 has next 0. Adding n
    // before subtracting 1 keeps the unsigned sum from wrapping below zero. A single step points
    // at itself, and an empty stack passes with nothing checked.
    void expect_ring() const {
        const uint32_t n = stack->step_count;
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(stack->steps[i].next_step, (i + 1) % n) << i;
            EXPECT_EQ(stack->steps[i].second_step, (i + n - 1) % n) << i;
            EXPECT_EQ(stack->steps[i].index, static_cast<int32_t>(i));
        }
    }
};

TEST_F(StackEdit, ChosenIdsFitBetweenTheNeighbours) {
    steps_with_ids({1, 2, 3.5f});
    // An id of 0 asks the insert to choose one. At the end it takes the next whole number, so 3.5
    // is followed by 4.
    ASSERT_EQ(insert_cue_step(stack, 2, 3, 0, false), 1);
    EXPECT_EQ(ids().back(), 4.0f);
    ASSERT_EQ(insert_cue_step(stack, 2, 1, 0, false), 1);  // between 1 and 2
    EXPECT_EQ(ids()[1], 1.1f);
    expect_ring();
    // The chosen id needs a finer step when tenths do not fit. Between 1 and 1.05 the value 1.1
    // would be too large, so 1.01 is expected; before 0.5 it is 0.1, and before 0.05 it is 0.01.
    struct Case {
        std::initializer_list<float> existing;
        uint32_t position;
        float expected;
    } cases[] = {{{1, 1.05f}, 1, 1.01f}, {{0.5f}, 0, 0.1f}, {{0.05f}, 0, 0.01f}};
    for (const Case& c : cases) {
        free_cue_steps(stack->steps, stack->step_count);
        // Pointer and count are cleared together, because the next insert appends at step_count
        // and would otherwise work on freed steps.
        stack->steps = nullptr;
        stack->step_count = 0;
        steps_with_ids(c.existing);
        ASSERT_EQ(insert_cue_step(stack, 3, c.position, 0, false), 1);
        EXPECT_FLOAT_EQ(ids()[c.position], c.expected);
        EXPECT_EQ(stack->steps[c.position].cue_number, 3);
        EXPECT_EQ(last_typed_step.index, c.position);
        expect_ring();
    }
}

TEST_F(StackEdit, DeletingTheLastOfThreeClosesTheRing) {
    steps_with_ids({1, 2, 3});
    // Two steps stay behind, so the new last step has to lead to 0 and the first step's
    // second_step has to name index 1 instead of the removed 2.
    ASSERT_EQ(delete_stack_step(stack, 2), 1);
    EXPECT_EQ(stack->step_count, 2);
    EXPECT_EQ(stack->steps[1].next_step, 0);
    EXPECT_EQ(stack->steps[0].second_step, 1);
    ASSERT_EQ(delete_stack_step(stack, 0), 1);
    EXPECT_EQ(ids(), std::vector<float>({2}));
    // One step is left, at index 0, so index 1 is past the end and is refused.
    EXPECT_EQ(delete_stack_step(stack, 1), 0);
}

TEST_F(StackEdit, SingleAndMultiCueDefaultsMerge) {
    // The stack switches from the single to the multi set when a second step arrives, and back
    // when one step remains. The first value feeds option_word_1, the third option_word_6 and the
    // fourth the step flags.
    stack_defaults.single = {0x0F, 0x10, 5, 0x2000};
    stack_defaults.multi = {0x3C, 0x10, 7, 0x100};
    stack->option_word_1 = 0x03;  // agrees with single on the low bits
    steps_with_ids({1});
    EXPECT_EQ(stack->steps[0].step_flags, 0x2000u);
    steps_with_ids({2});
    // The mask 0x33 is 0x0F ^ 0x3C, the bits in which the two defaults differ. Only those are
    // replaced, so 0x03 becomes 0x00 | 0x30 = 0x30.
    EXPECT_EQ(stack->option_word_1, (0x03u & ~0x33u) | (0x3Cu & 0x33u));
    EXPECT_EQ(stack->option_word_6, 7);
    EXPECT_EQ(stack->steps[0].step_flags, 0x100u);
    EXPECT_EQ(stack->steps[1].step_flags, 0x100u);
    delete_stack_step(stack, 1);
    // Going back is not the same masked merge, which would give 0x03 here. The expected word is
    // the whole single value, 0x0F.
    EXPECT_EQ(stack->option_word_1, 0x0Fu);
    EXPECT_EQ(stack->option_word_6, 5);
    EXPECT_EQ(stack->steps[0].step_flags, 0x2000u);
}

TEST_F(StackEdit, DerivedSettingsAndTimecodeTriggers) {
    stack_defaults.derive_from_previous = true;
    steps_with_ids({1, 2});
    // Changed after the insert, so the third step can only get these values by taking them from
    // its predecessor. The trigger time is moved on by 100, from 1000 to 1100, so that the two
    // steps do not fire together.
    stack->steps[1].step_flags = step_timecode;
    stack->steps[1].wait = 40;
    stack->steps[1].trigger_time = 1000;
    ASSERT_EQ(insert_cue_step(stack, 1, 2, 0, false), 1);
    EXPECT_EQ(stack->steps[2].step_flags, step_timecode);
    EXPECT_EQ(stack->steps[2].wait, 40);
    EXPECT_EQ(stack->steps[2].trigger_time, 1100);
}

TEST_F(StackEdit, MoveAndResortKeepTheStepsContents) {
    steps_with_ids({1, 2, 3});
    stack->steps[0].comment_text = dup_show_text("first");
    stack->steps[0].wait = 33;
    // The target position counts the steps before the move, so 3 means behind the last one. Once
    // the old place closes up, the moved step sits at index 2.
    ASSERT_EQ(move_stack_step(stack, 0, 3, 5, true), 1);
    EXPECT_EQ(ids(), std::vector<float>({2, 3, 5}));
    EXPECT_STREQ(stack->steps[2].comment_text, "first");
    EXPECT_EQ(stack->steps[2].wait, 33);
    expect_ring();
    // Writing the id directly leaves the order 2, 3, 2.5. resort_stack_step then has to bring the
    // step to index 1 with its text.
    stack->steps[2].cue_id = 2.5f;
    ASSERT_EQ(resort_stack_step(stack, 2), 1);
    EXPECT_EQ(ids(), std::vector<float>({2, 2.5f, 3}));
    EXPECT_STREQ(stack->steps[1].comment_text, "first");
}

TEST_F(StackEdit, AMoveRefusedForAMissingCueKeepsTheStep) {
    steps_with_ids({1, 2, 3});
    stack->steps[0].cue_number = 7;
    stack->steps[0].comment_text = dup_show_text("first");
    free_cue(cue_table[7]);
    cue_table[7] = nullptr;
    // The same arguments succeed in the test above, so the missing cue 7 is what causes the
    // refusal. The step must not have been taken out before that is noticed.
    EXPECT_EQ(move_stack_step(stack, 0, 3, 5, true), 0);
    EXPECT_EQ(ids(), std::vector<float>({1, 2, 3}));
    EXPECT_EQ(cues(), std::vector<uint16_t>({7, 1, 1}));
    EXPECT_STREQ(stack->steps[0].comment_text, "first");
    expect_ring();
}

TEST_F(StackEdit, AMoveTheHeapCannotMakeKeepsTheSteps) {
    // With two steps, a move that removes one first passes through a single-step stack, where
    // these defaults would be applied. Distinct values make a trace of that visible in the step
    // flags and option_word_1.
    stack_defaults.single = {0x0F, 0x10, 5, 0x2000};
    stack_defaults.multi = {0x3C, 0x10, 7, 0x100};
    steps_with_ids({1, 2});
    stack->steps[0].cue_number = 3;
    stack->steps[0].comment_text = dup_show_text("first");
    stack->steps[0].wait = 33;
    stack->option_word_1 = 0x77;   // the operator's own options, not the defaults
    const std::vector<uint16_t> flags = {uint16_t(stack->steps[0].step_flags), uint16_t(stack->steps[1].step_flags)};
    fail_next_show_allocations(1);
    EXPECT_EQ(move_stack_step(stack, 0, 2, 0, false), 0);
    EXPECT_EQ(last_message(), "Out of space for stack step data");
    EXPECT_EQ(ids(), std::vector<float>({1, 2}));
    EXPECT_EQ(cues(), std::vector<uint16_t>({3, 1}));
    EXPECT_STREQ(stack->steps[0].comment_text, "first");
    EXPECT_EQ(stack->steps[0].wait, 33);
    EXPECT_EQ(std::vector<uint16_t>({uint16_t(stack->steps[0].step_flags), uint16_t(stack->steps[1].step_flags)}), flags);
    EXPECT_EQ(stack->option_word_1, 0x77u);
    expect_ring();
    // With room the same move goes through and the text goes along.
    ASSERT_EQ(move_stack_step(stack, 0, 2, 0, false), 1);
    EXPECT_EQ(cues(), std::vector<uint16_t>({1, 3}));
    EXPECT_STREQ(stack->steps[1].comment_text, "first");
    // The text has one owner after the move. If both steps still held the pointer, freeing the
    // steps would free it twice.
    EXPECT_EQ(stack->steps[0].comment_text, nullptr);
}

TEST_F(StackEdit, StartTimesAndSummaryFlags) {
    steps_with_ids({1, 2, 3, 4});
    // The steps all play cue 1, so this length counts for each. Step 1 starts at its wait of 10,
    // step 2 follows the whole of step 1 at 10 + 100 = 110, and step 3 waits for go and so starts
    // again from 0.
    cue_table[1]->longest_total = 100;
    stack->steps[0].step_flags = stack->steps[1].step_flags = 0;   // run on by their waits
    stack->steps[1].wait = 10;
    stack->steps[2].step_flags = step_follows_previous;
    stack->steps[3].step_flags = step_wait_for_go | step_timecode;
    recalc_stack_step_times(stack);
    EXPECT_EQ(stack->steps[1].start_tick, 10);
    EXPECT_EQ(stack->steps[2].start_tick, 110);
    EXPECT_EQ(stack->steps[3].start_tick, 0);
    recalc_stack_flags(stack);
    EXPECT_EQ(stack->stack_flags & 0xE0u, 0x80u);
}

TEST_F(StackEdit, TimecodeStepsEndInTriggerOrder) {
    steps_with_ids({1, 2, 3, 4});
    const int32_t times[] = {500, 100, 0, 300};
    for (uint32_t i = 0; i < 4; ++i) {
        stack->steps[i].cue_number = static_cast<uint16_t>(i + 1);
        // The comma keeps both assignments under the if. A time of 0 marks the plain step, which
        // gets neither a flag nor a trigger time.
        if (times[i]) stack->steps[i].step_flags = step_timecode, stack->steps[i].trigger_time = times[i];
    }
    ASSERT_EQ(order_timecode_steps(stack), 1);
    std::vector<int32_t> order;
    for (uint32_t i = 0; i < 4; ++i)
        if (stack->steps[i].step_flags & step_timecode) order.push_back(stack->steps[i].trigger_time);
    EXPECT_EQ(order, std::vector<int32_t>({100, 300, 500}));
    expect_ring();
}

// Each timecode step, from the last, goes back over the later-triggering steps just before it, or
// forward past the earlier ones after the first earlier step; plain steps keep their places
// among the moves, and steps at the same time stay as they are.
TEST_F(StackEdit, TimecodeStepsMoveBackOverLaterOnesOrForwardPastEarlierOnes) {
    // In {300, 0, 100} the last step lands in front of the 300 one and the plain step stays behind
    // that, giving cues 3, 1, 2. In {200, 200, 100} the two equal steps keep their order behind
    // the 100.
    struct Case { std::vector<int32_t> times; std::vector<uint16_t> cues; };
    const Case cases[] = {
        {{300, 100, 0, 200}, {2, 3, 4, 1}},
        {{300, 0, 100}, {3, 1, 2}},
        {{200, 200, 100}, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        while (stack->step_count) delete_stack_step(stack, 0);
        for (size_t i = 0; i < c.times.size(); ++i) ASSERT_EQ(insert_cue_step(stack, 1, stack->step_count, float(i + 1), false), 1);
        for (uint32_t i = 0; i < stack->step_count; ++i) {
            // Cue numbers serve as labels for the original places, so cues() shows directly where
            // each step went.
            stack->steps[i].cue_number = static_cast<uint16_t>(i + 1);
            stack->steps[i].step_flags = c.times[i] ? step_timecode : 0;
            stack->steps[i].trigger_time = c.times[i];
        }
        ASSERT_EQ(order_timecode_steps(stack), 1);
        EXPECT_EQ(cues(), c.cues) << c.times[0] << "," << c.times[1] << "," << c.times[2];
    }
}

TEST_F(StackEdit, UnlinkedCopySharesOnlyWhatOtherStacksUse) {
    // Cue 2 is used twice to show that one copy serves both steps, and cue 3 is also put into
    // stack 2 so that it counts as used elsewhere.
    for (uint16_t c : {2, 2, 3}) insert_cue_step(stack, c, stack->step_count, 0, false);
    CueStack* other = new_cue_stack(2);
    cue_stack_table[2] = other;
    insert_cue_step(other, 3, 0, 0, false);
    const auto cue_count = [] { return std::count_if(std::begin(cue_table), std::end(cue_table), [](const Cue* c) { return c != nullptr; }); };
    const auto cues_before = cue_count();
    ASSERT_EQ(copy_cue_stack(1, 5, true, 0), 1);
    const CueStack* copy = cue_stack_table[5];
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->number, 5);
    EXPECT_NE(copy->steps[0].cue_number, 2);
    EXPECT_EQ(copy->steps[1].cue_number, copy->steps[0].cue_number);  // one copy for both uses
    EXPECT_EQ(copy->steps[2].cue_number, 3);                   // another stack uses it: shared
    EXPECT_EQ(cue_count(), cues_before + 1);                   // one cue copied
    EXPECT_EQ(copy_cue_stack(1, 5, true, 0), 0);  // destination taken
}

// The cue an unlinked copy makes is a new cue of the show: the next scan of changed cues passes
// it to the peer consoles like a recorded one.
TEST_F(StackEdit, AnUnlinkedCopyIsAnnouncedLikeARecordedCue) {
    insert_cue_step(stack, 2, stack->step_count, 0, false);
    // Static because the lambda in the hook captures nothing. It outlives a single run of the
    // test, hence the clear.
    static std::vector<uint16_t> announced;
    announced.clear();
    playback_hooks().cue_changed = [](uint16_t cue) { announced.push_back(cue); };
    ASSERT_EQ(copy_cue_stack(1, 5, true, 0), 1);
    const uint16_t copied = cue_stack_table[5]->steps[0].cue_number;
    ASSERT_NE(copied, 2);
    // The hook is reached through this scan, so the copied cue has to carry its changed mark by
    // now.
    push_changed_stacks_to_engine();
    EXPECT_NE(std::find(announced.begin(), announced.end(), copied), announced.end());
    reset_playback_hooks();
}

TEST_F(StackEdit, AnUnlinkedCopyThatRunsOutOfCueNumbersLeavesNoCopiedCues) {
    for (uint16_t c : {2, 3}) insert_cue_step(stack, c, stack->step_count, 0, false);
    // One free cue number: the first cue is copied, the second finds none.
    for (uint16_t c = 10; c < max_cue_number; ++c) cue_table[c] = new_cue(c, 0, 0);
    ASSERT_EQ(copy_cue_stack(1, 5, true, 0), 0);
    EXPECT_EQ(last_message(), "Copy non linked failed");
    EXPECT_EQ(cue_stack_table[5], nullptr);
    // Cue 2 was copied into this last free number before cue 3 found none, so the failure has to
    // undo a cue that already existed.
    EXPECT_EQ(cue_table[max_cue_number], nullptr);   // the copy made on the way is gone again
    EXPECT_EQ(cues(), std::vector<uint16_t>({2, 3}));
    for (uint16_t c = 10; c <= max_cue_number; ++c) free_cue(cue_table[c]), cue_table[c] = nullptr;
}

TEST_F(StackEdit, UnlinkedStepsAndCopies) {
    steps_with_ids({1, 2});
    // Both steps play cue 1, which makes it linked. Once step 0 has a cue of its own, step 1 is
    // the only user left, and the second call has nothing to separate.
    EXPECT_EQ(make_step_unlinked(stack, 0), 1);
    EXPECT_NE(stack->steps[0].cue_number, 1);
    EXPECT_EQ(make_step_unlinked(stack, 1), 0);
    EXPECT_EQ(last_message(), "Cue is not linked");
    command_state.copy_unlinked = true;
    ASSERT_EQ(copy_step_within_stack(stack, 1, 2), 1);
    EXPECT_EQ(stack->step_count, 3);
    EXPECT_NE(stack->steps[2].cue_number, stack->steps[1].cue_number);
}

// An unlinked copy is the whole cue: channel times, options and icon, and its FX through the FX
// lists; a copy "with state" is the cue the programmer's tracking builds, under the new number.
TEST_F(StackEdit, UnlinkedCopiesCarryTheWholeCue) {
    free_cue(cue_table[2]);
    Cue* source = cue_table[2] = new_cue(2, 2, 2);
    ASSERT_NE(source, nullptr);
    source->entries[0].channel = 1, source->entries[1].channel = 2;
    source->channel_times[1].fade = 66;
    source->cue_options = 1;
    source->icon_id = 0x2A000004;
    FxInstance fx{};
    source->fx_list = &fx;
    source->fx_count = 1;
    static Cue* fx_copied_into = nullptr;
    fx_copied_into = nullptr;
    // Stands in for the FX copy and notes which cue was to receive the FX. The comma expression
    // stores dest and then returns 1 for success.
    show_hooks().copy_cue_fx = [](Cue*, Cue* dest, bool) { return fx_copied_into = dest, 1; };

    ASSERT_EQ(copy_cue(2, 30, 0), 1);
    const Cue* copy = cue_table[30];
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->channel_times, nullptr);
    EXPECT_EQ(copy->channel_time_count, 2u);
    EXPECT_EQ(copy->channel_times[1].fade, 66);
    EXPECT_EQ(copy->cue_options, 1u);
    EXPECT_EQ(copy->icon_id, 0x2A000004u);
    EXPECT_EQ(fx_copied_into, copy);
    // The FX instance is a local variable, so it has to be detached before the teardown frees the
    // cue that points to it.
    source->fx_list = nullptr, source->fx_count = 0;

    static Cue* built = nullptr;
    // Built as cue 2 on purpose: storing has to renumber it to 40 and put this very object into
    // the table, not a copy.
    built = new_cue(2, 1, 0);
    show_hooks().build_tracked_cue = [](const CueStack*, uint32_t) { return built; };
    steps_with_ids({1});
    EXPECT_EQ(store_tracked_cue_state(stack, 0, 40), 1);
    EXPECT_EQ(cue_table[40], built);
    EXPECT_EQ(built->number, 40);
    reset_show_hooks();
    EXPECT_EQ(store_tracked_cue_state(stack, 0, 41), 0);  // nothing tracks without the programmer
}

TEST_F(StackEdit, TypedStepIds) {
    steps_with_ids({1, 2.5f, 4});
    uint32_t index = 0;
    float id = 0;
    type("2.5019");  // read to three decimals (2.501), then two
    EXPECT_EQ(parse_step_number_text(1, &index, &id), 1);
    EXPECT_EQ(index, 1u);
    EXPECT_FLOAT_EQ(id, 2.5f);
    type("3");
    EXPECT_EQ(parse_step_number_text(1, &index, &id), 0);
    // For an id that is not found, index is still set to the place where the step would go: 3
    // belongs before 4, at index 2, and 9 goes behind the last step, at index 3.
    EXPECT_EQ(index, 2u);
    type("9");
    EXPECT_EQ(parse_step_number_text(1, &index, &id), 0);
    EXPECT_EQ(index, 3u);
    stack->current_step = 2;
    // A typed 0 stands for the current step, here index 2 with id 4.
    type("0");
    EXPECT_EQ(parse_step_number_text(1, &index, &id), 1);
    EXPECT_FLOAT_EQ(id, 4);
    type("1x");
    EXPECT_EQ(parse_step_number_text(1, &index, &id), 0);
    EXPECT_EQ(id, 0);
}

TEST_F(StackEdit, StoreAtATypedId) {
    steps_with_ids({1, 2});
    type("1.5");
    ASSERT_EQ(store_cue_in_stack(1, 4, false), 1);
    EXPECT_EQ(cues(), std::vector<uint16_t>({1, 4, 1}));
    type("2");
    // The typed 2 names an existing step, so storing is refused until the last argument allows it.
    // Then the step's cue is replaced and the count stays at three.
    EXPECT_EQ(store_cue_in_stack(1, 5, false), 0);
    EXPECT_EQ(last_message(), "Cue id already exists");
    EXPECT_EQ(store_cue_in_stack(1, 5, true), 1);
    EXPECT_EQ(cues(), std::vector<uint16_t>({1, 4, 5}));
    type("");
    // Saved and put back around the one call that needs the altered attribute word.
    const StackDefaults kept = stack_defaults;
    stack_defaults.single.attribute_word = 0x300;   // release attributes "Int+Pos"
    ASSERT_EQ(store_cue_in_stack(7, 3, false), 1);  // creates the stack
    stack_defaults = kept;
    ASSERT_NE(cue_stack_table[7], nullptr);
    EXPECT_EQ(cue_stack_table[7]->step_count, 1);
    EXPECT_EQ(cue_stack_table[7]->option_word_9, 0x300u) << "a new stack takes the defaults' attribute word";
}

TEST_F(StackEdit, TypedStepLists) {
    steps_with_ids({1, 2, 3, 4, 5, 6});
    auto listed = [&] {
        std::vector<float> out;
        for (uint32_t i = 0; i < stack->step_count; ++i)
            if (stack->steps[i].runtime_flags & step_listed) out.push_back(stack->steps[i].cue_id);
        return out;
    };
    // The lists combine single ids, ranges and removals. "1+3>5" is 1 plus 3 to 5, "5>" runs to
    // the end, and "1>6-4" takes 4 out of the range, while ">3" gives 2 and 3 without step 1.
    // Marks from the previous text must be gone, since the comparison is exact.
    struct Case {
        const char* text;
        std::vector<float> steps;
    } cases[] = {{"1+3>5", {1, 3, 4, 5}}, {"5>", {5, 6}}, {">3", {2, 3}}, {"1>6-4", {1, 2, 3, 5, 6}}};
    for (const Case& c : cases) {
        type(c.text);
        EXPECT_EQ(select_steps_from_text(stack->number), 1) << c.text;
        EXPECT_EQ(listed(), c.steps) << c.text;
    }
    type("7");
    EXPECT_EQ(select_steps_from_text(stack->number), 0);
    type("1a");
    // The valid 1 before the bad character is enough for a result of 1; the message is what
    // reports the rest.
    EXPECT_EQ(select_steps_from_text(stack->number), 1);
    EXPECT_EQ(last_message(), "Invalid char a");
    type("1+2");
    EXPECT_EQ(select_steps_from_text(9), 0);   // no stack 9
}

TEST_F(StackEdit, AssigningAStackInUseAssignsACopy) {
    current_pages[page_group_of_playback(3)] = 1;
    ASSERT_EQ(assign_stack_to_playback(1, 3, 1), 1);
    EXPECT_EQ(page_stack_number(1, 3), 1);
    EXPECT_STREQ(status_text_buffer, "Assigned Cue Stack to Playback");
    ASSERT_EQ(assign_stack_to_playback(2, 3, 1), 1);
    // Page 1 already holds stack 1, so page 2 must get a different number that leads to an
    // existing stack.
    EXPECT_NE(page_stack_number(2, 3), 1);
    EXPECT_NE(cue_stack_table[page_stack_number(2, 3)], nullptr);
    EXPECT_STREQ(status_text_buffer, "Created copy of Cue Stack as already used on a Playback");
    EXPECT_EQ(assign_stack_to_playback(1, 202, 1), 0);
}

TEST_F(StackEdit, RecordingACueOntoAnEmptyPlaybackMakesAStack) {
    ASSERT_EQ(record_cue_to_playback(1, 0, 2, false), 1);
    const uint16_t n = page_stack_number(1, 0);
    ASSERT_NE(n, 0);
    ASSERT_NE(cue_stack_table[n], nullptr);
    EXPECT_EQ(cue_stack_table[n]->steps[0].cue_number, 2);
    // The playback has a stack by now, so the second record appends a step to it instead of making
    // another.
    ASSERT_EQ(record_cue_to_playback(1, 0, 3, false), 1);
    EXPECT_EQ(cue_stack_table[n]->step_count, 2);
}

TEST_F(StackEdit, TriggersAndHoldBits) {
    steps_with_ids({1, 2});
    stack->steps[1].step_flags = step_no_derive_source;
    // A time of 0 means wait for go. The step marked step_no_derive_source is passed over, and a
    // time of 50 then replaces the go trigger with a wait.
    set_step_triggers(stack, true, 0);
    EXPECT_TRUE(stack->steps[0].step_flags & step_wait_for_go);
    EXPECT_FALSE(stack->steps[1].step_flags & step_wait_for_go);
    set_step_triggers(stack, true, 50);
    EXPECT_EQ(stack->steps[0].wait, 50);
    EXPECT_FALSE(stack->steps[0].step_flags & step_wait_for_go);
    set_step_hold_bits(stack, false);
    // Passing false is what sets the hold bits, and the marked step is included this time.
    EXPECT_EQ(stack->steps[1].step_flags & step_hold_bits, step_hold_bits);
    EXPECT_TRUE(stack->stack_flags & stack_changed_flag);
}

TEST_F(StackEdit, KeyMacroStackReferencesAreRenumbered) {
    KeyMacro* m = new_key_macro(2);
    // The value holds the stack number in its upper half and 7 in the lower. Only the 257 step may
    // change, to (9 << 16) | 7, while the 256 step with the same value stays.
    m->steps[0] = {0, 257, 0, (4u << 16) | 7, 0};
    m->steps[1] = {1, 256, 0, (4u << 16) | 7, 0};
    key_macro_table[45] = m;
    // Renumbering starts from a stack, so the macro has to be listed in its options to be reached.
    stack->option_list[0] = 45;
    renumber_stack_in_key_macros(stack, 4, 9);
    EXPECT_EQ(m->steps[0].value, (9u << 16) | 7);
    EXPECT_EQ(m->steps[1].value, (4u << 16) | 7);
    free_key_macro(m);
    key_macro_table[45] = nullptr;
}

TEST_F(StackEdit, CopiedKeyMacroKeepsItsWholeRecordUnderTheNewNumber) {
    KeyMacro* m = new_key_macro(1);
    std::snprintf(m->name, sizeof m->name, "Chase");
    m->timing = 4;
    m->trigger_kind = 7;
    m->trigger_code = 65;
    m->word = 0x1234;
    m->number = 45;
    m->steps[0] = {0, 257, 2, 3, 0};
    key_macro_table[45] = m;
    const uint32_t to = copy_key_macro(45);
    ASSERT_EQ(to, 40u);
    const KeyMacro* copy = key_macro_table[to];
    ASSERT_NE(copy, nullptr);
    // The copy needs a step array of its own, because both macros are freed separately at the end.
    EXPECT_NE(copy->steps, m->steps);
    EXPECT_EQ(copy->number, 40);
    EXPECT_STREQ(copy->name, "Chase");
    EXPECT_EQ(copy->timing, 4u);
    EXPECT_EQ(copy->trigger_code, 65);
    EXPECT_EQ(copy->word, 0x1234u);
    EXPECT_EQ(copy->steps[0].value, 3u);
    for (uint32_t n : {40u, 45u}) free_key_macro(key_macro_table[n]), key_macro_table[n] = nullptr;
}

}  // namespace
