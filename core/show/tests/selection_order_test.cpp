/*
 * Puts selected heads into reversed, outside-in, inside-out and shuffled order, and checks both
 * ways of doing it: rearranging the selection list itself, and walking it with a cursor that
 * leaves it alone. The list holds channels, so the helpers reduce it to head numbers. Stepping
 * works on the order the last step left and keeps its place in a state from 0 to 3, so results
 * depend on the calls before.
 */
#include "core/show/tests/show_fixture.h"

#include <QRandomGenerator>

#include "core/show/selection_order.h"

namespace {

class SelectionOrder : public ShowTest {
protected:
    Personality* spot = nullptr;
    void SetUp() override {
        ShowTest::SetUp();
        spot = make_type("Spot", {0, 4});
        // Six heads of two channels each: head n starts at 2n - 1, so head 3 has channels 5 and 6.
        for (uint32_t n = 1; n <= 6; ++n) patch_personality_at(1 + (n - 1) * 2, n, spot, "Spot");
        // The heads were placed directly, so the indexes are rebuilt before heads are selected by
        // number.
        rebuild_patch_indexes();
    }
    static void select_numbers(uint32_t count) {
        deselect_all_heads();
        for (uint32_t n = 1; n <= count; ++n) select_head_by_number(n);
    }
    static std::vector<uint32_t> order() {
        std::vector<uint32_t> heads;
        // Both channels of a head are in the list; offset 0 keeps the first, so a head counts
        // once.
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->head_offset == 0) heads.push_back(s->head_number);
        return heads;
    }
    static std::vector<uint32_t> cursor(uint32_t mode) {
        std::vector<uint32_t> heads;
        // The cursor's position is held outside this function, so a walk must begin with the begin
        // call and run until null.
        for (ChannelSlot* s = begin_ordered_selection(mode); s; s = next_ordered_selection())
            if (s->head_offset == 0) heads.push_back(s->head_number);
        return heads;
    }
};

TEST_F(SelectionOrder, StateMachineCyclesThroughTheOrders) {
    select_numbers(5);
    // Each row is made from the one before: reversed, outside in, that row backwards, then back to
    // the start. The state goes 1, 2, 3 and 0.
    const std::vector<std::vector<uint32_t>> steps = {
        {5, 4, 3, 2, 1}, {1, 5, 2, 4, 3}, {3, 4, 2, 5, 1}, {1, 2, 3, 4, 5}};
    for (size_t i = 0; i < steps.size(); ++i) {
        step_selection_order();
        EXPECT_EQ(order(), steps[i]) << i;
        EXPECT_EQ(selection_state.selection_order_state, (i + 1) % 4);
    }
}

TEST_F(SelectionOrder, EvenCountAndSetOrderStepsForward) {
    select_numbers(4);
    ASSERT_EQ(set_selection_order(order_outside_in), 1);
    // From state 0 this takes two steps. With four heads the ends pair up as 1, 4 and then 2, 3.
    EXPECT_EQ(order(), std::vector<uint32_t>({1, 4, 2, 3}));
    set_selection_order(order_inside_out);
    EXPECT_EQ(order(), std::vector<uint32_t>({3, 2, 4, 1}));
    set_selection_order(order_outside_in);  // 3 → 0 → 1 → 2
    EXPECT_EQ(order(), std::vector<uint32_t>({1, 4, 2, 3}));
    EXPECT_EQ(selection_state.selection_order_state, 2);
    // An unknown order returns 0 and leaves the list as it was.
    EXPECT_EQ(set_selection_order(5), 0);
    EXPECT_EQ(order(), std::vector<uint32_t>({1, 4, 2, 3}));
}

TEST_F(SelectionOrder, OneHeadStaysButTheStateAdvances) {
    select_numbers(1);
    step_selection_order();
    EXPECT_EQ(order(), std::vector<uint32_t>({1}));
    EXPECT_EQ(selection_state.selection_order_state, 1);
}

TEST_F(SelectionOrder, ShufflePermutesAndKeepsTheState) {
    select_numbers(6);
    selection_state.selection_order_state = 0;
    seed_selection_shuffle(7);
    ASSERT_EQ(set_selection_order(order_random), 1);
    // Sorting the result shows that no head was lost or doubled, without tying the test to one
    // particular shuffle.
    auto shuffled = order();
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, std::vector<uint32_t>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(selection_state.selection_order_state, 0);
}

// The shuffle draws from Qt's generator of the GUI thread, as seeded.
TEST_F(SelectionOrder, ShuffleDrawsFromQtsGenerator) {
    seed_selection_shuffle(7);
    QRandomGenerator expected(7);
    // A separate generator with the same seed must give the same numbers, which fails if a key is
    // drawn in another way or an extra one is used up.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(next_shuffle_key(), expected.generate()) << i;
    seed_selection_shuffle(1);
}

TEST_F(SelectionOrder, CursorOrdersWithoutChangingTheSelection) {
    select_numbers(4);
    EXPECT_EQ(cursor(order_as_selected), std::vector<uint32_t>({1, 2, 3, 4}));
    EXPECT_EQ(cursor(order_reversed), std::vector<uint32_t>({4, 3, 2, 1}));
    EXPECT_EQ(cursor(order_outside_in), std::vector<uint32_t>({1, 4, 2, 3}));
    // The cursor starts at the lower middle head, so this differs from the 3, 2, 4, 1 that
    // stepping the list gives for the same four heads.
    EXPECT_EQ(cursor(order_inside_out), std::vector<uint32_t>({2, 3, 1, 4}));
    EXPECT_EQ(order(), std::vector<uint32_t>({1, 2, 3, 4}));
    deselect_all_heads();
    EXPECT_EQ(begin_ordered_selection(order_reversed), nullptr);
}

TEST_F(SelectionOrder, LinkedChannelFollowsItsHead) {
    Personality* dimmer = generic_dimmer();
    patch_personality_at(100, 50, dimmer, "Dimmer");
    rebuild_patch_indexes();
    // The link hangs on the second channel of head 2, so the dimmer has to come right after
    // channel 4.
    at(4).vdim_link = 100;  // second channel of head 2
    at(100).selection_flags |= SEL_VDIM_ENTRY;
    select_numbers(3);
    std::vector<uint32_t> channels;
    for (ChannelSlot* s = begin_ordered_selection(order_reversed); s; s = next_ordered_selection())
        channels.push_back(s->channel);
    // Heads are reversed as blocks: 3, 2, 1, with the channels inside each still rising and 100
    // kept with head 2.
    EXPECT_EQ(channels, std::vector<uint32_t>({5, 6, 3, 4, 100, 1, 2})) << "visited once, with its head";
    reverse_selection();
    std::vector<uint32_t> list;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) list.push_back(s->channel);
    EXPECT_EQ(list, std::vector<uint32_t>({5, 6, 3, 4, 100, 1, 2}));
    // Selected without the head that links it, the channel is a head of its own.
    deselect_all_heads();
    select_head_by_number(3);
    // Head 2 is left out this time, so nothing selected links to channel 100 and it takes its own
    // place between heads 3 and 1.
    select_head(100);
    select_head_by_number(1);
    channels.clear();
    for (ChannelSlot* s = begin_ordered_selection(order_reversed); s; s = next_ordered_selection())
        channels.push_back(s->channel);
    EXPECT_EQ(channels, std::vector<uint32_t>({1, 2, 100, 5, 6}));
    // The link and the flag were set by hand, so they are taken back by hand.
    at(4).vdim_link = 0;
    at(100).selection_flags &= ~SEL_VDIM_ENTRY;
}

}  // namespace
