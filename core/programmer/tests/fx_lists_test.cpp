// FX lists kept in step with the heads they drive: releasing heads, filters on copies, splitting
// and merging instances, removal by wave name, size propagation and the tracking marks.
#include <cstdio>
#include <string>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_self_contained.h"
#include "core/programmer/stored_fx.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/group_stacks.h"
#include "core/services/record_memory.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/show_hooks.h"

namespace {

// Fixture with six heads of one type at start channels 1, 11, 21, 31, 41 and 51. The attributes 0,
// 4 and 5 sit on consecutive channels, so head 11 has its intensity on 11, pan on 12 and tilt on
// 13. The channel lists expected in the tests follow from this.
class FxLists : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* spot = make_type("Spot", {0, 4, 5});
        for (uint32_t h = 0; h < 6; ++h) patch(1 + 10 * h, h + 1, spot);
        // Lowered after the patching, so a test that finds it raised sees the effect of its own
        // calls.
        programmer_fx_list_changed = false;
    }
    // The waves are freed after the base teardown because FX instances hold plain pointers to
    // them. The options and the last record position are globals that tests change, so they go
    // back to their defaults for the next test.
    void TearDown() override {
        ProgrammerTest::TearDown();
        for (FxWave* w : waves) free_fx_wave(w);
        programmer_options = ProgrammerOptions{};
        last_record_position = RecordPosition{};
    }
    // Makes a wave of four steps with the given attributes, numbered 1, 2, 3 and so on in order of
    // creation. The fixture keeps ownership, so a test must not free it. An empty attribute list
    // is allowed and gives a wave that can drive nothing.
    FxWave* wave(const char* name, std::initializer_list<uint32_t> attributes) {
        FxWave* w = new_fx_wave(uint16_t(waves.size() + 1), 1, uint16_t(attributes.size()), 4);
        std::snprintf(w->name, sizeof w->name, "%s", name);
        uint16_t j = 0;
        for (uint32_t a : attributes) w->attributes[j++] = a;
        w->default_spread = 1;
        waves.push_back(w);
        return w;
    }
    // An instance of the wave on the given heads (head start channels), added to the programmer.
    FxInstance* apply(FxWave* w, std::initializer_list<uint32_t> heads) {
        // The selection decides which heads the new FX covers, so an earlier one is dropped first.
        // The given heads stay selected on return, and tests that need another selection must
        // deselect them.
        deselect_all_heads();
        for (uint32_t h : heads) select_head(h);
        EXPECT_EQ(add_programmer_fx(w, 0, nullptr, fx_elements_none, false, 0, 0), 1);
        // The new instance is taken to be the last of the list. EXPECT_EQ does not stop a failed
        // test, so the walk also copes with an empty list. The pointer returned is still owned by
        // the programmer's list and goes stale once the instance is removed or merged.
        FxInstance* f = programmer_cue->fx_list;
        while (f && f->next) f = f->next;
        return f;
    }
    // Reads just the counted entries, in their stored order, so a comparison also tests the order.
    // A null instance gives an empty vector, which lets a test compare an empty list without a
    // check of its own.
    static std::vector<uint32_t> channels(const FxInstance* fx) {
        std::vector<uint32_t> v;
        for (uint32_t k = 0; fx && k < fx->channel_count; ++k) v.push_back(fx->channels[k].channel);
        return v;
    }
    // Follows the next pointers and ignores fx_count, so a test that checks both notices when the
    // chain and the count drift apart.
    static std::vector<FxInstance*> list(const Cue* c) {
        std::vector<FxInstance*> v;
        for (FxInstance* f = c->fx_list; f; f = f->next) v.push_back(f);
        return v;
    }
    // Owns the waves made by wave(); TearDown frees them.
    std::vector<FxWave*> waves;
};

// A release goes by head: naming one channel takes out all the channels that the head has in the
// instance, and the instance itself is freed with its last head.
TEST_F(FxLists, ReleasingHeadsShrinksTheInstanceUntilItGoes) {
    FxInstance* fx = apply(wave("Circle", {4, 5}), {1, 11, 21});
    EXPECT_EQ(release_channel_fx(13), 1) << "the tilt of head 2 releases the whole head";
    EXPECT_EQ(channels(fx), (std::vector<uint32_t>{2, 3, 22, 23}));
    EXPECT_FALSE(at(12).selection_flags & prog_fx_driven);
    EXPECT_EQ(at(12).programmer_fx, nullptr);
    EXPECT_EQ(release_channel_fx(13), 0) << "no instance holds it any more";
    programmer_fx_list_changed = false;
    // Here the pan channel is named, where the tilt was named before, and either one takes the
    // whole head: 2 takes 3 with it, 22 takes 23. The second call empties the instance, so fx must
    // not be read after it.
    release_channel_fx(2);
    release_channel_fx(22);
    EXPECT_EQ(programmer_cue->fx_list, nullptr);
    EXPECT_EQ(programmer_cue->fx_count, 0);
    EXPECT_TRUE(programmer_fx_list_changed);
    EXPECT_TRUE(programmer_is_clear());
}

// A channel removed from the programmer leaves the programmer FX too while the FX editor shows a
// wave (one channel at a time, an emptied FX goes); otherwise the FX keep it.
TEST_F(FxLists, RemovingAChannelWhileTheFxEditorShowsAWaveTakesItOutOfTheFx) {
    FxInstance* fx = apply(wave("Circle", {4}), {1, 11});
    remove_channel_from_programmer(2, 0);
    EXPECT_EQ(channels(fx), (std::vector<uint32_t>{2, 12})) << "no wave shown: the FX keeps it";
    // The hook stands for an open FX editor that shows a wave. It is looked up at the time of the
    // removal, so the same call now has another effect.
    set_subsystem_hook(SubsystemHook::fx_editor_wave_shown, [](const HookArgs&) { return 1; });
    // Channel 2 is removed a second time: the first call had left its FX entry in place, and now
    // that entry goes too.
    remove_channel_from_programmer(2, 0);
    EXPECT_EQ(channels(fx), (std::vector<uint32_t>{12}));
    EXPECT_FALSE(at(2).selection_flags & prog_fx_driven);
    EXPECT_EQ(at(2).programmer_fx, nullptr);
    EXPECT_TRUE(at(12).selection_flags & prog_fx_driven);
    remove_channel_from_programmer(12, 0);
    EXPECT_EQ(programmer_cue->fx_list, nullptr);
    EXPECT_EQ(programmer_cue->fx_count, 0);
    // The hooks are global, so an editor left open here would change how removals work in later
    // tests.
    reset_subsystem_hooks();
}

// FX between heads: a copy joins the target to the source's FX, a move also takes the source out,
// and removing a head's FX frees an FX left without channels.
TEST_F(FxLists, HeadFxCopyMoveAndRemove) {
    FxInstance* f = apply(wave("Circle", {4}), {1});
    ASSERT_EQ(channels(f), (std::vector<uint32_t>{2}));
    // The target joins by attribute: the source has its pan, channel 2, in the FX, so head 21
    // joins with its own pan, channel 22.
    EXPECT_EQ(copy_head_fx_in_programmer(1, 21), 1);
    EXPECT_EQ(channels(programmer_cue->fx_list), (std::vector<uint32_t>{2, 22}));
    programmer_fx_list_changed = false;
    EXPECT_EQ(move_head_fx_in_programmer(1, 11), 1);
    EXPECT_TRUE(programmer_fx_list_changed);
    // The target's entry is appended and the source's taken out: {2, 22} becomes {22, 12}. The
    // list head is read again after each call instead of f, so the checks hold even if a call
    // replaces the instance.
    EXPECT_EQ(channels(programmer_cue->fx_list), (std::vector<uint32_t>{22, 12}));
    EXPECT_FALSE(channel_slot_table[2].selection_flags & prog_fx_driven);
    EXPECT_TRUE(channel_slot_table[12].selection_flags & prog_fx_driven);
    EXPECT_EQ(channel_slot_table[12].programmer_fx, programmer_cue->fx_list);
    // The result is 0 although channel 22 does leave the FX, so it must not be read as a count of
    // removed channels.
    EXPECT_EQ(remove_head_fx_from_programmer(21), 0);
    EXPECT_EQ(channels(programmer_cue->fx_list), (std::vector<uint32_t>{12}));
    remove_head_fx_from_programmer(11);
    EXPECT_EQ(programmer_cue->fx_list, nullptr);
}

// The release by selection works on whole heads like the release by channel, and it reports to the
// operator through the command line messages.
TEST_F(FxLists, ReleasingSelectedHeadsTellsTheOperator) {
    apply(wave("Circle", {4, 5}), {1, 11});
    deselect_all_heads();
    select_head(11);
    EXPECT_EQ(release_fx_of_selected_heads(), 1);
    EXPECT_EQ(channels(programmer_cue->fx_list), (std::vector<uint32_t>{2, 3}));
    const auto m = recent_command_line_messages();
    // This has to be an ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back().text, "Removed FX for selected channels from programmer");
}

// The filter shortens the instance it is given, so it is run on a copy. The result tells whether
// any entry is left; on false the emptied copy still belongs to the caller.
TEST_F(FxLists, AFilteredCopyKeepsOnlyTheSelectedHeads) {
    FxInstance* fx = apply(wave("Circle", {4, 5}), {1, 11, 21, 31, 41, 51});
    deselect_all_heads();
    select_head(21);
    select_head(51);
    FxInstance* copy = copy_fx_instance(fx);
    ASSERT_NE(copy, nullptr);
    // The copy needs its own entry array, or filtering it would shorten the source as well.
    EXPECT_EQ(copy->channels == fx->channels, false);
    EXPECT_TRUE(filter_fx_to_selected_heads(copy));
    EXPECT_EQ(channels(copy), (std::vector<uint32_t>{22, 23, 52, 53}));
    // Head 21 is the third of the FX with two entries per head, so its pan was entry 4 and is now
    // entry 0. Its offset comes along unchanged; the phases are not spread again over the two
    // heads that remain.
    EXPECT_EQ(copy->channels[0].offset, fx->channels[4].offset) << "entries keep their phase";
    EXPECT_EQ(fx->channel_count, 12u) << "the source is untouched";
    deselect_all_heads();
    EXPECT_FALSE(filter_fx_to_selected_heads(copy));
    free_fx_instance(copy);
}

// Copying the FX of a cue that has none leaves the destination's list as it is.
TEST_F(FxLists, CopyingFxIfAnyLeavesADestinationAloneWhenTheSourceHasNone) {
    apply(wave("Circle", {4, 5}), {1, 11});
    Cue* none = new_cue(1, 0, 0);
    Cue* dest = new_cue(2, 0, 0);
    // The first copy gives the destination something to lose. The result is 1 here and also below,
    // where nothing is copied, so it does not tell whether the source had any FX.
    EXPECT_EQ(copy_fx_list_if_any(programmer_cue, dest, false, false), 1);
    ASSERT_EQ(dest->fx_count, 1u);
    FxInstance* kept = dest->fx_list;
    EXPECT_EQ(copy_fx_list_if_any(none, dest, false, false), 1);
    // Comparing the pointer, and not just the count, shows that the list was not freed and built
    // again.
    EXPECT_EQ(dest->fx_list, kept);
    EXPECT_EQ(dest->fx_count, 1u);
    // Neither cue was put into the cue table, so the test has to free them itself.
    free_cue(none);
    free_cue(dest);
}

// The sync change mark is its own state bit: marking and sending an edit must leave the
// options (the in and out times following the cue among them) as they were.
TEST_F(FxLists, TheSyncChangeMarkLeavesTheOptionsAlone) {
    FxInstance* fx = apply(wave("Circle", {4, 5}), {1, 11});
    // Takes whatever marks the apply has left, so the later checks see the one mark set below.
    take_programmer_fx_sync_marks();
    // The hand-over mark shares the options field with the real options, so it is masked out to
    // get a clean value to compare with.
    const uint16_t options = uint16_t(fx->options & ~fx_handed_over);
    fx->options = options;
    mark_programmer_fx_changed(fx);
    EXPECT_EQ(fx->options, options);
    EXPECT_TRUE(take_programmer_fx_sync_marks());
    EXPECT_EQ(fx->options, options);
    EXPECT_FALSE(take_programmer_fx_sync_marks()) << "the mark is taken once";
    // A null instance has to be accepted without effect.
    mark_programmer_fx_changed(nullptr);
    FxInstance* copy = copy_fx_instance(fx);
    EXPECT_EQ(copy->state & fx_state_changed, 0) << "a copy starts unmarked";
    EXPECT_EQ(copy->options, fx->options);
    free_fx_instance(copy);
}

// An FX copied out of the programmer loses the heads that the programmer drives itself, by its own
// FX or, with the option on, by a value. The filter answers false when no head remains.
TEST_F(FxLists, HeadsTheProgrammerDrivesLeaveACopiedFx) {
    FxInstance* fx = apply(wave("Circle", {4, 5}), {1, 11});
    FxInstance* copy = copy_fx_instance(fx);
    EXPECT_FALSE(filter_fx_against_programmer(copy)) << "the programmer's own FX drives every head";
    free_fx_instance(copy);
    // The second copy has to be taken before the next line removes the original, since fx is gone
    // after that. With the FX gone, the value set on channel 13 is what the programmer holds on
    // these heads.
    copy = copy_fx_instance(fx);
    remove_programmer_fx_instance(fx);
    set_channel_programmer_value(13, 99, nullptr);
    EXPECT_TRUE(filter_fx_against_programmer(copy));
    EXPECT_EQ(channels(copy).size(), 4u) << "a programmer value overrides FX only with the option on";
    programmer_options.programmer_overrides_fx = 1;
    EXPECT_TRUE(filter_fx_against_programmer(copy));
    // The value is on the tilt of head 11 alone, yet its pan, channel 12, leaves too: the filter
    // drops whole heads.
    EXPECT_EQ(channels(copy), (std::vector<uint32_t>{2, 3}));
    free_fx_instance(copy);
}

// A split leaves the unselected heads in the existing instance and moves the selected ones into a
// new instance linked directly behind it, with the count raised to match.
TEST_F(FxLists, SplittingBySelectionPutsTheSelectedHeadsRightAfter) {
    FxInstance* fx = apply(wave("Circle", {4}), {1, 11, 21, 31});
    deselect_all_heads();
    select_head(11);
    select_head(31);
    ASSERT_EQ(split_fx_by_selection(programmer_cue), 1);
    const auto l = list(programmer_cue);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(programmer_cue->fx_count, 2);
    EXPECT_EQ(l[0], fx);
    EXPECT_EQ(channels(l[0]), (std::vector<uint32_t>{2, 22}));
    EXPECT_EQ(channels(l[1]), (std::vector<uint32_t>{12, 32}));
    // Merging the two halves again gives one instance of the first one's entries then the other's.
    ASSERT_EQ(merge_same_wave_fx(programmer_cue), 1);
    ASSERT_EQ(programmer_cue->fx_count, 1);
    // The merge appends one entry list to the other and does not sort, so a split followed by a
    // merge changes the order from 2, 12, 22, 32 to 2, 22, 12, 32.
    EXPECT_EQ(channels(programmer_cue->fx_list), (std::vector<uint32_t>{2, 22, 12, 32}));
}

// A split needs room for one more instance. When the list is full it must report this and change
// nothing, neither the count nor the entries of the instance it was to split.
TEST_F(FxLists, SplittingAFullListIsRefused) {
    apply(wave("Circle", {4}), {1, 11});
    // Fourteen bare instances bring the list to 15, the number at which a further one is refused.
    // They are linked in behind the first, so the applied FX stays at the head, and the count is
    // raised by hand because the links are set directly.
    for (int i = 0; i < 14; ++i) {
        FxInstance* f = new_fx_instance(0, 0, 0, 0);
        f->next = programmer_cue->fx_list->next;
        programmer_cue->fx_list->next = f;
        ++programmer_cue->fx_count;
    }
    deselect_all_heads();
    select_head(11);
    EXPECT_EQ(split_fx_by_selection(programmer_cue), 0);
    EXPECT_EQ(recent_command_line_messages().back().text, "Too many fx for one cue");
    EXPECT_EQ(programmer_cue->fx_count, 15);
    EXPECT_EQ(programmer_cue->fx_list->channel_count, 2u);
}

// Instances are matched by their wave even when another one lies between them. The merged instance
// takes the place of the first, so the order against other waves is kept.
TEST_F(FxLists, MergingJoinsOnlyInstancesOfTheSameWave) {
    FxWave* one = wave("One", {4});
    FxInstance* a = apply(one, {1});
    FxInstance* b = apply(wave("Two", {5}), {11});
    apply(one, {21});
    merge_same_wave_fx(programmer_cue);
    const auto l = list(programmer_cue);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(programmer_cue->fx_count, 2);
    EXPECT_EQ(channels(l[0]), (std::vector<uint32_t>{2, 22}));
    EXPECT_EQ(l[0]->wave, one);
    // The old pointer is used for its address only; the record it pointed to must not be read
    // after the merge.
    EXPECT_NE(l[0], a) << "the merged instance is a new record";
    EXPECT_EQ(l[1], b);
    // Each channel slot holds a plain pointer to the instance that drives it. As the merge made a
    // new record, the slots have to be linked again before they are read.
    relink_programmer_fx_marks();
    EXPECT_EQ(at(22).programmer_fx, l[0]);
}

// The second argument narrows the removal: a channel takes out the instance that holds it, and 0
// takes out all instances of the wave. Names are matched without regard to case, as both spellings
// used here differ from "Circle".
TEST_F(FxLists, RemovalByWaveNameTakesAllOrTheFirstHolder) {
    FxWave* circle = wave("Circle", {4});
    apply(circle, {1});
    FxInstance* second = apply(circle, {11});
    FxInstance* other = apply(wave("Square", {5}), {21});
    apply(circle, {31});
    // Three instances play this wave, and the one on channel 12 goes while those on heads 1 and 31
    // stay.
    remove_fx_by_wave_name("circle", 12, 0);
    auto l = list(programmer_cue);
    ASSERT_EQ(l.size(), 3u);
    for (FxInstance* f : l) EXPECT_NE(f, second);
    remove_fx_by_wave_name("CIRCLE", 0, 0);
    l = list(programmer_cue);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0], other);
    EXPECT_EQ(programmer_cue->fx_count, 1);
}

// One group number per head block, up to about 34 characters; nothing for an FX on heads.
TEST_F(FxLists, TheGroupListOfAnFxOnGroups) {
    FxWave* w = wave("PanTilt", {4, 5});
    FxInstance* fx = new_fx_instance(40, 0, 0, 0);
    fx->wave = w;
    char text[48];
    format_fx_group_list(fx, text, sizeof text);
    EXPECT_STREQ(text, "") << "an FX on heads lists no groups";
    fx->layout_flags |= fx_on_groups;
    // The wave has two attributes, so two entries in a row belong to one group: entries 0 and 1
    // hold 101, entries 2 and 3 hold 102, and the 40 entries cover 20 groups.
    for (uint32_t k = 0; k < 40; ++k) fx->channels[k].channel = 101 + k / 2;
    // Six entries at two per group give three numbers; the entries beyond the count must not show
    // up.
    fx->channel_count = 6;
    format_fx_group_list(fx, text, sizeof text);
    EXPECT_STREQ(text, "101+102+103");
    fx->channel_count = 40;
    format_fx_group_list(fx, text, sizeof text);
    // Eight numbers of three digits with seven plus signs make 31 characters, so a ninth is added.
    // That gives 35, which is past 34, and the other eleven groups are left out.
    EXPECT_STREQ(text, "101+102+103+104+105+106+107+108+109") << "ends once past 34 characters";
    format_fx_group_list(nullptr, text, sizeof text);
    EXPECT_STREQ(text, "");
    free_fx_instance(fx);
}

// Membership looks only at the holder's counted FX: a remembered instance that has left the list
// is not found, and a null instance counts as held.
TEST_F(FxLists, MembershipOfAnInstanceInAList) {
    FxInstance* a = apply(wave("One", {4}), {1});
    FxInstance* b = apply(wave("Two", {5}), {11});
    EXPECT_EQ(cue_has_fx_instance(programmer_cue, a), 1);
    EXPECT_EQ(cue_has_fx_instance(programmer_cue, b), 1);
    EXPECT_EQ(cue_has_fx_instance(programmer_cue, nullptr), 1);
    EXPECT_EQ(cue_has_fx_instance(nullptr, a), 0);
    // The chain still holds both instances and the count alone is lowered, which shows that the
    // search stops at the count and does not run to the end of the chain.
    programmer_cue->fx_count = 1;
    EXPECT_EQ(cue_has_fx_instance(programmer_cue, b), 0) << "past the count";
    // The true count is put back before the removal, which has to start from a chain and a count
    // that agree.
    programmer_cue->fx_count = 2;
    remove_programmer_fx_instance(a);
    EXPECT_EQ(cue_has_fx_instance(programmer_cue, b), 1);
    // A zeroed cue has a null list and a count of 0, which the search must take as holding
    // nothing.
    Cue empty{};
    EXPECT_EQ(cue_has_fx_instance(&empty, b), 0);
}

// A copy carries an instance's byte area as allocated, whatever the FX's width says.
TEST_F(FxLists, ACopyCarriesTheByteAreaItWasGiven) {
    // The area is 3 rows of 4 columns, 12 bytes. A copy sized by the width would carry nothing at
    // 0 and read far past the area at 1000, so the size has to come from the allocation.
    for (const uint16_t width : {uint16_t(0), uint16_t(1000)}) {
        FxInstance* fx = new_fx_instance(1, 3, 4, 0);
        ASSERT_NE(fx, nullptr);
        fx->width = width;
        for (uint8_t k = 0; k < 12; ++k) fx->area[k] = uint8_t(k + 1);
        FxInstance* copy = copy_fx_instance(fx);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy->area, nullptr) << width;
        EXPECT_NE(copy->area, fx->area);
        EXPECT_EQ(copy->area_columns, 4u);
        // The last of the 12 bytes, index 11 with the value 12, shows that the area was copied to
        // its end.
        EXPECT_EQ(copy->area[11], 12) << width;
        free_fx_instance(copy);
        free_fx_instance(fx);
    }
}

// Entry sizes are passed on by position, so an instance qualifies only if it has the same channels
// in the same order. Another order would put a size on the wrong channel.
TEST_F(FxLists, ASizeChangeReachesOnlyInstancesOverTheSameChannels) {
    FxWave* w = wave("Circle", {4});
    FxInstance* fx = apply(w, {1, 11});
    Cue* same = new_cue(1, 0, 0);
    Cue* reordered = new_cue(2, 0, 0);
    // The size change finds its targets through the cue table, so both cues have to be entered
    // there.
    cue_table[1] = same;
    cue_table[2] = reordered;
    copy_fx_list(programmer_cue, same, false, false);
    copy_fx_list(programmer_cue, reordered, false, false);
    // The cue now holds channels 12, 2 in place of 2, 12: the same set in another order, which
    // must not count as a match.
    std::swap(reordered->fx_list->channels[0], reordered->fx_list->channels[1]);
    fx->size = 77;
    // The entries get different sizes, so a copy that used the overall size of 77 for all of them,
    // or mixed up the entries, would fail the check on entry 1.
    fx->channels[0].size = 70;
    fx->channels[1].size = 71;
    EXPECT_EQ(propagate_fx_size(fx), 1);
    EXPECT_EQ(same->fx_list->size, 77);
    EXPECT_EQ(same->fx_list->channels[1].size, 71);
    EXPECT_NE(reordered->fx_list->size, 77);
    EXPECT_TRUE(same->flags & cue_flag_changed) << "the playbacks of the cue take the new size";
    EXPECT_FALSE(reordered->flags & cue_flag_changed);
}

// With tracking on, a copy marks the source FX as handed over and later tracking copies pass over
// it, which is why the second one answers 0. Clearing the marks makes the FX available again.
TEST_F(FxLists, TrackingCopiesHandEachFxOverOnce) {
    apply(wave("Circle", {4}), {1});
    Cue a{}, b{};
    EXPECT_EQ(copy_fx_list(programmer_cue, &a, true, false), 1);
    EXPECT_EQ(copy_fx_list(programmer_cue, &b, true, false), 0) << "already handed over";
    clear_tracking_marks();
    EXPECT_EQ(copy_fx_list(programmer_cue, &b, true, false), 1);
    // Both cues are local variables, so their FX lists are cleared by hand before they go out of
    // scope.
    clear_fx_list(&a);
    clear_fx_list(&b);
    EXPECT_EQ(a.fx_list, nullptr);
    EXPECT_EQ(b.fx_count, 0);
}

// The marks of what was already recorded are kept when the new record goes to the step right after
// the last one in the same stack. Going elsewhere clears them, provided that tracking is on and an
// earlier position is remembered.
TEST_F(FxLists, TrackingMarksResetUnlessTheRecordFollowsTheLastOne) {
    // One record to try after a remembered position. The reset value serves twice: as the expected
    // result and as the sign that the mark on the channel was cleared. From stack 3, step 1, the
    // step that follows is 2, so recording step 4 resets.
    struct Case {
        const char* name;
        bool tracking;
        RecordPosition last;
        uint16_t stack, step;
        int reset;
    };
    const Case cases[] = {
        {"next step of the same stack", true, {3, 1}, 3, 2, 0},
        {"another stack", true, {3, 1}, 4, 2, 1},
        {"another step", true, {3, 1}, 3, 4, 1},
        {"nothing remembered", true, {0, 0}, 3, 2, 0},
        {"tracking off", false, {3, 1}, 4, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        programmer_options.programmer_tracking = c.tracking;
        last_record_position = c.last;
        // Value and mark are set anew in each round, since a round that resets has cleared the
        // mark.
        set_channel_programmer_value(2, 10, nullptr);
        at(2).selection_flags |= prog_recorded;
        EXPECT_EQ(reset_tracking_before_record(c.stack, c.step), c.reset);
        EXPECT_EQ((at(2).selection_flags & prog_recorded) == 0, c.reset == 1);
    }
}

// For a changed group the engine gets a single group copy however many cues use the group, and the
// cues whose group FX cover it are marked as changed.
TEST_F(FxLists, AChangedGroupGoesToTheEngineOnceWithTheCuesWhoseGroupFxCoverIt) {
    FxWave* w = wave("Circle", {4});
    auto group_fx_cue = [&](uint16_t n, uint32_t group) {
        Cue* c = new_cue(n, 0, 0);
        FxInstance* f = new_fx_instance(1, 0, 0, 0);
        f->wave = w;
        // With this flag the channel field of an entry holds a group number, so the 1 or 2 passed
        // in is a group and not a channel.
        f->layout_flags = fx_on_groups;
        f->channels[0].channel = group;
        c->fx_list = f;
        c->fx_count = 1;
        cue_table[n] = c;
        return c;
    };
    Cue* one = group_fx_cue(3, 1);
    Cue* other = group_fx_cue(4, 2);
    Cue* again = group_fx_cue(5, 1);
    // Empties the command queue, so the count below covers the refresh alone.
    take_commands();
    EXPECT_EQ(refresh_group_fx(1), 0);
    // Cues 3 and 5 both cover group 1, yet the group is sent once.
    EXPECT_EQ(count_of(take_commands(), engine::cmd_group_copy), 1);
    EXPECT_TRUE(one->flags & cue_flag_changed);
    EXPECT_TRUE(again->flags & cue_flag_changed);
    EXPECT_FALSE(other->flags & cue_flag_changed);
}

// Copying a cue for the selected heads keeps only their entries and their part of the FX; a
// head outside the current step stays out.
TEST_F(FxLists, ACopyForTheSelectedHeadsKeepsOnlyTheirEntriesAndFx) {
    // The cue copy reaches the FX code through this hook, which passes on whether the copy is
    // limited to the selected heads. Without it the FX would not be copied by this code.
    show_hooks().copy_cue_fx = [](Cue* source, Cue* dest, bool selected_heads) {
        return copy_fx_list(source, dest, false, selected_heads);
    };
    for (uint32_t h : {1u, 11u, 21u}) set_channel_programmer_value(h + 1, 100, nullptr);
    apply(wave("Sweep", {4, 5}), {1, 11, 21});
    ASSERT_EQ(record_into_cue(3, 0), 1);
    ASSERT_EQ(cue_table[3]->entry_count, 3);
    deselect_all_heads();
    select_head(11);
    select_head(21);
    // Head 21 stays selected but all three of its channels are marked as outside the current step.
    // Of the two selected heads only 11 is left, with the value on 12 and the FX on 12 and 13.
    at(21).selection_flags |= SEL_EXCLUDED;
    at(22).selection_flags |= SEL_EXCLUDED;
    at(23).selection_flags |= SEL_EXCLUDED;
    ASSERT_EQ(copy_cue(3, 4, copy_cue_selected_heads_mode), 1);
    const Cue* copy = cue_table[4];
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->entry_count, 1);
    EXPECT_EQ(copy->entries[0].channel, 12u);
    ASSERT_EQ(copy->fx_count, 1);
    EXPECT_EQ(channels(copy->fx_list), (std::vector<uint32_t>{12, 13}));
    cue_table[3]->flags |= written_mark;
    // Mode 0 takes no notice of the selection or of the excluded marks still set on head 21, so
    // all three entries arrive.
    ASSERT_EQ(copy_cue(3, 5, 0), 1);
    EXPECT_EQ(cue_table[5]->entry_count, 3) << "a plain copy takes every head";
    EXPECT_TRUE(cue_table[5]->flags & written_mark) << "a plain copy keeps the cue's flags";
    // The hook is global and is taken out again so that later tests do not run through it.
    show_hooks().copy_cue_fx = nullptr;
}

// Copying a cue to the selected heads lays its heads onto them in turn, wrapping round, with the
// FX following their channels.
TEST_F(FxLists, ACopyToTheSelectedHeadsLaysTheCuesHeadsOntoThemInTurn) {
    show_hooks().copy_cue_to_selected_heads = &copy_cue_to_selected_heads;
    // The two recorded heads get different intensities, so the levels in the copy show which
    // source head each target was given.
    set_channel_programmer_value(1, 10, nullptr);
    set_channel_programmer_value(11, 20, nullptr);
    apply(wave("Sweep", {4, 5}), {1, 11});
    ASSERT_EQ(record_into_cue(3, 0), 1);
    deselect_all_heads();
    for (uint32_t h : {21u, 31u, 41u}) select_head(h);
    ASSERT_EQ(copy_cue(3, 4, copy_cue_to_selected_heads_mode), 1);
    const Cue* copy = cue_table[4];
    ASSERT_NE(copy, nullptr);
    std::vector<std::pair<uint32_t, int>> entries;
    for (uint32_t i = 0; i < copy->entry_count; ++i) entries.push_back({copy->entries[i].channel, copy->entries[i].level});
    // Two recorded heads meet three targets: 21 takes the 10 of head 1, 31 takes the 20 of head
    // 11, and 41 starts over with the 10 of head 1.
    EXPECT_EQ(entries, (std::vector<std::pair<uint32_t, int>>{{21, 10}, {31, 20}, {41, 10}}));
    ASSERT_EQ(copy->fx_count, 1);
    EXPECT_EQ(channels(copy->fx_list), (std::vector<uint32_t>{22, 23, 32, 33, 42, 43}));
    deselect_all_heads();
    EXPECT_EQ(copy_cue(3, 5, copy_cue_to_selected_heads_mode), 0) << "no heads selected";
    // The refused copy must not leave an empty cue behind.
    EXPECT_EQ(cue_table[5], nullptr);
    show_hooks().copy_cue_to_selected_heads = nullptr;
}

// A stored FX playing a cue of the table gets its own copy of that cue, its channels mapped by
// head type, so a library file can carry it alone.
TEST_F(FxLists, AStoredFxTakesItsOwnCopyOfTheCueItPlays) {
    show_hooks().copy_cue_fx = [](Cue* source, Cue* dest, bool) { return copy_fx_list(source, dest, false, false); };
    apply(wave("Sweep", {4, 5}), {1, 11});
    ASSERT_EQ(record_into_cue(3, 0), 1);
    std::snprintf(cue_table[3]->name, sizeof cue_table[3]->name, "Cue three");
    Fx* fx = new_fx(4, 0, 0);
    // The stored FX names its cue by number and has no body of its own yet. Name, number and flags
    // are filled in to show that they survive the change into a self-contained FX.
    fx->cue_number = 3;
    fx->fx_flags = 0x55;
    std::snprintf(fx->name, sizeof fx->name, "Stored");
    fx_table[4] = fx;
    ASSERT_EQ(make_fx_self_contained(4), 1);
    // The record is read from the table again, because the call puts a new one in the place of fx.
    const Fx* r = fx_table[4];
    ASSERT_NE(r->body, nullptr);
    EXPECT_EQ(r->body->fx_count, 1);
    EXPECT_STREQ(r->name, "Stored");
    EXPECT_EQ(r->cue_number, 3);
    EXPECT_EQ(r->fx_flags, 0x55u);
    ASSERT_EQ(r->type_count, 1);
    EXPECT_STREQ(r->head_types[0], "Spot");
    std::vector<std::pair<uint32_t, uint16_t>> map;
    for (uint32_t k = 0; k < r->map_count; ++k) map.emplace_back(r->channel_map[k].channel, r->channel_map[k].attribute);
    // Pairs each channel of the FX with its attribute: pan is attribute 4 on channels 2 and 12,
    // tilt is attribute 5 on 3 and 13. With the head type this allows the FX to be laid onto other
    // heads.
    EXPECT_EQ(map, (std::vector<std::pair<uint32_t, uint16_t>>{{2, 4}, {3, 5}, {12, 4}, {13, 5}}));
    EXPECT_NE(cue_table[3], nullptr) << "the cue it played stays";
    // The copy passes through a free place in the cue table, number 1 here, and has to be taken
    // out again.
    EXPECT_EQ(cue_table[1], nullptr) << "the copy left the cue table";
    EXPECT_EQ(make_fx_self_contained(4), 1) << "already self-contained";
    EXPECT_EQ(make_fx_self_contained(5), 0) << "no FX";
    fx_table[5] = new_fx(5, 0, 0);
    fx_table[5]->cue_number = 9;
    EXPECT_EQ(make_fx_self_contained(5), 0) << "no cue behind it";
    // The FX itself cannot be built: a failure, the FX plays its cue as before and no copy stays.
    show_hooks().copy_cue_fx = [](Cue* source, Cue* dest, bool) {
        const int copied = copy_fx_list(source, dest, false, false);
        // The failure is armed inside the hook, after the FX list was copied, so it strikes a
        // later allocation in the same call. Armed before the call, it would already hit the
        // copying of the cue.
        fail_next_show_allocations(1);
        return copied;
    };
    fx_table[6] = new_fx(6, 0, 0);
    fx_table[6]->cue_number = 3;
    const Fx* held = fx_table[6];
    EXPECT_EQ(make_fx_self_contained(6), 0);
    // The table must still hold the very same record, so an FX that could not be converted keeps
    // playing by its cue number.
    EXPECT_EQ(fx_table[6], held);
    EXPECT_EQ(held->body, nullptr);
    EXPECT_EQ(cue_table[1], nullptr) << "the copy stayed in the cue table";
    clear_fx_tables();
    show_hooks().copy_cue_fx = nullptr;
}

// A stored FX replayed on other heads: each selected channel takes its own recorded entry, else
// the next recorded entry of its attribute in turn; a head the programmer already plays in an FX
// leaves that FX; with the cue gone, the FX's own copy is laid on by head type.
TEST_F(FxLists, AStoredFxIsLaidOntoTheSelectedHeads) {
    show_hooks().copy_cue_fx = [](Cue* source, Cue* dest, bool) { return copy_fx_list(source, dest, false, false); };
    apply(wave("Sweep", {4, 5}), {1, 11});
    ASSERT_EQ(record_into_cue(3, 0), 1);
    Fx* fx = new_fx(4, 0, 0);
    fx->cue_number = 3;
    fx_table[4] = fx;
    // One selection and the channels expected in the new instance, listed in the order of its
    // entries. An outside_step of 0 means that no head is excluded.
    struct Case {
        std::vector<uint32_t> heads;
        std::vector<uint32_t> channels;
        uint32_t outside_step = 0;   // a selected head outside the current head step
    };
    const Case cases[] = {
        {{21, 31, 41}, {22, 23, 32, 33, 42, 43}},   // recorded heads 1 and 11 in turn, then 1 again
        {{11, 21}, {12, 13, 22, 23}},               // head 11 keeps its own entries; 21 takes the first
        {{21, 31, 41}, {22, 23, 42, 43}, 31},       // head 31 stays out, 41 takes the next entry
    };
    for (const Case& c : cases) {
        // Each round starts from a clear programmer in which head 21 alone plays another FX. Head
        // 21 is in every selection, so laying on the stored FX must take it out of that one, and
        // the emptied instance disappears.
        clear_programmer(0, true);
        apply(wave("Other", {4}), {21});
        deselect_all_heads();
        for (uint32_t h : c.heads) select_head(h);
        for (uint32_t k = 0; c.outside_step && k < 3; ++k) at(c.outside_step + k).selection_flags |= SEL_EXCLUDED;
        ASSERT_EQ(apply_stored_fx(fx), 1);
        // The excluded marks are lifted again straight after the call, so they cannot reach into
        // the next round.
        for (uint32_t k = 0; c.outside_step && k < 3; ++k) at(c.outside_step + k).selection_flags &= ~SEL_EXCLUDED;
        ASSERT_EQ(programmer_cue->fx_count, 1) << "head 21 left the FX it played, which had no other head";
        const FxInstance* made = programmer_cue->fx_list;
        EXPECT_EQ(channels(made), c.channels);
        EXPECT_STREQ(made->wave->name, "Sweep");
        for (uint32_t ch : c.channels) {
            // The instance and the slots refer to each other, so both directions are checked: the
            // slot's pointer and the flag that an FX drives it.
            EXPECT_EQ(slot_of(ch)->programmer_fx, made) << ch;
            EXPECT_TRUE(slot_of(ch)->selection_flags & prog_fx_driven) << ch;
        }
    }
    // Self-contained: the FX's own copy of the cue, mapped by head type.
    ASSERT_EQ(make_fx_self_contained(4), 1);
    fx = fx_table[4];   // the self-contained FX is a new record
    free_cue(cue_table[3]);   // the cue it was recorded into is gone
    // The table entry is cleared by hand, since free_cue is given just the cue and the table would
    // keep a pointer to freed memory.
    cue_table[3] = nullptr;
    clear_programmer(0, true);
    deselect_all_heads();
    EXPECT_EQ(apply_stored_fx(fx), 0) << "a self-contained FX needs selected heads";
    // Head 51 was not part of the recording. It is of the type "Spot" that the FX knows, so its
    // pan and tilt, 52 and 53, find their entries by attribute.
    select_head(51);
    ASSERT_EQ(apply_stored_fx(fx), 1);
    EXPECT_EQ(channels(programmer_cue->fx_list), (std::vector<uint32_t>{52, 53}));
    clear_programmer(0, true);
    clear_fx_tables();
    show_hooks().copy_cue_fx = nullptr;
}

// A group FX is laid over the selected groups in their selection order, one entry per wave
// attribute each; a wave without attributes leaves the programmer as it was.
TEST_F(FxLists, AStoredGroupFxCoversTheSelectedGroups) {
    // Group 5 comes first in the selection although its number is higher, so an FX laid on by
    // group number would give 2, 2, 5, 5 instead of the expected 5, 5, 2, 2.
    for (const auto& [id, order] : {std::pair<uint16_t, uint16_t>{2, 2}, {5, 1}}) {
        group_table[id] = new_group(id, 0);
        group_table[id]->selection_order = order;
    }
    FxWave* two = wave("Pair", {4, 5});
    FxWave* none = wave("Empty", {});
    Cue* c = new_cue(3, 0, 0);
    cue_table[3] = c;
    FxInstance* f = new_fx_instance(2, 0, 0, 0);
    f->layout_flags = fx_on_groups;
    // Both entries belong to the recorded group 1, one for each attribute of the wave. They differ
    // in their offset so that it can be seen which one a new entry was made from.
    f->channels[0].channel = f->channels[1].channel = 1;
    f->channels[1].offset = 500;
    f->channel_count = 2;
    c->fx_list = f;
    c->fx_count = 1;
    Fx* fx = new_fx(4, 0, 0);
    fx->cue_number = 3;
    fx_table[4] = fx;
    struct Case {
        FxWave* wave;
        int result;
        std::vector<uint32_t> channels;
    };
    // The wave without attributes comes first and must leave an empty list. The usable wave comes
    // last, so its instance is still in the programmer for the offset check after the loop.
    for (const Case& k : {Case{none, 0, {}}, Case{two, 1, {5, 5, 2, 2}}}) {
        clear_programmer(0, true);
        f->wave = k.wave;
        EXPECT_EQ(apply_stored_fx(fx), k.result) << k.wave->name;
        EXPECT_EQ(channels(programmer_cue->fx_list), k.channels) << k.wave->name;
    }
    // Entries 0 and 1 belong to group 5, entries 2 and 3 to group 2. Entries 1 and 3 are thus both
    // made from recorded entry 1 and must have the same offset.
    EXPECT_EQ(programmer_cue->fx_list->channels[1].offset, programmer_cue->fx_list->channels[3].offset)
        << "each group takes the recorded entries in turn";
    clear_programmer(0, true);
    clear_fx_tables();
    // The groups were put into the table by this test, so it frees them and clears their places.
    for (uint16_t id : {2, 5}) free_group(group_table[id]), group_table[id] = nullptr;
}

// A moved group takes the group FX of every cue with it; an FX of channels keeps its channels.
TEST_F(FxLists, AMovedGroupTakesTheGroupFxOfEveryCueWithIt) {
    Cue* cue = new_cue(6, 0, 0);
    cue_table[6] = cue;
    FxInstance* on_groups = new_fx_instance(2, 0, 0, 0);
    on_groups->layout_flags = fx_on_groups;
    on_groups->channels[0].channel = 4;
    on_groups->channels[1].channel = 7;
    FxInstance* on_channels = new_fx_instance(1, 0, 0, 0);
    // The same number 4 is a channel here and a group in the other instance. The layout flag alone
    // tells them apart, so a change that skipped the flag would send this FX to channel 9.
    on_channels->channels[0].channel = 4;
    on_groups->next = on_channels;
    cue->fx_list = on_groups;
    cue->fx_count = 2;
    retarget_group_fx_entries(4, 9);
    EXPECT_EQ(channels(on_groups), (std::vector<uint32_t>{9, 7}));
    EXPECT_EQ(channels(on_channels), (std::vector<uint32_t>{4}));
    // Comparing against the full mask requires both bits; a plain truth test would pass with one
    // of them.
    EXPECT_EQ(cue->flags & (cue_flag_changed | cue_flag_sync_pending), cue_flag_changed | cue_flag_sync_pending);
    // The flags are cleared so that the second call, for a group that no FX here covers, would
    // show up if it marked the cue.
    cue->flags = 0;
    retarget_group_fx_entries(5, 8);
    EXPECT_EQ(cue->flags, 0) << "a cue without that group is left alone";
}

// COPY HEAD carries the source head's programmer FX to the destination's channels of the same
// attributes, under the attribute filter.
TEST_F(FxLists, ACopiedHeadJoinsTheSourcesProgrammerFx) {
    apply(wave("Circle", {4, 5}), {1});
    ASSERT_EQ(copy_head_fx_in_programmer(1, 11), 1);
    FxInstance* fx = programmer_cue->fx_list;
    EXPECT_EQ(channels(fx), (std::vector<uint32_t>{2, 3, 12, 13}));
    for (uint32_t ch : {2u, 3u, 12u, 13u}) {
        EXPECT_EQ(at(ch).programmer_fx, fx) << ch;
        EXPECT_TRUE(at(ch).selection_flags & prog_fx_driven) << ch;
    }
    EXPECT_EQ(at(11).programmer_fx, nullptr) << "the intensity has no FX to join";
    programmer_filter_on = true;
    // Attribute 5 is bit 5 of the first mask word. Pan, attribute 4, is therefore filtered out,
    // and head 21 joins with its tilt on 23 but not with its pan on 22.
    programmer_attribute_filter.filter = AttributeMask{{1u << 5, 0}};   // tilt only
    ASSERT_EQ(copy_head_fx_in_programmer(1, 21), 1);
    EXPECT_EQ(channels(programmer_cue->fx_list), (std::vector<uint32_t>{2, 3, 12, 13, 23}));
    // The filter is global state that the fixture's own TearDown does not name, so the test puts
    // it back itself.
    programmer_filter_on = false;
    programmer_attribute_filter = ProgrammerAttributeFilter{};
}

}  // namespace
