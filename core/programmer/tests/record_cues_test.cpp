/*
 * Checks how the programmer's contents are written into cues: as a new cue, merged into an old
 * one, taken out of one, or refused. A test programs channel values, sets the global record
 * options, calls record_into_cue and reads the result back from the cue table. Record mode 0 makes
 * a new cue, 1 merges and 2 removes; the mode stays set after a record, so later records in the
 * same test use it too. FX cases also place instances by hand in the cue and in programmer_cue,
 * where the merge picks them up.
 */
#include <string>
#include <utility>
#include <vector>

#include "core/show/fx_table.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/programmer/tests/programmer_hook_recorder.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/show/programmer_seam.h"

namespace {

using Entries = std::vector<std::pair<uint32_t, int>>;

// Patches single-channel dimmers on 1 to 4 and one three-channel head on 10 to 12, whose
// attributes 0, 4 and 5 are intensity, pan and tilt. Playback hooks are recorded for the length of
// a test and reset before the base class tears down.
class RecordCues : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        programmer_test::record_playback_hooks();
        dimmer = make_type("Dim", {0});
        spot = make_type("Spot", {0, 4, 5});
        for (uint32_t ch = 1; ch <= 4; ++ch) patch(ch, ch, dimmer);
        patch(10, 10, spot);
    }
    void TearDown() override {
        reset_playback_hooks();
        ProgrammerTest::TearDown();
    }
    static void program(std::initializer_list<std::pair<uint32_t, int>> values) {
        for (auto [ch, v] : values) set_channel_programmer_value(ch, static_cast<uint8_t>(v), nullptr);
    }
    // Takes the head of the list off until none is left. The loop ends only because each removal
    // unlinks that head.
    static void clear_programmer() {
        while (programmer_channel_list.head) remove_channel_from_programmer(programmer_channel_list.head->channel, 0);
    }
    // A missing cue and an empty cue both give an empty list, so a test that must tell them apart
    // looks at cue_table itself.
    static Entries entries(uint32_t n) {
        Entries e;
        const Cue* c = cue_table[n];
        for (uint32_t i = 0; c && i < c->entry_count; ++i) e.emplace_back(c->entries[i].channel, c->entries[i].level);
        return e;
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    Personality *dimmer = nullptr, *spot = nullptr;
};

// Follows one cue through its life. Merging {2: 200, 3: 50} into {1: 100, 2: 150} gives {1: 100,
// 2: 200, 3: 50}: shared channels take the new level, the others stay. Removing 1 and 3 then
// leaves {2: 200}.
TEST_F(RecordCues, MergeAndRemoveIntoACueOfAStack) {
    program({{1, 100}, {2, 150}});
    ASSERT_EQ(record_into_cue(1, 0), 1);
    ASSERT_EQ(store_cue_in_stack(1, 1, false), 1);
    EXPECT_EQ(entries(1), (Entries{{1, 100}, {2, 150}}));
    EXPECT_EQ(last_recorded_cue, 1);

    clear_programmer();
    program({{2, 200}, {3, 50}});
    record_mode = 1;
    // Forgets earlier pushes and moves to tick 5, so a last push at 5 can only come from the
    // record that follows.
    reset_engine_push_state();
    set_tick(5);
    ASSERT_EQ(record_into_cue(1, 0), 1);
    EXPECT_EQ(entries(1), (Entries{{1, 100}, {2, 200}, {3, 50}}));
    // Re-recorded; the push has already taken the change mark to the engine.
    EXPECT_EQ(cue_table[1]->flags & 0x401, 0x400);
    EXPECT_EQ(engine_push_state.last_push_tick, 5u);   // the stack goes to the engine again
    EXPECT_EQ(cue_stack_table[1]->steps[0].cue_number, 1);

    clear_programmer();
    // In remove mode only the channel numbers count; the level 0 matches nothing in the cue, and
    // the channels still go.
    program({{1, 0}, {3, 0}});
    record_mode = 2;
    ASSERT_EQ(record_into_cue(1, 0), 1);
    EXPECT_EQ(entries(1), (Entries{{2, 200}}));

    clear_programmer();
    program({{2, 0}});
    // Still in remove mode. Taking out the last channel leaves the cue in the table with no
    // entries and no time array.
    ASSERT_EQ(record_into_cue(1, 0), 1);
    EXPECT_TRUE(entries(1).empty());
    EXPECT_EQ(cue_table[1]->channel_times, nullptr);
    std::string last_change;   // the last multi-console change note of a cue
    // Searching backwards from position 0 makes this a prefix test. Hook calls are listed in
    // order, so the last match wins.
    for (const std::string& call : programmer_test::recorded_hook_calls())
        if (call.rfind("cue_changed ", 0) == 0) last_change = call;
    EXPECT_EQ(last_change, "cue_changed 1");
}

// A merge into a missing cue must not create it. In mode 0 an existing cue is refused when the
// second argument is 0 and replaced when it is 1.
TEST_F(RecordCues, RefusalsLeaveTheCueAlone) {
    record_mode = 1;
    EXPECT_EQ(record_into_cue(7, 0), 0);
    EXPECT_EQ(last_message(), "No Cue to merge or remove to");
    EXPECT_EQ(cue_table[7], nullptr);
    record_mode = 0;
    program({{1, 10}});
    ASSERT_EQ(record_into_cue(7, 0), 1);
    program({{1, 20}});
    EXPECT_EQ(record_into_cue(7, 0), 0);
    EXPECT_EQ(last_message(), "Cue already exists");
    EXPECT_EQ(entries(7), (Entries{{1, 10}}));
    EXPECT_EQ(record_into_cue(7, 1), 1);
    EXPECT_EQ(entries(7), (Entries{{1, 20}}));
}

TEST_F(RecordCues, MergeKeepsOldTimesWhenMergeDoesNotOverrideThem) {
    ProgrammerTimes t;
    t.fade_time = 66;
    t.delay = 5;
    t.spread_fade = 1;
    set_channel_programmer_value(1, 100, &t);
    ASSERT_EQ(record_into_cue(3, 0), 1);
    ASSERT_NE(cue_table[3]->channel_times, nullptr);
    EXPECT_EQ(cue_table[3]->channel_times[0].fade, 66);

    clear_programmer();
    ProgrammerTimes u = t;
    u.fade_time = 10;
    set_channel_programmer_value(1, 200, &u);
    // The option reads backwards: 1 keeps the cue's old times and 0 lets the programmer's replace
    // them. Levels are merged either way, so the level becomes 200 while the fade stays at 66
    // until the option is 0, when it turns to 10.
    programmer_options.record_merge_overrides_times = 1;   // "No"
    record_mode = 1;
    ASSERT_EQ(record_into_cue(3, 0), 1);
    EXPECT_EQ(entries(3), (Entries{{1, 200}}));
    EXPECT_EQ(cue_table[3]->channel_times[0].fade, 66);
    EXPECT_EQ(cue_table[3]->channel_times[0].delay, 5);

    programmer_options.record_merge_overrides_times = 0;
    ASSERT_EQ(record_into_cue(3, 0), 1);
    EXPECT_EQ(cue_table[3]->channel_times[0].fade, 10);
}

TEST_F(RecordCues, NewCueTakesTheProgrammerTimesAndItsGroupTimesPerChannel) {
    programmer_options.default_times[1] = 33;   // intensity-in fade
    programmer_options.default_times[5] = 66;   // position fade
    // Without this copy the defaults set above would not be in the programmer, which is where the
    // new cue takes its times from.
    copy_default_times_to_programmer();
    ProgrammerTimes own;
    own.fade_time = 7;
    own.spread_fade = 1;
    set_channel_programmer_value(1, 10, &own);
    // Channel 10 is an intensity and channel 11 a pan, and neither has a time of its own, so they
    // fall back to the group times 33 and 66. Channel 1 keeps its own 7, marked by bit 0 of its
    // flags.
    program({{10, 1}, {11, 2}});
    ASSERT_EQ(record_into_cue(5, 0), 1);
    const Cue* c = cue_table[5];
    EXPECT_EQ(c->int_in_fade, 33);
    EXPECT_EQ(c->pos_fade, 66);
    ASSERT_EQ(c->channel_time_count, 3u);
    EXPECT_EQ(c->channel_times[0].fade, 7);    // own time
    EXPECT_EQ(c->channel_times[0].flags & 1u, 1u);
    EXPECT_EQ(c->channel_times[1].fade, 33);   // intensity group time
    EXPECT_EQ(c->channel_times[2].fade, 66);   // pan: position group time
    EXPECT_EQ(c->channel_times[2].flags, 0u);
}

// Each record moves the point that changes are counted from. Cue 1 takes both channels, so cue 2
// finds nothing new and stays empty, and cue 3 holds just channel 2 at 40.
TEST_F(RecordCues, TrackingStoresOnlyWhatChangedSinceTheLastRecord) {
    programmer_options.programmer_tracking = 1;
    program({{1, 100}, {2, 100}});
    ASSERT_EQ(record_into_cue(1, 0), 1);
    ASSERT_EQ(record_into_cue(2, 0), 1);
    EXPECT_TRUE(entries(2).empty());
    EXPECT_EQ(cue_table[2]->channel_times, nullptr);
    program({{2, 40}});
    ASSERT_EQ(record_into_cue(3, 0), 1);
    EXPECT_EQ(entries(3), (Entries{{2, 40}}));
    // Sets the comparison aside: channel 1 is recorded again although it has not changed since cue
    // 1.
    record_entire_state = true;
    ASSERT_EQ(record_into_cue(4, 0), 1);
    EXPECT_EQ(entries(4), (Entries{{1, 100}, {2, 40}}));
}

TEST_F(RecordCues, ChannelOptionsChooseWhatIsRecorded) {
    // Channels 11 and 12 are not in the programmer. "All of head" brings them in through channel
    // 10, at these current values.
    at(11).value = 128, at(12).value = 64;
    program({{10, 255}, {1, 9}});
    record_channel_option = 2;   // "All of head"
    ASSERT_EQ(record_into_cue(1, 0), 1);
    EXPECT_EQ(entries(1), (Entries{{1, 9}, {10, 255}, {11, 128}, {12, 64}}));
    record_channel_option = 3;   // "Selected heads"
    // Channel 1 drops out because it is not selected, and 11 and 12 because this option does not
    // add the rest of a head.
    select({10});
    ASSERT_EQ(record_into_cue(2, 0), 1);
    EXPECT_EQ(entries(2), (Entries{{10, 255}}));
    record_channel_option = 0;
    programmer_filter_on = true;
    // Bit 4 stands for attribute 4, which is channel 11 on this head. Channels 1 and 10 are
    // intensities and are held back, though still programmed.
    programmer_attribute_filter.filter = AttributeMask{{1u << 4, 0}};   // pan only
    program({{11, 1}});
    ASSERT_EQ(record_into_cue(3, 0), 1);
    EXPECT_EQ(entries(3), (Entries{{11, 1}}));
}

// A name is cut to 15 characters, as "Opening look fo" shows, and using the text empties the
// command line.
TEST_F(RecordCues, TypedWordNamesANewCueButANumberDoesNot) {
    program({{1, 1}});
    set_command_line_text("Opening look for act one");
    ASSERT_EQ(record_into_cue(1, 0), 1);
    EXPECT_STREQ(cue_table[1]->name, "Opening look fo");
    EXPECT_STREQ(command_line_text, "");
    set_command_line_text("12");
    ASSERT_EQ(record_into_cue(2, 0), 1);
    EXPECT_STREQ(cue_table[2]->name, "");
}

// Merging only the selected heads takes from the cue's old FX just the heads being recorded: a
// head the programmer also sets but that is not selected keeps its FX in the cue.
TEST_F(RecordCues, MergingSelectedHeadsKeepsTheOldFxOfTheOthers) {
    program({{1, 1}});
    ASSERT_EQ(record_into_cue(1, 0), 1);
    FxInstance* f = new_fx_instance(3, 0, 0, 0);
    for (uint32_t k = 0; k < 3; ++k) f->channels[k].channel = k + 1;
    f->channel_count = 3;
    // The FX is linked into the cue by hand, so fx_count has to be set to match the list.
    cue_table[1]->fx_list = f;
    cue_table[1]->fx_count = 1;
    programmer_options.programmer_overrides_fx = 1;
    clear_programmer();
    // Both heads are programmed, but only head 1 is selected. The cue therefore gains an entry for
    // 1 alone, and the FX on 1, 2 and 3 gives up just channel 1.
    program({{1, 50}, {2, 60}});
    select({1});
    record_mode = 1;
    record_channel_option = 3;   // "Selected heads"
    ASSERT_EQ(record_into_cue(1, 0), 1);
    EXPECT_EQ(entries(1), (Entries{{1, 50}}));
    ASSERT_NE(cue_table[1]->fx_list, nullptr);
    std::vector<uint32_t> kept;
    for (uint32_t k = 0; k < cue_table[1]->fx_list->channel_count; ++k) kept.push_back(cue_table[1]->fx_list->channels[k].channel);
    EXPECT_EQ(kept, (std::vector<uint32_t>{2, 3})) << "head 2 is in the programmer but was not recorded";
    programmer_options.programmer_overrides_fx = 0;
}

TEST_F(RecordCues, MergeIntoACueFullOfFxFailsButKeepsTheCue) {
    program({{1, 1}});
    ASSERT_EQ(record_into_cue(1, 0), 1);
    Cue* c = cue_table[1];
    // Points at the link to fill next, so the first instance goes into fx_list and later ones into
    // the previous next without a special case.
    FxInstance** tail = &c->fx_list;
    for (int i = 0; i < 15; ++i) {
        FxInstance* f = new_fx_instance(1, 0, 0, 0);
        f->channels[0].channel = 3;
        *tail = f;
        tail = &f->next;
    }
    c->fx_count = 15;
    // One programmer FX on top of the cue's 15 is enough to pass the limit. The merge returns 0
    // and the cue keeps its 15.
    programmer_cue->fx_list = new_fx_instance(1, 0, 0, 0);
    programmer_cue->fx_list->channels[0].channel = 4;
    record_mode = 1;
    EXPECT_EQ(record_into_cue(1, 0), 0);
    EXPECT_EQ(last_message(), "Failed to merge - too many FX in Cue");
    ASSERT_NE(cue_table[1], nullptr);
    EXPECT_EQ(cue_table[1]->fx_count, 15);
    free_fx_instance(programmer_cue->fx_list);
    programmer_cue->fx_list = nullptr;
}

// A grid FX of the old cue gives way to a programmer FX of the same wave on one of its groups;
// another group's FX stays.
TEST_F(RecordCues, MergeReplacesTheOldGridFxOfTheSameWaveAndGroup) {
    // Both the old FX and the programmer's share this one object, which is what makes them the
    // same wave.
    static FxWave wave{};
    auto grid_fx = [](uint32_t group) {
        FxInstance* f = new_fx_instance(1, 0, 0, 0);
        f->wave = &wave;
        // With this flag the number in channels[0] is a group, not a channel.
        f->layout_flags |= fx_on_groups;
        f->channels[0].channel = group;
        return f;
    };
    program({{1, 1}});
    ASSERT_EQ(record_into_cue(1, 0), 1);
    Cue* c = cue_table[1];
    c->fx_list = grid_fx(1);
    c->fx_list->next = grid_fx(2);
    c->fx_count = 2;
    programmer_cue->fx_list = grid_fx(1);
    programmer_cue->fx_list->size = 77;
    record_mode = 1;
    ASSERT_EQ(record_into_cue(1, 0), 1);
    // Fetched again because recording may have put another cue object in the table. The count
    // stays at 2: group 1's old FX goes, group 2's moves to the front and the programmer's, known
    // by size 77, follows it.
    c = cue_table[1];
    ASSERT_EQ(c->fx_count, 2);
    EXPECT_EQ(c->fx_list->channels[0].channel, 2u);
    ASSERT_NE(c->fx_list->next, nullptr);
    EXPECT_EQ(c->fx_list->next->size, 77);
    // The test put this instance in programmer_cue, so it frees it and clears the pointer once the
    // cue has been checked.
    free_fx_instance(programmer_cue->fx_list);
    programmer_cue->fx_list = nullptr;
}

// A record forgets what was included, the step of a playback as well as the cue.
TEST_F(RecordCues, RecordingForgetsTheIncludedCueAndItsStep) {
    update_pending.cue = 3;
    update_pending.cue_stack = 5;
    update_pending.stack_playback = 2;
    update_pending.step = 4;
    program({{1, 1}});
    ASSERT_EQ(record_into_cue(1, 0), 1);
    EXPECT_EQ(update_pending.cue, 0);
    EXPECT_EQ(update_pending.cue_stack, 0);
    // Playbacks and steps are counted from 0, so 0 would name a real one; 65535 means none here,
    // while cue and stack use 0.
    EXPECT_EQ(update_pending.stack_playback, 65535);
    EXPECT_EQ(update_pending.step, 65535);
}

}  // namespace
