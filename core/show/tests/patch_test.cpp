/*
 * Patches heads of small made-up types and checks the indexes, flags, links and messages that
 * result, from single heads to heads made of several parts. Tests describe a type with make_type,
 * place it with patch, patch_personality_at or patch_heads, feed command text through type, and
 * then read channel state through at. Lookup tables are derived data, so a test that changes patch
 * flags or settings directly calls rebuild_patch_indexes before it relies on them. DMX channels
 * count from 1 with 512 to a universe, while universe tables count from 0.
 */
#include "core/programmer/programmer.h"
#include "core/show/tests/show_fixture.h"

#include "core/engine/control_surface.h"
#include "core/show/grid_store.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"
#include "core/input/subsystem_hooks.h"

#include <vector>

namespace {

using PatchIndexes = ShowTest;

TEST_F(PatchIndexes, EmptyPatchRebuildsToNothing) {
    channel_order_list[0] = 77;
    engine::ControlSurface& surface = engine::control_surface();
    // One fader on every wing is set to no function, so that finding it as a channel fader
    // afterwards proves the rebuild configured that wing again.
    for (uint32_t w = 0; w < engine::wing_count; ++w) {
        surface.wing_mode[w] = engine::wing_dmx_channels;
        surface.fader_table[10 + 24 * w].type = engine::fader_none;
    }
    EXPECT_EQ(rebuild_patch_indexes(), 1);
    EXPECT_EQ(patched_head_count, 0u);
    EXPECT_EQ(patched_channel_count, 0u);
    EXPECT_EQ(universe_in_use[0], 0);
    EXPECT_EQ(head_number_index[1], 0u);
    EXPECT_EQ(channel_order_list[0], 77u);  // no selection: copied list is empty
    for (uint32_t w = 0; w < engine::wing_count; ++w)   // every wing's faders were configured again
        EXPECT_EQ(surface.fader_table[10 + 24 * w].type, engine::fader_channel) << w;
    // The control surface is shared by the whole program and has to be put back for the tests that
    // follow.
    engine::reset_control_surface();
}

TEST_F(PatchIndexes, PlainHeadQueriesAndIndex) {
    Personality* six = make_type("six", {0, 2, 4, 5, 6, 8});
    patch(10, 5, six);
    // Two tables lead from a number to a head: head_number_index gives its last channel, 10 + 6 -
    // 1 = 15, and head_lookup_table gives its first, 10.
    EXPECT_EQ(head_number_index[5], 15u);
    EXPECT_EQ(head_base_channel(13), 10u);
    EXPECT_EQ(head_part_base_channel(13), 10u);
    EXPECT_EQ(head_channel_count(13), 6u);
    EXPECT_EQ(head_lookup_table[5], 10u);
    EXPECT_EQ(patched_channel_count, 6u);
    // Positions in the patch order count channels from 0, so the third channel of the first head
    // is at 2.
    EXPECT_EQ(at(12).order_position, 2u);
    EXPECT_EQ(six->usage_count, 1);
}

// Two separate heads with number 7 make the number ambiguous: head_number_index drops to 0, while
// head_lookup_table still gives the first of them. The mark is found on both heads and not just on
// the later one.
TEST_F(PatchIndexes, SharedNumberMarksDuplicates) {
    Personality* two = make_type("two", {0, 6});
    patch(1, 7, two);
    patch(20, 7, two);
    EXPECT_TRUE(at(1).selection_flags & SEL_DUPLICATE_NUMBER);
    EXPECT_TRUE(at(21).selection_flags & SEL_DUPLICATE_NUMBER);
    EXPECT_EQ(head_number_index[7], 0u);
    EXPECT_EQ(head_lookup_table[7], 1u);
}

// A colour head and a dimmer under one number are a pair and not a clash. Each colour channel is
// linked to the dimmer's channel 10, and the duplicate mark stays off.
TEST_F(PatchIndexes, VirtualDimmerLinksColourHead) {
    Personality* rgb = generic_rgb();
    Personality* dimmer = generic_dimmer();
    patch(1, 3, rgb);
    patch(10, 3, dimmer);
    for (uint32_t c = 1; c <= 3; ++c) {
        EXPECT_EQ(at(c).vdim_link, 10u) << c;
        EXPECT_FALSE(at(c).selection_flags & SEL_DUPLICATE_NUMBER) << c;
    }
    EXPECT_TRUE(at(10).selection_flags & SEL_VDIM_ENTRY);
    // The recording holds posts from both patch calls and their rebuilds, so the test looks for a
    // matching one anywhere instead of at a fixed position.
    bool posted = false;
    const std::vector<std::pair<uint32_t, uint32_t>> links{{1, 10}, {2, 10}, {3, 10}};
    for (const EnginePost& p : recorded_engine_posts()) posted |= p.command == engine::cmd_channel_pairs && p.links == links;
    EXPECT_TRUE(posted);
    EXPECT_EQ(head_virtual_dimmer_channel(1), 10u);
}

TEST_F(PatchIndexes, NoOutputHeadSortsLastAndLeavesUniverseFree) {
    reset(2);
    Personality* d = generic_dimmer();
    patch(600, 1, d);
    patch(5, 2, d);
    // The flag is written straight into the channel, which updates no index; the rebuild below
    // makes it count.
    at(5).patch_flags |= patch_no_output;
    patch_sort_mode = 7;
    rebuild_patch_indexes();
    EXPECT_EQ(head_start_order[0], 600u);
    EXPECT_EQ(head_start_order[1], 5u);
    // Channel 5 belongs to universe 0, where its head is the only one and has no output. Channel
    // 600 is (600 - 1) / 512 = 1, so only that universe is in use.
    EXPECT_EQ(universe_in_use[0], 0);
    EXPECT_EQ(universe_in_use[1], 1);
    // The sort mode is a global and would otherwise change the order in later tests.
    patch_sort_mode = 0;
}

TEST_F(PatchIndexes, HeadAcrossUniversesUsesItsStartUniverse) {
    reset(2);
    Personality* twelve = make_type("twelve", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // The head covers 510 to 521 and so reaches over the boundary at 513, but only the universe of
    // its first channel is marked.
    patch(510, 1, twelve);
    EXPECT_EQ(universe_in_use[0], 1);
    EXPECT_EQ(universe_in_use[1], 0);
}

TEST_F(PatchIndexes, NextFreeNumberSkipsPixelMapNumbers) {
    reset(64);
    Personality* d = generic_dimmer();
    patch(1, 1, d);
    patch(2, 2, d);
    patch(3, 3, d);
    patch(100, 32001, d);
    at(100).patch_flags |= patch_pixmap_std;
    // The two searches stay in their own areas: from 1 the heads 1 to 3 are passed and 4 is free,
    // and from 32001 the next number is 32002.
    EXPECT_EQ(next_free_head_number(1), 4u);
    EXPECT_EQ(next_free_head_number(32001), 32002u);
}

using Patching = ShowTest;

TEST_F(Patching, FitCheckAllowsTheLastChannel) {
    reset(64);
    Personality* twenty = make_type("twenty", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    // With 64 universes the last channel is 64 * 512 = 32768. Twenty channels from 32750 would end
    // at 32769, one too many.
    EXPECT_EQ(check_head_fits(32750, twenty), 0);
    EXPECT_EQ(last_message(), "Can not fit head here");
    EXPECT_EQ(check_head_fits(32748, twenty), 1);
    EXPECT_EQ(check_head_fits(32749, twenty), 1);  // its last channel is the console's last
    EXPECT_EQ(find_free_address(32749, twenty), 32749u);
}

TEST_F(Patching, DimmerOnTheLastChannelOfOneUniverse) {
    Personality* d = generic_dimmer();
    EXPECT_EQ(check_head_fits(512, d), 1);
    EXPECT_EQ(find_free_address(512, d), 512u);
    EXPECT_EQ(patch_personality_at(512, 1, d, "Dimmer"), 1);
    // Four channels from 510 would end at 513 in a table of 512.
    EXPECT_EQ(patch_personality_at(510, 2, make_type("four", {0, 1, 2, 3}), "x"), 0);  // would leave the table
    rebuild_patch_indexes();
    EXPECT_EQ(select_head(512), 1);
    EXPECT_TRUE(at(512).selection_flags & SEL_SELECTED);
}

// A universe about to be re-sent: its heads become replaceable and the patch window (3) redraws;
// a universe beyond the console's changes nothing.
TEST_F(Patching, AResentUniverseMarksItsHeadsAndRedrawsThePatchWindow) {
    // The hook is a lambda without captures, so the list it fills must be static. Being static it
    // outlives the test, hence the clear before use.
    static std::vector<int> marked;
    marked.clear();
    set_subsystem_hook(SubsystemHook::mark_window_dirty, [](const HookArgs& a) { return marked.push_back(a.a), 0; });
    Personality* d = generic_dimmer();
    patch(5, 1, d);
    // The universe is counted from 0 here: 7 is outside this patch, and 0 is the one that holds
    // channel 5.
    mark_universe_heads_replaceable(7);
    EXPECT_TRUE(marked.empty());
    EXPECT_FALSE(at(5).patch_flags & patch_no_output);
    mark_universe_heads_replaceable(0);
    EXPECT_TRUE(at(5).patch_flags & patch_no_output);
    EXPECT_EQ(marked, (std::vector<int>{3}));
    // Takes the test's hook out again so that later redraws do not write into this list.
    set_subsystem_hook(SubsystemHook::mark_window_dirty, nullptr);
}

TEST_F(Patching, FitCheckRefusesOccupiedChannels) {
    Personality* d = generic_dimmer();
    patch(5, 1, d);
    // The three channels would cover 4 to 6, and 5 is taken. One occupied channel anywhere in the
    // span is enough to refuse.
    EXPECT_EQ(check_head_fits(4, make_type("three", {0, 1, 2})), 0);
    EXPECT_EQ(last_message(), "Channel already in use");
}

TEST_F(Patching, FreeAddressHonoursStartRules) {
    reset(2);
    Personality* four = make_type("four", {0, 1, 2, 3});
    four->dmx_divby = 4;
    // The start must be a multiple of 4, so the search from 1 gives 4. After a head is patched
    // there the next one is 8.
    EXPECT_EQ(find_free_address(1, four), 4u);
    Personality* high = make_type("high", {0});
    high->dmx_min = 100;
    // The minimum counts inside the universe and not from the start of the table: channel 100 of
    // the second universe is 512 + 100 = 612.
    EXPECT_EQ(find_free_address(513, high), 612u);
    patch(4, 1, four);
    EXPECT_EQ(find_free_address(1, four), 8u);
    for (uint32_t c = 4; c < 8; ++c) at(c).patch_flags |= patch_no_output;  // a head without output leaves its channels free
    EXPECT_EQ(find_free_address(1, four), 4u);
}

TEST_F(Patching, FreeChannelsWrapsBelowTheStart) {
    Personality* d = generic_dimmer();
    for (uint32_t c = 100; c <= 512; ++c) patch_personality_at(c, c, d, "d");
    // Nothing is free from 200 up, so the search begins again at 1. A result of 0 means that no
    // run was found, which cannot be confused with an address because those begin at 1.
    EXPECT_EQ(find_free_channels(3, 200), 1u);
    EXPECT_EQ(find_free_channels(3, 2), 2u);
    // Leaves only channels 1 and 2 free, so a run of two can be found by wrapping but a run of
    // three cannot.
    for (uint32_t c = 3; c < 100; ++c) patch_personality_at(c, c, d, "d");
    EXPECT_EQ(find_free_channels(3, 2), 0u);  // no wrap from the first channels
    EXPECT_EQ(find_free_channels(2, 200), 1u);
    EXPECT_EQ(find_free_channels(3, 200), 0u);
}

TEST_F(Patching, LinksCoarseFineAndPanTilt) {
    Personality* spot = generic_spot_16ch();
    patch(1, 1, spot);
    EXPECT_EQ(at(3).fine_link, 4u);  // pan coarse -> pan fine
    EXPECT_EQ(at(4).pair_link, 4u);  // fine without swap points at itself
    EXPECT_EQ(at(5).fine_link, 6u);
    EXPECT_TRUE(at(3).patch_flags & patch_coarse);
    EXPECT_EQ(at(3).patch_flags & patch_group_mask, 0x30u);
    // Patching also loads the channels with the start values of their type, so the output does not
    // begin at zero everywhere.
    EXPECT_EQ(at(1).value, 0);
    EXPECT_EQ(at(2).value, 10);  // shutter default
}

TEST_F(Patching, OutputOffAndOnFromText) {
    Personality* d = make_type("two", {0, 6});
    patch(1, 1, d);
    // The text "u" turns the head's output off and "P" turns it on again. Neither moves the head,
    // and both act on the whole head even though only its first channel is passed.
    type("u");
    EXPECT_EQ(move_head_from_text(&at(1), true), 1);
    EXPECT_TRUE(at(1).patch_flags & patch_no_output);
    EXPECT_TRUE(at(2).patch_flags & patch_no_output);
    type("P");
    EXPECT_EQ(move_head_from_text(&at(1), true), 1);
    EXPECT_FALSE(at(2).patch_flags & patch_no_output);
}

TEST_F(Patching, MoveFromTextAdvancesTheNextAddress) {
    Personality* two = make_type("two", {0, 6});
    patch(1, 4, two);
    type("20");
    EXPECT_EQ(move_head_from_text(&at(1), true), 1);
    EXPECT_EQ(at(20).personality, two);
    EXPECT_EQ(at(1).personality, nullptr);
    EXPECT_EQ(last_message(), "Moved head 4 to DMX 1-20");
    // The next address is the new start plus the head's width, 20 + 2 = 22, so heads placed one
    // after another do not overlap.
    EXPECT_EQ(patch_address_state.next_address, 22u);
    EXPECT_EQ(head_number_index[4], 21u);
}

TEST_F(Patching, PlusSearchWithoutRoom) {
    Personality* d = generic_dimmer();
    for (uint32_t c = 1; c <= 512; ++c) patch_personality_at(c, c, d, "d");
    rebuild_patch_indexes();
    // A leading plus asks for the first free place from that address on. The universe is full, so
    // the call returns 0 and reports an error.
    type("+500");
    EXPECT_EQ(move_head_from_text(&at(1), true), 0);
    EXPECT_EQ(last_message(), "No space at/after this address");
    EXPECT_TRUE(last_message_is_error());
}

TEST_F(Patching, ExtraAddressesFromText) {
    reset(30);
    Personality* four = make_type("four", {0, 1, 2, 3});
    patch(100, 1, four);
    // Addresses are joined by plus signs, and universe and channel may be separated by a hyphen or
    // a dot: 2-1 is 512 + 1 = 513 and 3.1 is 2 * 512 + 1 = 1025.
    EXPECT_EQ(set_extra_addresses_from_text(100, "1-10+2-1+3.1"), 1);
    EXPECT_EQ(at(100).extra_addresses[0], 10u);
    EXPECT_EQ(at(100).extra_addresses[1], 513u);
    EXPECT_EQ(at(100).extra_addresses[2], 1025u);
    for (uint32_t base : {10u, 513u, 1025u})
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_TRUE(at(base + k).patch_flags & patch_extra_address) << base + k;
            // Each extra channel points back to the channel of the head that it repeats, in the
            // same order as the head's own channels.
            EXPECT_EQ(at(base + k).extra_source, 100 + k);
        }
    // A new text replaces the whole list: 25-1 is 24 * 512 + 1 = 12289, and the marks at the
    // former addresses are taken away.
    EXPECT_EQ(set_extra_addresses_from_text(100, "25-1"), 1);
    EXPECT_EQ(at(100).extra_addresses[0], 12289u);
    EXPECT_FALSE(at(10).patch_flags & patch_extra_address);
}

TEST_F(Patching, SixthExtraAddressIsRefused) {
    Personality* d = generic_dimmer();
    patch(1, 1, d);
    // The limit of six includes the main address, so five extra ones fit. The call returns 0 at
    // the sixth, but the five read before it stay stored, as the 14 in the last slot shows.
    EXPECT_EQ(set_extra_addresses_from_text(1, "10+11+12+13+14+15+16"), 0);
    EXPECT_EQ(last_message(), "Max 6 DMX addresses");
    EXPECT_EQ(at(1).extra_addresses[4], 14u);
}

TEST_F(Patching, ExtraAddressAtTheTableEndStaysInside) {
    Personality* four = make_type("four", {0, 1, 2, 3});
    patch(1, 1, four);
    // The head has four channels but only one lies inside the table from 512 on, so a single link
    // is posted and the other three are dropped.
    EXPECT_EQ(set_extra_addresses_from_text(1, "512"), 1);
    EXPECT_EQ(at(1).extra_addresses[0], 512u);
    EXPECT_TRUE(at(512).patch_flags & patch_extra_address);
    refresh_all_extra_address_links();  // the sanitizer watches the slot after the last
    EXPECT_EQ(recorded_engine_posts().back().command, engine::cmd_channel_links);
    EXPECT_EQ(recorded_engine_posts().back().links.size(), 1u);
}

TEST_F(Patching, UnpatchRefusedWhileUsedInACueChangesNothing) {
    Personality* two = make_type("two", {0, 6});
    patch(1, 1, two);
    select_head(1);
    set_channel_programmer_value(1, 200, nullptr);
    Cue* cue = new_cue(1, 1, 0);
    // The cue uses the head's second channel and not its first, so the check has to cover the
    // whole head.
    cue->entries[0] = {2, 100, 0, 0};
    cue_table[1] = cue;
    // Refusal has to come before anything is changed: patch, selection, programmer level and usage
    // count are all compared with the state before the call.
    EXPECT_EQ(unpatch_head(1, false), 0);
    EXPECT_EQ(last_message(), "Head used in programming");
    EXPECT_EQ(at(1).personality, two);
    EXPECT_TRUE(at(1).selection_flags & SEL_SELECTED);
    EXPECT_EQ(programmer_entry(1).level, 200);  // still in the programmer
    EXPECT_EQ(two->usage_count, 1);

    // With the second argument true the head goes although the cue uses it, and its entry is taken
    // out of the cue as well. Channel 2 is passed to show that a later channel still removes the
    // head from its start.
    EXPECT_EQ(unpatch_head(2, true), 1);
    EXPECT_EQ(cue->entry_count, 0u);
    EXPECT_EQ(at(1).personality, nullptr);
    EXPECT_EQ(selected_head_list.first, nullptr);
    EXPECT_EQ(two->usage_count, 0);
    EXPECT_EQ(patched_head_list, nullptr);
    EXPECT_EQ(recorded_engine_posts().back().command, engine::cmd_channel_clear);
}

// Unpatching a head made of parts from a later part takes the whole head, and only that head,
// out of the programmer: the head patched after it keeps its level.
TEST_F(Patching, UnpatchFromALaterPartLeavesTheNextHeadInTheProgrammer) {
    Personality* cell = make_type("Cell", {0, 16}, person_repeat);
    cell->element_count = 3;
    // patch_heads takes the type from this global, so it is set just for the call and cleared
    // before anything else is patched.
    current_personality = cell;
    ASSERT_EQ(patch_heads(1, 1, 0, 1, false, nullptr), 1u);  // parts at 1, 3 and 5
    current_personality = nullptr;
    patch(7, 10, generic_dimmer());
    deselect_all_heads();
    set_channel_programmer_value(5, 100, nullptr);
    set_channel_programmer_value(7, 200, nullptr);
    // The head spans channels 1 to 6. Its six channels counted from 5 instead of from its base
    // would reach 10 and take the head on 7 with them.
    ASSERT_EQ(unpatch_head(5, true), 1);
    EXPECT_EQ(at(1).personality, nullptr);
    EXPECT_EQ(at(5).personality, nullptr);
    EXPECT_FALSE(programmer_entry(5).in_use);
    EXPECT_TRUE(programmer_entry(7).in_use);
    EXPECT_EQ(programmer_entry(7).level, 200);
}

// Taking a head made of parts out of the programmer never reaches the head patched after it:
// not from a later part, nor from a main part that follows its elements.
TEST_F(Patching, ProgrammerRemovalOfAHeadOfPartsStopsAtItsEnd) {
    Personality* element = make_type("Pixel", {16, 17, 18});
    Personality* bar = make_type("Bar", {0, 4});
    bar->options = person_elements_before;
    // Four elements of three channels fill 1 to 12, so the main part's two channels are 13 and 14
    // and the neighbour follows directly on 15.
    bar->element_count = 4;
    bar->part_channels = 3;
    bar->other_part = element;
    current_personality = bar;
    ASSERT_EQ(patch_heads(1, 1, 0, 1, false, nullptr), 1u);  // elements at 1, 4, 7, 10; base at 13-14
    current_personality = nullptr;
    patch(15, 20, generic_dimmer());
    // Sets a level in the first and last element, the main part and the neighbour; it is run again
    // because the first removal empties entries.
    auto fill = [] {
        for (uint32_t ch : {1u, 10u, 13u, 15u}) set_channel_programmer_value(ch, 100, nullptr);
    };
    fill();
    // From channel 10 the head's full width of 14 would run to 23 and include 15. The removal has
    // to be measured from the start of the head.
    remove_head_from_programmer(10, 0);
    EXPECT_FALSE(programmer_entry(10).in_use);
    EXPECT_TRUE(programmer_entry(15).in_use);
    fill();
    // Starting from the main part, the elements lie below the given channel, so entry 1 shows that
    // the removal also reaches backwards.
    remove_head_elements_from_programmer(13);
    EXPECT_FALSE(programmer_entry(1).in_use);
    EXPECT_FALSE(programmer_entry(13).in_use);
    EXPECT_TRUE(programmer_entry(15).in_use);
}

TEST_F(Patching, RepatchByNumber) {
    reset(2);
    Personality* two = make_type("two", {0, 6});
    patch(1, 9, two);
    // The text is head number, at sign, new address and then extra addresses. Here head 9 goes to
    // 512 + 1 = 513 and also answers on 3.
    type("9@2-1+3");
    EXPECT_EQ(repatch_head_from_text(), 1);
    EXPECT_EQ(at(513).personality, two);
    EXPECT_FALSE(at(513).patch_flags & patch_no_output);
    EXPECT_EQ(at(513).extra_addresses[0], 3u);
    // The head number is looked up before anything moves, so an unknown number is refused by its
    // own message. Address 0 is refused because channels start at 1.
    type("8@2-1");
    EXPECT_EQ(repatch_head_from_text(), 0);
    EXPECT_EQ(last_message(), "Invalid head no");
    type("9@0");
    EXPECT_EQ(repatch_head_from_text(), 0);
    EXPECT_EQ(last_message(), "Invalid DMX channel");
}

TEST_F(Patching, RepatchInRelativeModeStepsFromTheHeadsAddress) {
    reset(2);
    Personality* two = make_type("two", {0, 6});
    patch(1, 9, two);
    patch_address_state.relative = true;
    patch_address_state.step = 4;
    // In relative mode the typed main address gives way to the head's own address plus the step, 1
    // + 4 = 5. The extra address 300 is still taken as typed.
    type("9@2-1+300");
    EXPECT_EQ(repatch_head_from_text(), 1);
    EXPECT_EQ(at(5).personality, two);
    EXPECT_EQ(at(513).personality, nullptr);
    EXPECT_EQ(at(5).extra_addresses[0], 300u);
    EXPECT_TRUE(patch_address_state.relative);
}

TEST_F(Patching, ExtraAddressLinksOfAHeadFromAnyOfItsChannels) {
    Personality* two = make_type("two", {0, 6});
    patch(1, 9, two);
    patch(20, 10, two);
    set_extra_addresses_from_text(1, "100");
    // Clears the mark by hand so that its return proves the links were really made again.
    at(100).patch_flags &= ~patch_extra_address;
    // This function wants the head's first channel and returns 0 for channel 2. Its counterpart
    // finds the first channel itself; for channel 21 it returns 0 because that head has no extra
    // addresses.
    EXPECT_EQ(refresh_extra_address_links(2), 0);
    EXPECT_EQ(refresh_extra_address_links_of_head(21), 0);
    EXPECT_EQ(refresh_extra_address_links_of_head(2), 1);
    EXPECT_TRUE(at(100).patch_flags & patch_extra_address);
}

TEST_F(Patching, FailedRepatchLeavesTheHeadAsItWas) {
    Personality* two = make_type("two", {0, 6});
    Personality* d = generic_dimmer();
    patch(1, 9, two);
    set_extra_addresses_from_text(1, "100");
    patch(300, 1, d);
    at(300).patch_flags |= patch_user_reserved;  // the head there cannot be moved aside
    // The target is occupied by a head that may not be displaced, so the move fails. Output flag,
    // extra address and its mark must then be as before, or the head would stop sending at its old
    // address.
    type("9@300");
    EXPECT_EQ(repatch_head_from_text(), 0);
    EXPECT_EQ(last_message(), "Repatch main DMX chan failed");
    EXPECT_EQ(at(1).personality, two);
    EXPECT_FALSE(at(1).patch_flags & patch_no_output);
    EXPECT_EQ(at(1).extra_addresses[0], 100u);
    EXPECT_TRUE(at(100).patch_flags & patch_extra_address);
}

TEST_F(Patching, HeadNumberFromText) {
    Personality* d = generic_dimmer();
    patch(1, 1, d);
    // The part after the slash is the step for the next head. The shared next_address field holds
    // a head number here, 40 + 5 = 45, and not a DMX address as after a move.
    type("40/5");
    EXPECT_EQ(set_head_number_from_text(&at(1), true), 1);
    EXPECT_EQ(at(1).head_number, 40u);
    EXPECT_EQ(patch_address_state.next_address, 45u);
    // A number that is too high is limited to the maximum, while 0 is refused.
    type("70000");
    set_head_number_from_text(&at(1), true);
    EXPECT_EQ(at(1).head_number, max_head_number);
    type("0");
    EXPECT_EQ(set_head_number_from_text(&at(1), true), 0);
}

// A head renumbered in the patch window stays in its grid cell and 3D item under its new number
// once the command ends and the grids are refreshed.
TEST_F(Patching, RenumberedHeadKeepsItsGridCellAndLayoutItem) {
    patch(1, 5, generic_dimmer());
    ASSERT_EQ(resize_grid(1, 2, 1), 1);
    // The cell stores a head number and not a channel, so renumbering would leave it pointing at a
    // head that no longer exists unless the cell is changed too.
    ASSERT_EQ(set_grid_cell(grid_table[1], 0, 5, 0, 0, 0, 0), 1);
    const uint32_t item = create_head_layout_item(1);
    ASSERT_NE(item, 0u);
    type("9");
    ASSERT_EQ(set_head_number_from_text(&at(1), true), 1);
    rebuild_patch_indexes();
    refresh_all_grids();
    EXPECT_EQ(grid_table[1]->cells[0].head, 9u);
    EXPECT_EQ(grid_table[1]->cells[0].intensity, 1u);
    ASSERT_NE(find_layout_item(item), nullptr);
    EXPECT_EQ(find_layout_item(item)->head_number, 9u);
    // This fixture does not clear the item list itself as the layout tests do, so the test cleans
    // up what it made.
    clear_layout_items();
}

// The split is counted from the right, so a maker such as big_co keeps its own underscore. With
// one underscore the mode stays empty, and with none the whole text becomes the mode while maker
// and name fall back to "Head".
TEST(PersonalityNamesFromFile, SplitsAtTheLastTwoUnderscores) {
    struct Case { const char* file; const char* maker; const char* name; const char* mode; };
    const Case cases[] = {
        {"acme_spot_16ch", "acme", "spot", "16ch"},
        {"acme_spot", "acme", "spot", ""},
        {"big_co_spot_16ch", "big_co", "spot", "16ch"},
        {"acme__16ch", "acme", "", "16ch"},
        {"spot", "Head", "Head", "spot"},
    };
    for (const Case& c : cases) {
        // A new zeroed object for every case, so an empty field cannot be hiding text from the
        // case before.
        Personality p{};
        ASSERT_EQ(set_personality_names_from_file(&p, c.file), 1) << c.file;
        EXPECT_STREQ(p.manufacturer, c.maker) << c.file;
        EXPECT_STREQ(p.short_name, c.name) << c.file;
        EXPECT_STREQ(p.mode, c.mode) << c.file;
    }
    Personality p{};
    EXPECT_EQ(set_personality_names_from_file(&p, ""), 0);
}

}  // namespace

namespace {

// A head with its own three channels first and two elements of two channels after them.
class MultiPart : public ShowTest {
protected:
    Personality* main = nullptr;
    Personality* element = nullptr;
    // Builds the head by hand: main part on 1 to 3, elements on 4 to 5 and 6 to 7, with number 7
    // on all of them. The multi-part flag has to be on the channels before restore_multipart_marks
    // runs, as the marks and the link between the two types are derived from it, and the indexes
    // are rebuilt last.
    void SetUp() override {
        ShowTest::SetUp();
        element = make_type("cell", {16, 17});
        main = make_type("bar", {0, 4, 5}, person_elements_after);
        main->element_count = 2;
        main->part_channels = 2;
        patch_personality_at(1, 7, main, "bar");
        patch_personality_at(4, 7, element, "bar");
        patch_personality_at(6, 7, element, "bar");
        for (uint32_t c = 1; c <= 7; ++c) at(c).patch_flags |= patch_multipart;  // set by the patch window
        restore_multipart_marks();
        rebuild_patch_indexes();
    }
};

TEST_F(MultiPart, MarksAndQueries) {
    EXPECT_EQ(main->other_part, element);
    for (uint32_t c = 1; c <= 3; ++c) EXPECT_TRUE(at(c).patch_flags & patch_main_part) << c;
    EXPECT_TRUE(at(1).patch_flags & patch_first_part);
    EXPECT_FALSE(at(4).patch_flags & (patch_main_part | patch_first_part));
    // Whichever channel is asked, the answers describe the whole head: base 1, first element at 4,
    // and 3 + 2 * 2 = 7 channels in three parts. Element indexes start at 1, and 0 stands for the
    // main part.
    EXPECT_EQ(head_base_channel(5), 1u);
    EXPECT_EQ(head_part_base_channel(7), 1u);
    EXPECT_EQ(head_element_base_channel(2), 4u);
    EXPECT_EQ(head_channel_count(6), 7u);
    EXPECT_EQ(head_part_count(1), 3u);
    EXPECT_EQ(channel_element_index(5), 1u);
    EXPECT_EQ(channel_element_index(6), 2u);
    EXPECT_EQ(channel_element_index(2), 0u);
    EXPECT_EQ(head_parts_share_number(5), 1);
    EXPECT_TRUE(at(1).selection_flags & SEL_DUPLICATE_NUMBER);  // three parts share the number
    EXPECT_EQ(head_number_index[7], 0u);
}

// Elements first, then the head's own channels: after a load the first element takes the
// first-part mark again, whatever the head patched after it carries.
TEST_F(ShowTest, ElementsBeforeTheBaseTakeTheFirstPartMarkAgainAfterALoad) {
    Personality* cell = make_type("cell", {16, 17});
    Personality* front = make_type("front", {0, 4, 5}, person_elements_before);
    front->element_count = 2;
    front->part_channels = 2;
    // The elements occupy 1 to 4 and the main part 5 to 7. First part and main part are therefore
    // different places here, unlike in a head whose main part comes first.
    patch_personality_at(1, 3, cell, "front");
    patch_personality_at(3, 3, cell, "front");
    patch_personality_at(5, 3, front, "front");
    for (uint32_t c = 1; c <= 7; ++c) at(c).patch_flags |= patch_multipart;
    // The next head is the first part of another multi-part head.
    Personality* plain = make_type("plain", {0});
    patch_personality_at(8, 4, plain, "plain");
    at(8).patch_flags |= patch_multipart | patch_first_part | patch_main_part;
    restore_multipart_marks();
    rebuild_patch_indexes();
    EXPECT_TRUE(at(1).patch_flags & patch_first_part);
    EXPECT_TRUE(at(5).patch_flags & patch_main_part);
    EXPECT_EQ(head_part_base_channel(6), 1u);
    EXPECT_EQ(front->other_part, cell);
}

// The number a window shows: the part after a dot for a multi-part head's elements, the element
// after a dot (or only the dot) for a head counted by element numbers, nothing without a head.
TEST_F(MultiPart, HeadNumbersShowTheirPartOrElement) {
    Personality* pixels = make_type("pix", {16, 17, 16, 17}, person_duplicate);
    // Gives the four channels the element numbers 1, 1, 2 and 2. This head is one patched part
    // whose elements are told apart by these numbers, in contrast to the fixture's head.
    for (int k = 0; k < 4; ++k) pixels->channels[k].element = uint16_t(k / 2 + 1);
    patch(20, 9, pixels);
    struct Case {
        uint32_t channel;
        bool element_flag;
        const char* text;
    } cases[] = {{1, true, "7"}, {2, true, "7"}, {4, true, "7.1"}, {7, true, "7.2"}, {20, true, "9.1"},
                 {23, true, "9.2"}, {23, false, "9."}, {50, true, ""}};
    for (const Case& c : cases) {
        // The buffer starts with a letter so that the empty text for channel 50 proves it was
        // written and not just left alone.
        char text[16] = "x";
        format_head_number(c.channel, text, sizeof text, c.element_flag);
        EXPECT_STREQ(text, c.text) << c.channel << (c.element_flag ? " with" : " without") << " the element flag";
    }
    EXPECT_EQ(head_part_number(7), 2u);
    EXPECT_EQ(head_part_number(22), 2u);
    EXPECT_EQ(head_part_number(2), 0u);
}

TEST_F(MultiPart, NumberingGivesElementsTheirOwnNumbers) {
    // Channel 5 lies in the first element, but numbering starts from the main part: 20 for it,
    // then 21 and 22 for the elements. With the last argument true, all parts get the same number.
    set_head_number(5, 20, false);
    EXPECT_EQ(at(1).head_number, 20u);
    EXPECT_EQ(at(4).head_number, 21u);
    EXPECT_EQ(at(7).head_number, 22u);
    EXPECT_EQ(head_parts_share_number(1), 0);
    set_head_number(5, 30, true);
    EXPECT_EQ(at(7).head_number, 30u);
}

TEST_F(MultiPart, UnpatchTakesTheWholeHead) {
    // The element type is in use twice, once per element, so removing the head from channel 6 has
    // to take both uses off its count as well as the main type's one.
    EXPECT_EQ(unpatch_head(6, false), 1);
    for (uint32_t c = 1; c <= 7; ++c) EXPECT_EQ(at(c).personality, nullptr) << c;
    EXPECT_EQ(main->usage_count, 0);
    EXPECT_EQ(element->usage_count, 0);
}

}  // namespace
