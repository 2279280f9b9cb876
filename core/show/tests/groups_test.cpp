/*
 * Checks how groups are recorded, edited, copied, moved, queried and generated from the patch. The
 * fixture lays down four spots and two washes and rebuilds the patch indexes; a test then selects
 * heads or makes groups by hand, runs group operations and compares the group table, the grid
 * table and the counters of calls to the links. Members are first channels of heads and their
 * order matters, so they are compared as ordered lists. The automatic grid of a group sits at 100
 * plus the group number.
 */
#include "core/show/tests/show_fixture.h"

#include "core/show/grid_store.h"

#include "core/heads/gel_table.h"

namespace {

class Groups : public ShowTest {
protected:
    Personality* spot = nullptr;
    Personality* wash = nullptr;
    void SetUp() override {
        ShowTest::SetUp();
        spot = make_type("Spot", {0, 4, 5});
        wash = make_type("Wash", {0, 10});
        // Each spot takes three channels, so heads 1 to 4 start at 1, 4, 7 and 10. Channel 5
        // therefore belongs to the head at 4, which the query test relies on.
        for (uint32_t n = 1; n <= 4; ++n) patch_personality_at(1 + (n - 1) * 3, n, spot, "Spot");
        patch_personality_at(101, 11, wash, "Wash");
        patch_personality_at(103, 12, wash, "Wash");
        rebuild_patch_indexes();
    }
    // Gives the members as a vector in stored order. A group that does not exist gives the same
    // empty vector as a group without members, so a test that must tell the two apart asks
    // group_at itself.
    static std::vector<uint32_t> members(uint32_t n) {
        const Group* g = group_at(n);
        return g ? std::vector<uint32_t>(g->members, g->members + g->member_count) : std::vector<uint32_t>{};
    }
};

TEST_F(Groups, RecordsTheSelectionInOrderWithoutExcludedHeads) {
    for (uint32_t ch : {7u, 1u, 101u}) select_head(ch);
    // The head is excluded after it was selected, so it is still part of the selection when the
    // group is recorded and has to be dropped by the recording itself.
    at(101).selection_flags |= SEL_EXCLUDED;
    ASSERT_EQ(record_group_from_selection(5), 1);
    EXPECT_EQ(members(5), std::vector<uint32_t>({7, 1}));
    EXPECT_EQ(group_at(5)->change_counter, 1);
    EXPECT_EQ(show_link_calls.group_changed, 1u);
    ASSERT_NE(grid_table[105], nullptr);  // the automatic grid of the group
    EXPECT_EQ(grid_table[105]->flags & grid_generated, grid_generated);
    clear_grid_table();
    EXPECT_EQ(group_link_calls.vis_update_group, 1u);
}

TEST_F(Groups, RecordingNothingMakesAnEmptyGroup) {
    ASSERT_EQ(record_group_from_selection(1), 1);
    // Recording with no heads selected succeeds and leaves a real group with no members and icon
    // 0, not a free slot.
    ASSERT_NE(group_at(1), nullptr);
    EXPECT_EQ(group_at(1)->member_count, 0u);
    EXPECT_EQ(group_at(1)->icon, 0u);
}

TEST_F(Groups, ReRecordingKeepsNameUnlessTypedAndCutsTypedNames) {
    Group* old = make_group(2, {1});
    std::snprintf(old->name, sizeof old->name, "Front");
    // Values a fresh recording would not produce, so that finding them afterwards proves they were
    // carried over. The counter stays at 9, while a group recorded for the first time starts at 1.
    old->stored_word = 77;
    old->change_counter = 9;
    select_head(4);
    ASSERT_EQ(record_group_from_selection(2), 1);
    EXPECT_STREQ(group_at(2)->name, "Front");
    EXPECT_EQ(group_at(2)->stored_word, 77u);
    EXPECT_EQ(group_at(2)->change_counter, 9);
    EXPECT_EQ(members(2), std::vector<uint32_t>({4}));
    // Twenty letters are typed and fifteen are kept, which leaves the sixteenth byte of the name
    // for the terminator.
    type("ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(record_group_from_selection(2), 1);
    EXPECT_STREQ(group_at(2)->name, "ABCDEFGHIJKLMNO");
}

// The new name comes from the current group, here "All Spots", with the leading "All" dropped and
// a suffix for the sub-selection. Modulus 2 gives words, with index 2 as Even and index 1 as Odd.
// A block size puts both numbers in the name: block 3 with index 2 gives "#3#2". With all three
// values at zero there is no suffix.
TEST_F(Groups, SubSelectionOfTheCurrentGroupNamesTheNewGroup) {
    struct Case {
        uint16_t modulus, index, block;
        const char* name;
    } cases[] = {
        {2, 2, 0, "Spots Even"}, {2, 1, 0, "Spots Odd"}, {3, 1, 0, "Spots #1"},
        {4, 2, 0, "Spots #4"},   {0, 2, 3, "Spots #3#2"}, {0, 0, 0, "Spots"},
    };
    Group* all = make_group(1, {1, 4});
    std::snprintf(all->name, sizeof all->name, "All Spots");
    for (const Case& c : cases) {
        select_group(1);
        selection_state.odd_even_modulus = c.modulus;
        selection_state.odd_even_index = c.index;
        selection_state.odd_even_block = c.block;
        // Group 9 is removed before each recording because re-recording an existing group keeps
        // its name, so the name from the previous case would hide the one being tested.
        delete_group(9);
        ASSERT_EQ(record_group_from_selection(9), 1);
        EXPECT_STREQ(group_at(9)->name, c.name) << c.modulus << "/" << c.index;
    }
}

TEST_F(Groups, StoresTheElementMaskUpToItsLastSetWord) {
    select_head(1);
    // Word 3 is the last one set, so four words are stored, 0 to 3, and the empty ones before it
    // are kept to hold its position.
    selection_state.element_subselection[3] = 1;
    selection_state.element_subselection_active = 1;
    ASSERT_EQ(record_group_from_selection(3), 1);
    EXPECT_EQ(group_at(3)->subselection_count, 4u);
    ASSERT_NE(group_at(3)->subselection, nullptr);
    EXPECT_EQ(group_at(3)->subselection[3], 1u);
}

TEST_F(Groups, MergeAndRemoveModesEditTheExistingGroup) {
    make_group(4, {1, 4, 7});
    select_head(4);
    select_head(10);
    // Mode 1 merges. Head 4 is both a member and selected: it leaves its old place and joins the
    // end with the new head, so {1, 4, 7} with 4 and 10 becomes {1, 7, 4, 10}.
    record_options.record_mode = 1;
    ASSERT_EQ(record_group_from_selection(4), 1);
    EXPECT_EQ(members(4), std::vector<uint32_t>({1, 7, 4, 10}));
    // Mode 2 takes the selected heads 4 and 10 out and keeps the order of the rest. It is still
    // set for the last call, which refuses group 6 because there is nothing to edit.
    record_options.record_mode = 2;
    ASSERT_EQ(record_group_from_selection(4), 1);
    EXPECT_EQ(members(4), std::vector<uint32_t>({1, 7}));
    EXPECT_EQ(record_group_from_selection(6), 0);  // merging needs an existing group
}

TEST_F(Groups, FailedAllocationKeepsTheOldGroup) {
    make_group(2, {1});
    select_head(4);
    // The recording must have its new group in hand before it lets go of the old one, otherwise a
    // failed allocation would lose the members already stored.
    fail_next_show_allocations(1);
    EXPECT_EQ(record_group_from_selection(2), 0);
    EXPECT_EQ(members(2), std::vector<uint32_t>({1}));
}

TEST_F(Groups, CopyChecksInOrder) {
    make_group(1, {1});
    make_group(2, {4});
    // Each row breaks more than one rule where it can, so the message shows which check comes
    // first. Copying 3 to 3 reports the same number although group 3 does not exist, and 9 to 2
    // reports the occupied destination although the source is missing too.
    struct Case {
        uint32_t s, d;
        const char* message;
    } cases[] = {
        {3, 3, "Can't copy to same group"},
        {9, 2, "Destination group already programmed"},
        {9, 8, "Source group not programmed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copy_group(c.s, c.d), 0);
        EXPECT_EQ(last_message(), c.message);
        EXPECT_TRUE(last_message_is_error());
    }
    std::snprintf(group_at(1)->name, 16, "Front");
    // The name and members are copied but the stored word is not: 5 in the source becomes 0 in the
    // copy.
    group_at(1)->stored_word = 5;
    // Gives the grid of group 1 a width of 2, so the copy at 107 can be recognised as having come
    // from it.
    ASSERT_EQ(resize_grid(101, 2, 1), 1);
    ASSERT_EQ(copy_group(1, 7), 1);
    EXPECT_EQ(members(7), std::vector<uint32_t>({1}));
    EXPECT_STREQ(group_at(7)->name, "Front");
    EXPECT_EQ(group_at(7)->stored_word, 0u);
    ASSERT_NE(grid_table[107], nullptr);  // the automatic grid follows its group
    EXPECT_EQ(grid_table[107]->width, 2);
    clear_grid_table();
}

TEST_F(Groups, MoveCarriesTheGroupSelectionAndAnnouncesTheRemovalAfterwards) {
    make_group(3, {1, 4});
    select_group(3);
    ASSERT_EQ(resize_grid(103, 1, 1), 1);
    ASSERT_EQ(move_group(3, 8), 1);
    EXPECT_EQ(grid_table[103], nullptr);
    ASSERT_NE(grid_table[108], nullptr);
    // The grid carries its own number besides its place in the table, and the move must change
    // both.
    EXPECT_EQ(grid_table[108]->number, 108);
    clear_grid_table();
    EXPECT_EQ(group_at(3), nullptr);
    EXPECT_EQ(members(8), std::vector<uint32_t>({1, 4}));
    EXPECT_EQ(selection_state.selected_group, 8);
    EXPECT_EQ(selection_state.group_selection_active, 1);
    EXPECT_EQ(group_link_calls.send_remove_group, 1u);
    EXPECT_EQ(group_link_calls.retarget_fx_groups, 1u);
    EXPECT_EQ(move_group(3, 9), 0);  // nothing left to move
    // The refused second move sends no further removal, so the counter still stands at 1.
    EXPECT_EQ(group_link_calls.send_remove_group, 1u);
}

TEST_F(Groups, SelectedGroupQueries) {
    // The zero is an empty member place and must not shift the positions of the heads behind it.
    make_group(4, {0, 1, 4});
    make_group(9, {7});
    make_group(2, {10});
    // The groups are selected in the order 4, 9, 2. Positions follow that order and not the group
    // numbers, so group 2 is at position 2.
    select_group(4);
    add_group_to_selection(9, true, false);
    add_group_to_selection(2, true, false);
    EXPECT_EQ(count_selected_groups(), 3u);
    EXPECT_EQ(nth_selected_group(0), 4u);
    EXPECT_EQ(nth_selected_group(2), 2u);
    // Asking past the last selected group gives 0, which stands for no group.
    EXPECT_EQ(nth_selected_group(3), 0u);
    EXPECT_EQ(group_selection_position(2), 2u);
    EXPECT_EQ(group_is_selected(9), 1);
    // The position starts at 99 so that an answer left unwritten would show.
    uint32_t position = 99, count = 0;
    ASSERT_EQ(head_position_in_selected_groups(5, &position, &count), 1);  // a channel of the head at 4
    EXPECT_EQ(position, 1u);  // the zero member is not counted
    EXPECT_EQ(count, 3u);
    // The result is a position in the selection, not a group number: head 7 is in group 9, which
    // was selected second, so the answer is 1.
    EXPECT_EQ(find_selected_group_of_head(7), 1u);
    EXPECT_EQ(head_position_in_selected_groups(200, &position, &count), 0);
    // Group 9 lists the head at 7, which covers channels 7 to 9. Channel 10 starts the next spot
    // and is outside.
    EXPECT_EQ(group_contains_channel(9, 9), 1);
    EXPECT_EQ(group_contains_channel(9, 10), 0);
}

TEST_F(Groups, HeadTypeGroupsFollowThePatch) {
    ASSERT_EQ(create_all_head_type_groups(), 1);
    // The numbers given to the generated groups are not fixed by the test, so both are looked up
    // by name.
    uint32_t spots = 0, washes = 0;
    for (uint32_t n = 1; n <= 10; ++n) {
        if (group_at(n) && std::strcmp(group_at(n)->name, "Spot") == 0) spots = n;
        if (group_at(n) && std::strcmp(group_at(n)->name, "Wash") == 0) washes = n;
    }
    ASSERT_NE(spots, 0u);
    EXPECT_EQ(members(spots), std::vector<uint32_t>({1, 4, 7, 10}));
    EXPECT_EQ(members(washes), std::vector<uint32_t>({101, 103}));
    // Rebuilding reuses the number; with no heads left the group goes away.
    unpatch_head(101, true);
    unpatch_head(103, true);
    rebuild_patch_indexes();
    // Returns success even though the outcome is a removed group: no head of the type is left to
    // put in it.
    ASSERT_EQ(build_type_groups(wash), 1);
    EXPECT_EQ(group_at(washes), nullptr);
}

// A group called "All" plus the type name counts as the group of that type. It keeps number 12 and
// its icon, while its single member is replaced by the four spots and its name by the plain type
// name.
TEST_F(Groups, HeadTypeGroupReusesAnAllNamedGroup) {
    Group* g = make_group(12, {1});
    std::snprintf(g->name, 16, "All Spot");
    g->icon = 33;
    ASSERT_EQ(build_head_type_group(spot, "Spot", false), 1);
    EXPECT_EQ(members(12).size(), 4u);
    EXPECT_EQ(group_at(12)->icon, 33u);
    EXPECT_STREQ(group_at(12)->name, "Spot");
}

TEST_F(Groups, NoNumberLeftMeansNothingRecorded) {
    // Fills all group numbers with nameless empty groups, so there is neither a free number nor a
    // group with a matching name to reuse.
    for (uint32_t n = 1; n <= max_groups; ++n) make_group(static_cast<uint16_t>(n), {});
    select_head(1);
    EXPECT_EQ(record_named_group("Fresh"), 0);
    EXPECT_EQ(build_head_type_group(spot, "Spot", false), 0);
    // The result is not checked here; what counts is that none of the existing groups gained a
    // member.
    generate_auto_groups(auto_groups_head_types);
    for (uint32_t n = 1; n <= max_groups; ++n) EXPECT_EQ(group_at(n)->member_count, 0u);
}

// The lookup ignores letter case, so "side" finds "Side" and no second group is needed. The group
// then takes the spelling that was passed in.
TEST_F(Groups, NamedGroupRecordsIntoTheGroupOfThatName) {
    Group* g = make_group(6, {});
    std::snprintf(g->name, 16, "Side");
    select_head(7);
    ASSERT_EQ(record_named_group("side"), 1);
    EXPECT_EQ(members(6), std::vector<uint32_t>({7}));
    EXPECT_STREQ(group_at(6)->name, "side");
}

TEST_F(Groups, DimmerGroupsByGelNumberSkipOnlyGelsOneAndTwo) {
    // The dimmers sit on channels 200 to 204, so gel 0 covers the first and the last of them and
    // gel 5 covers 203.
    const uint16_t gels[] = {0, 1, 2, 5, 0};
    for (uint32_t k = 0; k < 5; ++k) {
        patch_personality_at(200 + k, 50 + k, generic_dimmer(), "");
        at(200 + k).gel = gels[k];
    }
    rebuild_patch_indexes();
    ASSERT_EQ(generate_auto_groups(auto_groups_dimmers), 1);
    // Searches by name and gives an empty list when no group has it, which is what the cases for
    // gels 1 and 2 expect.
    auto named = [](const std::string& name) {
        for (uint32_t n = 1; n <= 40; ++n)
            if (group_at(n) && name == group_at(n)->name) return members(n);
        return std::vector<uint32_t>{};
    };
    struct Case { uint16_t gel; std::vector<uint32_t> heads; };
    const Case cases[] = {{0, {200, 204}}, {1, {}}, {2, {}}, {5, {203}}};
    for (const Case& c : cases)
        EXPECT_EQ(named(std::string("Dim ") + gel_display_name(c.gel)), c.heads) << c.gel;
    clear_grid_table();
}

TEST_F(Groups, AutoGroupsByGelText) {
    std::snprintf(at(101).text, sizeof at(101).text, "Blue");
    std::snprintf(at(103).text, sizeof at(103).text, "Red");
    ASSERT_EQ(generate_auto_groups(auto_groups_head_types), 1);
    EXPECT_EQ(last_message(), "Generated auto groups");
    // Without this flag the test would pass when no group called "Wash Blue" was made, since the
    // member check inside the loop would not run.
    bool blue = false;
    for (uint32_t n = 1; n <= 10; ++n)
        if (group_at(n) && std::strcmp(group_at(n)->name, "Wash Blue") == 0) {
            blue = true;
            EXPECT_EQ(members(n), std::vector<uint32_t>({101}));
        }
    EXPECT_TRUE(blue);
    clear_grid_table();
}

}  // namespace
