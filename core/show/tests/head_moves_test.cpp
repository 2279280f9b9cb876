/*
 * Checks that moving or copying a head takes its programming along: cue entries, effects, groups,
 * layout items and the link to the visualiser. Tests patch heads, put cues and effects straight
 * into the tables, run the operation and read the tables back. Most of the rules come down to
 * shifting channel numbers by the distance between the old and new address, and to refusing before
 * anything is changed. Objects that a test creates outside the fixture's tables are freed by the
 * test itself.
 */
#include "core/show/fx_table.h"
#include "core/show/tests/show_fixture.h"

#include "core/show/head_moves.h"
#include "core/show/layout_items.h"

namespace {

class HeadMoves : public ShowTest {
protected:
    Personality* big = nullptr;
    Personality* dimmer = nullptr;
    void SetUp() override {
        ShowTest::SetUp();
        std::vector<int> attributes(16, 0);
        // Sixteen attributes give a head sixteen channels wide, so that moves by a short distance
        // overlap their own source.
        big = make_type("Big", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
        dimmer = generic_dimmer();
    }
    // The override list is reached through its stack and so has to be freed first. The slot is
    // cleared before the base class tears down the show, so that no freed stack is left in the
    // table.
    void TearDown() override {
        for (auto& s : cue_stack_table) {
            if (s) free_override_list(s->override_list);
            free_cue_stack(s);
            s = nullptr;
        }
        ShowTest::TearDown();
    }
    // Builds a cue of exactly the given entries and puts it in the table. The slot is overwritten
    // without a look at its old content, so a test uses each cue number once.
    static Cue* cue_with(uint16_t n, std::initializer_list<std::pair<uint32_t, uint8_t>> entries) {
        Cue* c = new_cue(n, static_cast<uint32_t>(entries.size()), 0);
        uint32_t i = 0;
        for (auto e : entries) c->entries[i++] = {e.first, e.second, 0, 0};
        cue_table[n] = c;
        return c;
    }
    // Gives 0 for a channel that is not in the cue, the same as for an entry at level 0. Use
    // cue_has where that difference matters.
    static uint8_t cue_value(uint16_t n, uint32_t ch) {
        for (uint32_t i = 0; i < cue_table[n]->entry_count; ++i)
            if (cue_table[n]->entries[i].channel == ch) return cue_table[n]->entries[i].level;
        return 0;
    }
    static bool cue_has(uint16_t n, uint32_t ch) {
        for (uint32_t i = 0; i < cue_table[n]->entry_count; ++i)
            if (cue_table[n]->entries[i].channel == ch) return true;
        return false;
    }
};

TEST_F(HeadMoves, MovingUpKeepsProgrammingGroupsAndFx) {
    patch(1, 5, big);
    ASSERT_NE(create_head_layout_item(1), 0u);
    // The head covers 1 to 16 and goes to 9 to 24, so 9 to 16 are both source and destination.
    // Channel 9 must end with 10 from channel 1, while its own 90 goes to 17. Moving the entries
    // upwards one at a time in ascending order would overwrite the 90 before it was carried on.
    cue_with(1, {{1, 10}, {9, 90}, {16, 160}});
    FxInstance* fx = new_fx_instance(1, 0, 0, 0);
    fx->channels[0].channel = 3;
    cue_table[1]->fx_list = fx;
    make_group(2, {1});
    ASSERT_EQ(move_head_to_address(1, 9, false), 1);
    EXPECT_EQ(at(9).personality, big);
    EXPECT_EQ(at(9).head_number, 5u);
    EXPECT_EQ(at(24).head_offset, 15);
    EXPECT_EQ(at(1).personality, nullptr);
    EXPECT_EQ(cue_value(1, 9), 10);
    EXPECT_EQ(cue_value(1, 17), 90);
    EXPECT_EQ(cue_value(1, 24), 160);
    EXPECT_FALSE(cue_has(1, 1));
    // Effect channels shift by the same distance of eight: 3 becomes 11.
    EXPECT_EQ(cue_table[1]->fx_list->channels[0].channel, 11u);
    EXPECT_EQ(group_at(2)->member_count, 1u);
    EXPECT_EQ(group_at(2)->members[0], 9u);
    ASSERT_NE(layout_item_list, nullptr);
    EXPECT_EQ(layout_item_list->channel, 9u);  // the layout item follows its head
    clear_layout_items();
    // The effect is freed here and its pointer cleared, so the cue is left without a pointer to
    // freed memory.
    free_fx_instance(cue_table[1]->fx_list);
    cue_table[1]->fx_list = nullptr;
}

TEST_F(HeadMoves, OccupantsAreAskedAboutThenMovedAside) {
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    patch(20, 3, dimmer);
    // The head at 1 is in the way and needs another place. Channel 2 is taken, so it ends at 3,
    // and the dimmer at 2 stays where it is.
    ASSERT_EQ(move_head_to_address(20, 1, false), 1);
    EXPECT_EQ(std::string(last_confirm_question()), "Move aside head(s) Dimmer no 1 at this address?  Are you sure?");
    EXPECT_EQ(at(1).head_number, 3u);
    EXPECT_EQ(at(2).head_number, 2u);
    // The first free run from the search start.
    EXPECT_EQ(at(3).head_number, 1u);
}

TEST_F(HeadMoves, HeadsMovedAsideCanEndUnpatched) {
    console_settings.heads_moved_aside_unpatched = true;
    patch(1, 1, dimmer);
    patch(20, 3, dimmer);
    ASSERT_EQ(move_head_to_address(20, 1, true), 1);
    EXPECT_EQ(at(2).head_number, 1u);
    // With this setting the displaced head keeps its number and a channel, but is marked as having
    // no output.
    EXPECT_TRUE(at(2).patch_flags & patch_no_output);
}

TEST_F(HeadMoves, RefusalsLeaveThePatch) {
    patch(1, 1, big);
    patch(20, 2, dimmer);
    at(20).patch_flags |= patch_user_reserved;
    // Sixteen channels from 10 reach up to 25 and so include the reserved dimmer at 20, although
    // the address itself is free.
    EXPECT_EQ(move_head_to_address(1, 10, true), 0);
    EXPECT_EQ(last_message(), "Destination channels can not be moved by current User");
    // From 500 the head would need channels up to 515, past the 512 of a universe.
    EXPECT_EQ(move_head_to_address(1, 500, true), 0);
    EXPECT_EQ(last_message(), "DMX chan out of range");
    EXPECT_EQ(at(1).personality, big);
    at(1).patch_flags |= patch_no_output;
    ASSERT_EQ(move_head_to_address(1, 1, true), 1);  // its own address only repatches it
    EXPECT_FALSE(at(1).patch_flags & patch_no_output);
}

TEST_F(HeadMoves, CopiedHeadGetsNewNumbersAndTheSameProgramming) {
    patch(1, 7, dimmer);
    at(1).extra_addresses[0] = 300;
    cue_with(4, {{1, 200}});
    make_group(3, {1});
    ASSERT_EQ(copy_head_to_address(1, 50), 1);
    EXPECT_EQ(at(50).personality, dimmer);
    // A head number names one head, so the copy must not share the 7 of its source.
    EXPECT_NE(at(50).head_number, 7u);
    EXPECT_EQ(at(50).extra_addresses[0], 0u);  // the extra addresses stay with the source
    EXPECT_EQ(cue_value(4, 50), 200);
    EXPECT_EQ(cue_value(4, 1), 200);
    EXPECT_EQ(group_at(3)->member_count, 2u);
    EXPECT_EQ(group_at(3)->members[1], 50u);
    // The first copy now occupies 50. Unlike a move, a copy does not push occupants aside.
    EXPECT_EQ(copy_head_to_address(1, 50), 0);
    EXPECT_EQ(last_message(), "Destination contains patched channels");
    // One head in the programmer is enough to refuse, even though channel 60 is free.
    at(1).selection_flags |= SEL_IN_PROGRAMMER;
    EXPECT_EQ(copy_head_to_address(1, 60), 0);
    EXPECT_EQ(last_message(), "Programmer must be clear before copying heads");
    at(1).selection_flags &= ~SEL_IN_PROGRAMMER;
}

TEST_F(HeadMoves, ProgrammingCopiesOnlyBetweenOneType) {
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    patch(10, 3, big);
    cue_with(1, {{1, 50}, {2, 9}});
    EXPECT_EQ(copy_head_programming(1, 10, false), 0);
    EXPECT_EQ(last_message(), "Can only copy between same head types");
    // Head 2 already has a value in cue 1, so the copy is refused and the 9 stays. With the last
    // argument true the value is replaced by the 50 of head 1.
    EXPECT_EQ(copy_head_programming(1, 2, false), 0);
    EXPECT_EQ(last_message(), "Target head used in programming already");
    EXPECT_EQ(cue_value(1, 2), 9);
    ASSERT_EQ(copy_head_programming(1, 2, true), 1);
    EXPECT_EQ(cue_value(1, 2), 50);
}

TEST_F(HeadMoves, EntryOperations) {
    cue_with(2, {{5, 1}, {9, 2}});
    ASSERT_EQ(set_cue_channel(7, 33, 0, nullptr, 2), 1);
    ASSERT_EQ(cue_table[2]->entry_count, 3u);
    EXPECT_EQ(cue_table[2]->entries[1].channel, 7u);  // kept in channel order
    // There is no cue 99, and the call does not create one.
    EXPECT_EQ(set_cue_channel(7, 44, 0, nullptr, 99), 0);
    // A failed allocation must leave the cue with the three entries it had.
    fail_next_show_allocations(1);
    EXPECT_EQ(set_cue_channel(8, 1, 0, nullptr, 2), 0);
    EXPECT_EQ(cue_table[2]->entry_count, 3u);
    // Starts without a list: the first entry creates it through the pointer passed in, and the
    // caller then owns it.
    OverrideList* list = nullptr;
    ASSERT_EQ(set_channel_list_entry(4, 10, 1, &list), 1);
    ASSERT_EQ(copy_channel_list_entry(4, 6, &list), 1);
    ASSERT_EQ(list->count, 2u);
    EXPECT_EQ(list->entries[1].channel, 6u);
    // Packs level and reference into one number to compare both at once: 10 in the low byte and 1
    // above it make 266.
    EXPECT_EQ(uint32_t(list->entries[1].level) | uint32_t(list->entries[1].reference) << 8, 10u | 1u << 8);
    free_override_list(list);
    make_group(1, {3});
    // Adding a head that is already a member reports success and adds no duplicate.
    EXPECT_EQ(add_head_to_group(3, 1), 1);
    EXPECT_EQ(group_at(1)->member_count, 1u);
    EXPECT_EQ(add_head_to_group(8, 1), 1);
    EXPECT_EQ(group_at(1)->member_count, 2u);
}

// A stack's override list that takes a channel, new or overwritten, flags its stack changed.
TEST_F(HeadMoves, OverrideListEntriesFlagTheirStack) {
    CueStack* stack = new_cue_stack(3);
    ASSERT_NE(stack, nullptr);
    cue_stack_table[3] = stack;
    // Channel 4 is set twice: the first pass adds the entry, the second overwrites it. The flags
    // are cleared before each pass so that both have to set the flag themselves. The call receives
    // just the address of the stack's own list pointer, nothing else that names the stack.
    for (uint32_t ch : {4u, 4u}) {
        stack->stack_flags = 0;
        ASSERT_EQ(set_channel_list_entry(ch, 10, 0, &stack->override_list), 1);
        EXPECT_TRUE(stack->stack_flags & stack_channel_list_changed);
    }
    EXPECT_EQ(stack->override_list->count, 1u);
}

// An FX recorded on groups names groups, not channels: the channel operations leave it alone.
TEST_F(HeadMoves, FxOnGroupsAreLeftAlone) {
    FxInstance* fx = new_fx_instance(1, 0, 0, 0);
    fx->layout_flags = fx_on_groups;
    // With the group flag set this 3 is a group number. The calls still return 1, so a caller does
    // not take the skipped instance for a failure.
    fx->channels[0].channel = 3;
    const FxChannelEntry entry = fx->channels[0];
    EXPECT_EQ(set_fx_instance_channel(7, &entry, &fx), 1);
    EXPECT_EQ(copy_fx_instance_channel(3, 8, &fx, false), 1);
    EXPECT_EQ(copy_fx_instance_channel(3, 9, &fx, true), 1);
    ASSERT_EQ(fx->channel_count, 1u);
    EXPECT_EQ(fx->channels[0].channel, 3u);
    free_fx_instance(fx);
}

// A head type without channels has nothing to copy: the copy only rebuilds the indexes.
TEST_F(HeadMoves, AHeadOfNoChannelsCopiesNothing) {
    Personality* empty = make_type("Empty", {});
    // The slot is filled directly instead of by patching, so the usage count stays 0 and would
    // reveal any use the copy added.
    at(10).personality = empty;
    at(10).head_offset = 0;
    ASSERT_EQ(copy_head_to_address(10, 20), 1);
    EXPECT_EQ(at(20).personality, nullptr);
    EXPECT_EQ(empty->usage_count, 0u);
    // The slot was set by hand, so it is cleared by hand as well.
    at(10).personality = nullptr;
}

// An FX instance with a step area takes a new channel like any other: the larger instance keeps
// the area, the pairs and the members it had.
TEST_F(HeadMoves, FxWithAStepAreaTakesNewChannels) {
    // One channel and a step area of width 3 with 2 columns, which makes the six bytes filled
    // below with 10 to 15.
    FxInstance* fx = new_fx_instance(1, 3, 2, 1);
    ASSERT_NE(fx, nullptr);
    fx->channels[0].channel = 3;
    for (uint8_t i = 0; i < 6; ++i) fx->area[i] = uint8_t(10 + i);
    fx->pairs[0] = 77;
    fx->pairs[1] = 88;
    // A copy of the entry, not a reference into the instance: adding a channel can replace the
    // instance through the pointer passed, and the source must outlive that.
    const FxChannelEntry entry = fx->channels[0];
    ASSERT_EQ(set_fx_instance_channel(7, &entry, &fx), 1);
    ASSERT_EQ(fx->channel_count, 2u);
    EXPECT_EQ(fx->channels[0].channel, 3u);
    EXPECT_EQ(fx->channels[1].channel, 7u);
    ASSERT_NE(fx->area, nullptr);
    EXPECT_EQ(fx->area_columns, 2u);
    EXPECT_EQ(fx->area_width, 3u);
    for (uint8_t i = 0; i < 6; ++i) EXPECT_EQ(fx->area[i], 10 + i) << int(i);
    EXPECT_EQ(fx->pairs[0], 77u);
    EXPECT_EQ(fx->pairs[1], 88u);
    ASSERT_EQ(copy_fx_instance_channel(3, 9, &fx, false), 1);
    EXPECT_EQ(fx->channel_count, 3u);
    // The last byte of the area is checked again after the second growth, where a copy that was
    // too short would lose it.
    EXPECT_EQ(fx->area[5], 15);
    free_fx_instance(fx);
}

// The Capture visualiser hears that the head leaves and is patched again at its new channels.
TEST_F(HeadMoves, TheCaptureLinkHearsOfTheMovedHead) {
    patch(1, 4, big);
    // Switched on after the head is patched and with the record cleared, so that only the move is
    // recorded.
    vis_patch_mode = 4;
    show_link_calls.capture_patched.clear();
    ASSERT_EQ(move_head_to_address(1, 40, true), 1);
    vis_patch_mode = 0;
    EXPECT_EQ(at(40).personality, big);
    // One entry for the whole head at its first channel, not one for each of its sixteen channels.
    EXPECT_EQ(show_link_calls.capture_patched, std::vector<uint32_t>{40});
}

TEST_F(HeadMoves, CopiedSlotShiftsItsLinks) {
    patch(1, 1, big);
    at(2).fine_link = 3;
    at(2).extra_addresses[1] = 400;
    const uint32_t changes = patch_change_count;
    // A shift of 100 applies to the slot's own links: head start 1 becomes 101 and the fine link 3
    // becomes 103. A pair link of 0 means no link and must stay 0, not turn into 100. The pointer
    // to the next patched slot is not carried over.
    copy_channel_slot(2, 102);
    EXPECT_EQ(patch_change_count, changes + 1) << "counted for the other consoles";
    EXPECT_EQ(at(102).channel, 102u);
    EXPECT_EQ(at(102).head_start, 101u);
    EXPECT_EQ(at(102).fine_link, 103u);
    EXPECT_EQ(at(102).pair_link, 0u);
    EXPECT_EQ(at(102).extra_addresses[1], 400u);   // a moved head keeps its extra addresses
    EXPECT_EQ(at(102).next_patched, nullptr);
    clear_channel_slot(102);
}

}  // namespace
