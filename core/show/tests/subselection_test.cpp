/*
 * Checks how a selection of several heads is narrowed to a part of itself and widened again:
 * stepping single heads, odd/even shares, pairs, exclusion toggles, typed positions and elements.
 * The fixture patches five equal heads, and the tests select some by number, call the key
 * functions and read the result back through active(). Narrowed-out heads stay in the selected
 * list and only carry SEL_EXCLUDED, which is why the whole selection can come back. The stepping
 * position, modulus and element choice live in the shared selection_state, so the order of presses
 * within a test matters.
 */
#include "core/show/tests/show_fixture.h"

#include "core/show/subselection.h"
#include "core/input/key_codes.h"

namespace {

class SubSelection : public ShowTest {
protected:
    Personality* spot = nullptr;
    void SetUp() override {
        ShowTest::SetUp();
        spot = make_type("Spot", {0, 4, 5});
        // Each head takes three channels, so head n starts at 1 + (n - 1) * 3: head 2 at 4, head 3
        // at 7, head 5 at 13.
        for (uint32_t n = 1; n <= 5; ++n) patch_personality_at(1 + (n - 1) * 3, n, spot, "Spot");
        rebuild_patch_indexes();
    }
    static void select_numbers(std::initializer_list<uint32_t> numbers) {
        for (uint32_t n : numbers) select_head_by_number(n);
    }
    // Head numbers of the selected heads that are active.
    static std::vector<uint32_t> active() {
        std::vector<uint32_t> heads;
        // Follows the order in which the list is linked, not the head numbers, so the expected
        // lists depend on the order of selection. Only the first channel of a head is looked at,
        // so each head counts once.
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->head_offset == 0 && !(s->selection_flags & SEL_EXCLUDED)) heads.push_back(s->head_number);
        return heads;
    }
    static void press_odd_even(bool shift = false) {
        // Shift is held for this one press and released afterwards, so a later plain press does
        // not see it.
        set_key_down(key_shift, shift ? 1 : 0);
        step_odd_even(false);
        set_key_down(key_shift, 0);
    }
};

TEST_F(SubSelection, SingleKeyStepsThroughTheHeadsAndWraps) {
    select_numbers({1, 2, 3});
    press_single_key();
    EXPECT_EQ(active(), std::vector<uint32_t>({1}));
    EXPECT_EQ(key_lamp_state(lamp_single), 1);
    press_single_key();
    // Two more presses go over head 2 to head 3. The step forward after that wraps to head 1, and
    // the step back wraps to head 3 again.
    press_single_key();
    EXPECT_EQ(active(), std::vector<uint32_t>({3}));
    step_active_head_forward();
    EXPECT_EQ(active(), std::vector<uint32_t>({1}));
    step_active_head_backward();
    EXPECT_EQ(active(), std::vector<uint32_t>({3}));
    EXPECT_EQ(last_message(), "Sub select head 3 (0%)");
    reselect_whole_selection();  // ALL while stepping only ends stepping
    EXPECT_EQ(active(), std::vector<uint32_t>({1, 2, 3}));
    EXPECT_EQ(selection_state.stepping_active, 0);
    EXPECT_EQ(last_message(), "All selected heads");
    press_single_key();  // resumes at the head stepped last
    EXPECT_EQ(active(), std::vector<uint32_t>({3}));
}

TEST_F(SubSelection, OddEvenSharesAfterADeselection) {
    select_numbers({1, 2, 3, 4, 5});
    // Set by hand before the first press, which then gives positions 1, 3 and 5; the second press
    // gives the rest, 2 and 4.
    selection_state.odd_even_resume = 1;
    press_odd_even();
    EXPECT_EQ(active(), std::vector<uint32_t>({1, 3, 5}));
    EXPECT_EQ(key_lamp_state(lamp_odd_even), 1);
    EXPECT_EQ(key_lamp_state(lamp_single), 0);
    press_odd_even();
    EXPECT_EQ(active(), std::vector<uint32_t>({2, 4}));
    EXPECT_EQ(last_message(), "Subselect odd/even");
}

TEST_F(SubSelection, OddEvenWithShiftDealsThreeShares) {
    select_numbers({1, 2, 3});
    selection_state.odd_even_resume = 1;
    press_odd_even(true);
    EXPECT_EQ(selection_state.odd_even_modulus, 3);
    EXPECT_EQ(active(), std::vector<uint32_t>({1}));
    // With three heads and a modulus of 3 each share is one head. Plain presses keep the modulus,
    // so they go on to 2 and 3 and come round to 1.
    const std::vector<std::vector<uint32_t>> presses = {{2}, {3}, {1}};
    for (const auto& expected : presses) {
        press_odd_even();
        EXPECT_EQ(active(), expected);
    }
    // Another press with shift raises the modulus by one more, from 3 to 4.
    press_odd_even(true);
    EXPECT_EQ(selection_state.odd_even_modulus, 4);
}

TEST_F(SubSelection, OddEvenOfModulusThreeOnFiveHeads) {
    select_numbers({1, 2, 3, 4, 5});
    // Positions are shared out by their remainder on division by 3. Index 1 takes remainder 1
    // (positions 1 and 4), index 2 takes remainder 0 (position 3) and index 3 takes remainder 2
    // (positions 2 and 5).
    struct Case {
        uint16_t index;
        std::vector<uint32_t> heads;
    } cases[] = {{1, {1, 4}}, {2, {3}}, {3, {2, 5}}};
    for (const Case& c : cases) {
        // Modulus and index are both set again in each round, so a case does not depend on what
        // the one before left behind.
        selection_state.odd_even_modulus = 3;
        selection_state.odd_even_index = c.index;
        apply_odd_even();
        EXPECT_EQ(active(), c.heads) << c.index;
    }
}

TEST_F(SubSelection, PairsFromBothEnds) {
    select_numbers({1, 2, 3, 4, 5});
    // The pairs close in from the ends: 1 and 5, then 2 and 4, then the middle head 3 alone
    // because five is odd. The next step starts over at the ends, and a step back from there lands
    // on the middle again.
    step_pair(false);
    EXPECT_EQ(active(), std::vector<uint32_t>({1, 5}));
    EXPECT_EQ(key_lamp_state(lamp_single), 4);
    step_pair(false);
    EXPECT_EQ(active(), std::vector<uint32_t>({2, 4}));
    step_pair(false);
    EXPECT_EQ(active(), std::vector<uint32_t>({3}));
    step_pair(false);
    EXPECT_EQ(active(), std::vector<uint32_t>({1, 5}));
    step_pair(true);
    EXPECT_EQ(active(), std::vector<uint32_t>({3}));
}

// One head has no partner, so the key leaves both the pair index and the selection as they were.
TEST_F(SubSelection, PairKeyIgnoresASingleHead) {
    select_numbers({2});
    step_pair(false);
    EXPECT_EQ(selection_state.pair_index, 0);
    EXPECT_EQ(active(), std::vector<uint32_t>({2}));
}

TEST_F(SubSelection, ExclusionToggleCoversTheHeadAndItsLinkedChannel) {
    Personality* dimmer = generic_dimmer();
    patch_personality_at(100, 50, dimmer, "Dimmer");
    rebuild_patch_indexes();
    select_numbers({1, 2});
    // Channel 5 belongs to head 2 (channels 4 to 6) and links to channel 100 of another head.
    // Toggling by channel 4 must therefore reach 100 as well.
    at(5).vdim_link = 100;
    // Channel 100 gets its selected flag by hand, as head 50 is not selected by number. The test
    // clears the flag itself at the end.
    at(100).selection_flags |= SEL_SELECTED;
    ASSERT_EQ(toggle_head_exclusion(4), 1);
    for (uint32_t ch : {4u, 5u, 6u, 100u}) EXPECT_TRUE(at(ch).selection_flags & SEL_EXCLUDED) << ch;
    EXPECT_EQ(selection_state.stepping_active, 1);
    toggle_head_exclusion(4);
    for (uint32_t ch : {4u, 5u, 6u, 100u}) EXPECT_FALSE(at(ch).selection_flags & SEL_EXCLUDED) << ch;
    at(100).selection_flags = 0;
}

// The n-th toggle counts selected head starts in order, skipping heads that open on a fine channel.
TEST_F(SubSelection, NthExclusionToggleCountsWholeHeads) {
    Personality* fine_first = make_type("Fine", {4, 0});
    // Makes the first channel of the type a fine one, which is the mark that keeps head 9 out of
    // the count.
    fine_first->channels[0].type |= channel_fine;
    patch_personality_at(40, 9, fine_first, "Fine");
    rebuild_patch_indexes();
    // Counting starts at 0 and passes over head 9: head 1 is 0, head 2 is 1 and head 3 is 2.
    // Number 3 is therefore past the end, answers 0 and changes nothing.
    select_numbers({1, 9, 2, 3});
    EXPECT_EQ(toggle_nth_selected_head_exclusion(1), 1);  // head 2: head 9 is not counted
    EXPECT_EQ(active(), std::vector<uint32_t>({1, 9, 3}));
    EXPECT_EQ(selection_state.stepping_active, 1);
    EXPECT_EQ(toggle_nth_selected_head_exclusion(3), 0);
    EXPECT_EQ(active(), std::vector<uint32_t>({1, 9, 3}));
}

// Positions count within the selection. A range works in both directions, a leading minus takes
// positions away from the whole, and 9, past the five selected heads, gives the first head.
TEST_F(SubSelection, TypedPositions) {
    struct Case {
        const char* text;
        std::vector<uint32_t> heads;
    } cases[] = {
        {"2>4", {2, 3, 4}}, {"4>2", {2, 3, 4}}, {"-1", {2, 3, 4, 5}}, {"1+5", {1, 5}}, {"9", {1}},
    };
    for (const Case& c : cases) {
        // Each text starts from a fresh selection of all five heads, without exclusions from the
        // case before.
        deselect_all_heads();
        select_numbers({1, 2, 3, 4, 5});
        type(c.text);
        EXPECT_EQ(apply_typed_subselection(), 1) << c.text;
        EXPECT_EQ(active(), c.heads) << c.text;
    }
    EXPECT_EQ(last_message(), "Selected sub selection");
    // Typing 0 swaps active and excluded heads. The last case left only head 1 active, so heads 2
    // to 5 remain.
    type("0");
    EXPECT_EQ(apply_typed_subselection(), 1);
    EXPECT_EQ(active(), std::vector<uint32_t>({2, 3, 4, 5}));
    EXPECT_EQ(last_message(), "Inverted sub selection");
    type("1a");
    EXPECT_EQ(apply_typed_subselection(), 0);
    EXPECT_EQ(last_message(), "Invalid char a");
    EXPECT_TRUE(last_message_is_error());
    deselect_all_heads();
    EXPECT_EQ(apply_typed_subselection(), 0);
    EXPECT_EQ(last_message(), "No heads selected");
}

// The part before the point picks the head and the part after it the element. "1.2" is element 2
// of the first selected head, which is channel 201.
TEST_F(SubSelection, TypedElementsOnDuplicatedHeads) {
    Personality* bar = make_type("Bar", {0, 0, 0}, person_duplicate);
    for (uint16_t k = 0; k < 3; ++k) bar->channels[k].element = static_cast<uint16_t>(k + 1);
    patch_personality_at(200, 20, bar, "Bar");
    rebuild_patch_indexes();
    for (uint16_t k = 0; k < 3; ++k) at(200 + k).element = static_cast<uint16_t>(k + 1);
    select_numbers({20});
    type("1.2");
    ASSERT_EQ(apply_typed_subselection(), 1);
    EXPECT_EQ(selection_state.element_subselection[2], 1u);
    EXPECT_EQ(selection_state.element_subselection[1], 0u);
    EXPECT_EQ(last_message(), "Sub selected element 2");
    EXPECT_FALSE(channel_in_element_selection(200));
    EXPECT_TRUE(channel_in_element_selection(201));
    EXPECT_TRUE(channel_in_element_selection(1));  // not a duplicated head
    // A range open at both ends runs from element 1 up to 511, the two ends checked here.
    type(".>");
    ASSERT_EQ(apply_typed_subselection(), 1);
    EXPECT_EQ(selection_state.element_subselection[511], 1u);
    EXPECT_EQ(selection_state.element_subselection[1], 1u);
    // Plain heads have no elements to sub-select.
    deselect_all_heads();
    select_numbers({1});
    type("1.2");
    EXPECT_EQ(apply_typed_subselection(), 0);
    EXPECT_EQ(last_message(), "No selected heads with required elements");
}

// With no element chosen, a duplicated head answers for element 1 (channel 200) but not for
// element 2 (channel 201). The fx variant, called with true, accepts channel 201 too.
TEST_F(SubSelection, ElementSubSelectionWithItOff) {
    Personality* bar = make_type("Bar", {0, 0, 4}, person_duplicate);
    patch_personality_at(200, 20, bar, "Bar");
    rebuild_patch_indexes();
    at(200).element = 1;
    at(201).element = 2;
    EXPECT_TRUE(channel_in_element_selection(200));
    EXPECT_FALSE(channel_in_element_selection(201));
    EXPECT_TRUE(channel_in_element_selection_fx(&at(201), true));
    EXPECT_TRUE(channel_in_element_selection(202));  // the one colour channel outside the elements
}

TEST_F(SubSelection, ElementSteppingWraps) {
    select_numbers({1, 2});
    // The highest element among the selected heads is now 4, so a step back from element 1 wraps
    // to 4 and a step forward from 4 wraps to 1.
    at(1).element = 4;
    // A lone point in the typed text makes the next and previous keys step elements instead of
    // heads.
    type(".");
    select_next_head();  // from nothing to element 1
    EXPECT_EQ(selection_state.element_subselection[1], 1u);
    select_previous_head();
    EXPECT_EQ(selection_state.element_subselection[4], 1u);
    EXPECT_EQ(selection_state.element_subselection[1], 0u);
    select_next_head();
    EXPECT_EQ(selection_state.element_subselection[1], 1u);
    at(1).element = 0;
}

TEST_F(SubSelection, NextHeadWithOneHeadWalksTheType) {
    select_numbers({2});
    // With a single head selected there is nothing to step within, so the selection itself moves
    // on: head 3 becomes active although it was not selected, and stepping stays off. Two steps
    // back pass head 2 and reach head 1.
    select_next_head();
    EXPECT_EQ(active(), std::vector<uint32_t>({3}));
    EXPECT_EQ(selection_state.stepping_active, 0);
    select_previous_head();
    select_previous_head();
    EXPECT_EQ(active(), std::vector<uint32_t>({1}));
}

TEST_F(SubSelection, NextHeadStartsSteppingWithHighlight) {
    select_numbers({1, 2, 3});
    // The first press begins at head 1 and does not skip to head 2; it also turns highlight on.
    select_next_head();
    EXPECT_EQ(active(), std::vector<uint32_t>({1}));
    EXPECT_EQ(selection_state.highlight_state, 1);
    select_next_head();
    EXPECT_EQ(active(), std::vector<uint32_t>({2}));
}

TEST_F(SubSelection, AllKeyWidensTheSelection) {
    select_numbers({2});
    // With one head selected and no stepping, ALL widens the selection to the five heads of the
    // fixture.
    reselect_whole_selection();
    EXPECT_EQ(count_selected_heads(), 5u);
    deselect_all_heads();
    // Channel 7 is the start of head 3. Both its programmer entry and its slot flag are set, and
    // ALL with ctrl then selects that head alone.
    programmer_entry(7).in_use = true;
    at(7).selection_flags |= SEL_IN_PROGRAMMER;
    set_key_down(key_ctrl, 1);
    reselect_whole_selection();
    set_key_down(key_ctrl, 0);
    EXPECT_EQ(active(), std::vector<uint32_t>({3}));
}

}  // namespace
