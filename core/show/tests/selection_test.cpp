/*
 * Exercises the head selection of the programmer against a small real patch: picking, toggling,
 * sorting, stepping, saving and restoring heads, and the sources a selection can come from. Calls
 * take either a channel or a head number, and the results are read back from the shared
 * selected_head_list, whose slots are chained through next_selected in selection order. The first
 * fixture patches five alike heads, the second mixes two types for lookups by type, cue and
 * playback. Both build on ShowTest, which must reset the global state before they patch, and
 * rebuild the patch indexes once their heads are in place.
 */
#include "core/programmer/playback_selection.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/show/tests/show_fixture.h"

namespace {

class Selection : public ShowTest {
protected:
    Personality* spot = nullptr;
    void SetUp() override {
        ShowTest::SetUp();
        spot = make_type("Spot", {0, 4, 5});
        // Three channels a head puts heads 1 to 5 at channels 1, 4, 7, 10 and 13. The tests rely
        // on this: at(9), for example, is the third channel of head 3.
        for (uint32_t n = 1; n <= 5; ++n) patch_personality_at(1 + (n - 1) * 3, n, spot, "Spot");
        rebuild_patch_indexes();
    }
    // Walks the chain and keeps the slots with head_offset 0, so a three-channel head gives one
    // number and the result shows the order of selection.
    static std::vector<uint32_t> selected_heads() {
        std::vector<uint32_t> heads;
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->head_offset == 0) heads.push_back(s->head_number);
        return heads;
    }
    static std::string title() {
        char text[200];
        format_selection_title(text, sizeof text);
        return text;
    }
};

TEST_F(Selection, SelectAddsEveryChannelOnce) {
    EXPECT_EQ(select_head(5), 1);  // any channel of head 2
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({2}));
    EXPECT_TRUE(at(4).selection_flags & SEL_SELECTED);
    EXPECT_TRUE(at(6).selection_flags & SEL_SELECTED);
    // Set by hand to show that picking a head ends the group selection, even when that head was
    // selected already and the count stays at 1.
    selection_state.group_selection_active = 1;
    select_head(4);
    EXPECT_EQ(count_selected_heads(), 1u);
    EXPECT_EQ(selection_state.group_selection_active, 0);
    EXPECT_EQ(selection_state.last_selected_type, spot->id);
    EXPECT_EQ(select_head(400), 0);  // unpatched
}

// A virtual dimmer picked on its own (its row in PATCH, a group holding it) brings the LED head
// it belongs to, the LED first; toggled again, both go.
TEST_F(Selection, AVirtualDimmerSelectsAndTogglesWithItsLed) {
    Personality* led = make_type("LED", {16, 17, 18}, person_rgb_mixing);
    patch_personality_at(101, 13, led, "LED");
    patch_personality_at(50, 13, generic_dimmer(), "Dimmer");
    rebuild_patch_indexes();
    ASSERT_TRUE(at(50).selection_flags & SEL_VDIM_ENTRY);
    // Gives the first channel of the LED for its virtual dimmer, and 0 both for the LED itself and
    // for a head that has nothing to do with it.
    EXPECT_EQ(virtual_dimmer_owner(50), 101u);
    EXPECT_EQ(virtual_dimmer_owner(101), 0u);
    EXPECT_EQ(virtual_dimmer_owner(1), 0u);   // a head of its own
    select_head(50);
    // Collects channels, because head number 13 belongs to both the LED and the dimmer and
    // selected_heads() could not tell them apart.
    std::vector<uint32_t> order;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) order.push_back(s->channel);
    EXPECT_EQ(order, std::vector<uint32_t>({101, 102, 103, 50}));
    EXPECT_EQ(title(), "LED 13+v");
    EXPECT_EQ(toggle_head_selection(50), 0);
    EXPECT_EQ(selected_head_list.first, nullptr);
    EXPECT_EQ(toggle_head_selection(50), 1);
    EXPECT_TRUE(at(101).selection_flags & SEL_SELECTED);
}

// Takes a head out of the middle and then the one at the tail. Channel 13 starts head 5, so after
// the second removal the tail must be channel 9, the last of head 3; a stale tail would lose the
// head that is appended next.
TEST_F(Selection, DeselectKeepsTheListConsistent) {
    for (uint32_t n : {3u, 1u, 5u}) select_head_by_number(n);
    deselect_head(1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({3, 5}));
    deselect_head(13);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({3}));
    EXPECT_EQ(selected_head_list.last, &at(9));
    select_head(1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({3, 1}));
    deselect_all_heads();
    EXPECT_EQ(selected_head_list.first, nullptr);
    // Clearing the selection is announced to the Capture link with -1 in place of a head.
    EXPECT_EQ(show_link_calls.last_capture_select, -1);
}

TEST_F(Selection, SteppingExcludesNewHeadsAndEndsOnChange) {
    select_head(1);
    set_head_stepping(1);
    EXPECT_EQ(select_head(4), 0);    // adding a head while stepping ends stepping
    EXPECT_EQ(selection_state.stepping_active, 0);
    EXPECT_FALSE(at(4).selection_flags & SEL_EXCLUDED);
    EXPECT_FALSE(at(1).selection_flags & SEL_EXCLUDED);
}

TEST_F(Selection, ReselectMovesHeadToTheEnd) {
    // With nothing selected yet, reselecting simply appends, giving 1, 2, 3. Reselecting head 1
    // then moves it behind the others without a duplicate.
    for (uint32_t n : {1u, 2u, 3u}) reselect_head_by_number(n);
    reselect_head_by_number(1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({2, 3, 1}));
}

TEST_F(Selection, UserCheckRefusesSilently) {
    // User 2 may touch just the heads of group 1, which holds channel 1. Channel 4 belongs to head
    // 2, so that pick returns 0 and leaves the selection as it was.
    make_group(1, {1});
    user_table[2].rights = user_group_only;
    user_table[2].group = 1;
    set_current_user(2);
    EXPECT_EQ(select_head(4), 0);
    EXPECT_EQ(select_head(1), 1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({1}));
    // The current user is global and reset() does not set it by name, so the test goes back to
    // user 0 itself.
    set_current_user(0);
}

TEST_F(Selection, GroupsRestoreTheirElementSubselection) {
    // Members are channels and their order counts: 7 and 1 select head 3 before head 1.
    Group* g = make_group(2, {7, 1});
    // Zeroed memory makes index 2 the one element that is set. The block is handed to the group,
    // and the test does not free it.
    g->subselection = static_cast<uint32_t*>(std::calloc(4, sizeof(uint32_t)));
    g->subselection_count = 4;
    g->subselection[2] = 1;
    make_group(3, {4});
    EXPECT_EQ(select_group(2), 1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({3, 1}));
    EXPECT_EQ(selection_state.element_subselection_active, 1u);
    EXPECT_EQ(selection_state.element_subselection[2], 1u);
    EXPECT_EQ(g->selection_order, 1);
    // Group 3 has no subselection of its own, so selecting it must switch off the one that group 2
    // brought in.
    select_group(3);
    EXPECT_EQ(selection_state.element_subselection_active, 0u);
    // Adding keeps head 2 from group 3 and appends heads 3 and 1. Group 2 now has order 2, as
    // group 3 was selected before it.
    EXPECT_EQ(add_group_to_selection(2, true, false), 2u);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({2, 3, 1}));
    EXPECT_EQ(g->selection_order, 2);
    // Group 9 was never made. The failed call does not disturb the stepping, which goes on from
    // group 2 to group 3.
    EXPECT_EQ(select_group(9), 0);
    select_next_group();
    EXPECT_EQ(selection_state.selected_group, 3);
}

TEST_F(Selection, AtLevelCommand) {
    // Head 1 gets level 127 and head 2 level 200. The exact form "@50" finds just the first, while
    // plain "50" takes levels from there upwards and finds both.
    set_channel_programmer_value(1, 127, nullptr);
    set_channel_programmer_value(4, 200, nullptr);
    type("@50");
    EXPECT_EQ(select_heads_at_level_command(), 1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({1}));
    EXPECT_EQ(last_message(), "Selected at and above 50%");  // the exact case says the same
    type("50");
    select_heads_at_level_command();
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({1, 2}));
    EXPECT_EQ(last_message(), "Selected at and above 50%");
    // An out-of-range level still returns 1, since the command was handled with a message; 0 is
    // returned for an empty command line.
    type("101");
    EXPECT_EQ(select_heads_at_level_command(), 1);
    EXPECT_EQ(last_message(), "Invalid selection level");
    type("");
    EXPECT_EQ(select_heads_at_level_command(), 0);
}

// Head numbers, not channels, give the order; a virtual dimmer of the same number follows its head.
TEST_F(Selection, SortByHeadNumber) {
    Personality* dimmer = generic_dimmer();
    patch(40, 6, dimmer);
    patch(30, 7, dimmer);
    patch(20, 1, dimmer);
    // The flag is set by hand after the last patch() call, because patch() rebuilds the indexes.
    at(20).selection_flags |= SEL_VDIM_ENTRY;
    for (uint32_t ch : {30u, 20u, 40u, 1u}) select_head(ch);
    EXPECT_EQ(sort_selection_by_head_number(), 1);
    std::vector<uint32_t> channels;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->head_offset == 0) channels.push_back(s->channel);
    // Channel 40 is head 6 and channel 30 is head 7, so 40 comes first; sorting by channel would
    // have put 30 ahead of it. Channel 20 shares number 1 with channel 1 and follows it.
    EXPECT_EQ(channels, std::vector<uint32_t>({1, 20, 40, 30}));
    at(20).selection_flags &= ~SEL_VDIM_ENTRY;
}

TEST_F(Selection, TitleForms) {
    EXPECT_EQ(title(), "No heads selected");
    for (uint32_t n : {1u, 2u, 3u}) select_head_by_number(n);
    EXPECT_EQ(title(), "Spot 1,2,3");
    // odd/even with only head 2 active
    selection_state.stepping_active = 1;
    selection_state.odd_even_index = 1;
    // Heads 1 and 3 are excluded through their first channels. Index 1 still lists the three heads
    // and stars the active one, while index 0 names head 2 alone.
    at(1).selection_flags |= SEL_EXCLUDED;
    at(7).selection_flags |= SEL_EXCLUDED;
    EXPECT_EQ(title(), "Spot 1,2*,3");
    selection_state.odd_even_index = 0;
    EXPECT_EQ(title(), "Spot 2");
    // Three heads are still selected, yet the title falls back to the text for an empty selection,
    // cut to 11 characters and a terminator.
    char small[12];
    selection_state.stepping_active = 0;
    format_selection_title(small, sizeof small);
    EXPECT_STREQ(small, "No heads se");  // a first item needs 21 characters of room
}

// A selection saved after the console grew its channel count keeps every head.
TEST_F(Selection, SaveAndRestoreAfterTheChannelCountGrew) {
    select_head_by_number(1);
    ASSERT_EQ(save_selection_state(), 1);   // a block for one universe
    // 600 channels do not fit the 512 of one universe, hence two. The reset also clears the head
    // types, so spot from SetUp must not be used after it.
    reset(2);
    for (uint32_t ch = 1; ch <= 600; ++ch) patch_personality_at(ch, ch, generic_dimmer(), "");
    rebuild_patch_indexes();
    for (uint32_t ch = 1; ch <= 600; ++ch) select_head(ch);
    ASSERT_EQ(save_selection_state(), 1);
    deselect_all_heads();
    EXPECT_EQ(restore_selection_state(), 1);
    EXPECT_EQ(selected_heads().size(), 600u);
}

TEST_F(Selection, SaveAndRestore) {
    select_head_by_number(4);
    select_head_by_number(2);
    ASSERT_EQ(save_selection_state(), 1);
    deselect_all_heads();
    // Head 5 is picked after the save to show that restoring replaces the current selection
    // instead of adding to it.
    select_head_by_number(5);
    EXPECT_EQ(restore_selection_state(), 1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({4, 2}));
    EXPECT_FALSE(at(13).selection_flags & SEL_SELECTED);
    // A saved selection can be restored once; the second call finds nothing and returns 0.
    EXPECT_EQ(restore_selection_state(), 0);
}

TEST_F(Selection, SingleAndTypeStepping) {
    for (uint32_t n : {4u, 1u, 3u}) select_head_by_number(n);
    select_single_head(4);
    EXPECT_EQ(last_message(), "Selected head 2 (0%)");
    EXPECT_EQ(select_next_head_of_type(), 1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({3}));
    // Puts the starting point on head 5, the last Spot, so that the next step has to wrap to head
    // 1.
    selection_state.last_selected_head = &at(13);
    select_next_head_of_type();
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({1}));  // wraps
}

}  // namespace

namespace {

// Two Spots at channels 1 and 4 and a dimmer at channel 10, so that lookups by type have something
// to leave out.
class SelectionSources : public ShowTest {
protected:
    Personality* spot = nullptr;
    Personality* dimmer = nullptr;
    void SetUp() override {
        ShowTest::SetUp();
        spot = make_type("Spot", {0, 4, 5});
        dimmer = generic_dimmer();
        patch_personality_at(1, 1, spot, "Spot");
        patch_personality_at(4, 2, spot, "Spot");
        patch_personality_at(10, 3, dimmer, "Dimmer");
        rebuild_patch_indexes();
    }
    static std::vector<uint32_t> selected_heads() {
        std::vector<uint32_t> heads;
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->head_offset == 0) heads.push_back(s->head_number);
        return heads;
    }
};

TEST_F(SelectionSources, LastSelectionAndProgrammer) {
    reselect_last_selection();
    EXPECT_EQ(last_message(), "No heads to reselect");
    EXPECT_TRUE(last_message_is_error());
    // Marking the first channel of head 2 is enough for the whole head to come back.
    at(4).selection_flags |= SEL_LAST_SELECTION;
    reselect_last_selection();
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({2}));
    EXPECT_EQ(last_message(), "Reselected last selected heads");
    set_channel_programmer_value(11 - 1, 9, nullptr);
    select_programmer_heads();
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({3}));
    EXPECT_EQ(last_message(), "Selected all active heads in programmer");
}

TEST_F(SelectionSources, SameTypeCueAndPlayback) {
    select_head(1);
    EXPECT_EQ(select_heads_of_same_type(), 1);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({1, 2}));
    Cue* cue = new_cue(4, 2, 0);
    // Channel 10 is the dimmer, head 3, and channel 5 lies inside head 2. The selection follows
    // the order of the entries, so it becomes 3, 2.
    cue->entries[0] = {10, 1, 0, 0};
    cue->entries[1] = {5, 1, 0, 0};
    // The table holds the cue from here on, and the fixture's TearDown frees it, so the test must
    // not.
    cue_table[4] = cue;
    CueStack* stack = new_cue_stack(2);
    stack->steps = new_cue_steps(1);
    stack->step_count = 1;
    stack->steps[0].cue_number = 4;
    cue_stack_table[2] = stack;
    playback_state.stack[3] = stack;
    // Returns 0 although heads were selected, so the result cannot be read as a sign of success.
    EXPECT_EQ(select_heads_from_playback(3), 0);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({3, 2}));
    EXPECT_EQ(last_message(), "Selected heads from Playback");
    EXPECT_EQ(select_cue_heads(cue, 1), 0);
    playback_state.stack[3] = nullptr;
    free_cue_steps(stack->steps, 1);
}

TEST_F(SelectionSources, UpdateEntryPointsFollowTheAdditiveRule) {
    select_head_and_update(1, false);
    select_head_and_update(4, false);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({2}));
    select_head_and_update(1, true);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({2, 1}));
    console_settings.select_multiple_groups = 2;
    EXPECT_TRUE(head_select_is_additive());
    // Starting from 2, 1, moving channel 4 gives 1, 2, and channel 10, not selected until now, is
    // appended as head 3.
    const uint32_t both[] = {4, 10};
    move_heads_to_selection_end(both, 2);
    EXPECT_EQ(selected_heads(), std::vector<uint32_t>({1, 2, 3}));
    selection_state.selection_programmed = 1;
    deselect_all_and_update();
    EXPECT_EQ(selection_state.selection_programmed, 1);
    EXPECT_GT(show_link_calls.mark_data_windows_dirty, 0u);
}

TEST_F(SelectionSources, FindByTypeAndNumber) {
    // The answer is the first channel of the head. 0 means no match, as when number 2 is asked for
    // as a dimmer although it is a Spot.
    EXPECT_EQ(find_head_by_type_and_number(spot, 2, 0), 4u);
    EXPECT_EQ(find_head_by_type_and_number(dimmer, 2, 0), 0u);
    EXPECT_EQ(find_head_by_type_and_number(spot, 2, 1), 0u);
}

}  // namespace
