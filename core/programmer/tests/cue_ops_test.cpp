/*
 * Checks the functions that find, rebuild, merge and announce cues. A test builds cues with
 * new_cue or cue_of, stores them in cue_table when the function under test looks them up by
 * number, and compares the resulting record field by field. Merging works on bare pointers
 * instead, with add_fx and fx_channels writing and reading the FX list. The tables, push state,
 * playback hooks and engine rings are global, so the fixture resets them after each test.
 */
#include "core/programmer/cue_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/engine/fx_layout.h"

#include "core/engine/engine_clock.h"
#include "core/engine/engine_queues.h"
#include "core/show/cue_table.h"
#include "core/programmer/engine_push.h"
#include "core/show/fx_table.h"
#include "core/programmer/playback_seam.h"
#include "core/services/record_memory.h"
#include "core/programmer/tests/programmer_hook_recorder.h"

namespace {

class CueOps : public ::testing::Test {
protected:
    // Cues left in cue_table are cleared here, while a cue held only by a local pointer has to be
    // freed by its own test.
    void TearDown() override {
        clear_cue_tables();
        reset_engine_push_state();
        reset_playback_hooks();
        engine::clear_engine_rings();
    }
};

TEST_F(CueOps, LookupsRefuseNumberZeroAndBeyondTheTables) {
    cue_table[1] = new_cue(1, 0, 0);
    cue_stack_table[2000] = new_cue_stack(2000);
    EXPECT_EQ(cue_by_number(0), nullptr);
    EXPECT_EQ(cue_by_number(1), cue_table[1]);
    EXPECT_EQ(cue_by_number(5001), nullptr) << "the programmer's cue is reached only by its own pointer";
    EXPECT_EQ(cue_stack_by_number(0), nullptr);
    EXPECT_EQ(cue_stack_by_number(2000), cue_stack_table[2000]);
    EXPECT_EQ(cue_stack_by_number(2001), nullptr);
}

TEST_F(CueOps, NamesAreCutToFifteen) {
    Cue* c = new_cue(3, 0, 0);
    set_record_name(c->name, "0123456789abcdefghij");
    EXPECT_STREQ(c->name, "0123456789abcde");
    set_record_name(c->name, nullptr);
    EXPECT_STREQ(c->name, "");
    free_cue(c);
}

TEST_F(CueOps, WritingTimesBuildsANewCueWithATimeArray) {
    // Two entries and no times leave channel_times null, which is the state that makes
    // cue_with_time_array build a replacement.
    Cue* old = new_cue(9, 2, 0);
    EXPECT_EQ(old->channel_time_count, 0u);
    EXPECT_EQ(old->channel_times, nullptr);
    old->entries[0] = {5, 200, 0, 0};
    // The reference works out as 0x8000 | 0x3000 | 4 = 0xB004 and has to arrive unchanged in the
    // new cue.
    old->entries[1] = {6, 10, 0, 0x8000 | (3 << 12) | 4};
    old->beam_fade = 33;
    set_record_name(old->name, "keep me");
    FxInstance* fx = new_fx_instance(0, 0, 0, 0);
    old->fx_list = fx;
    old->fx_count = 1;
    cue_table[9] = old;
    Cue* fresh = cue_with_time_array(9);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(cue_table[9], fresh);
    EXPECT_EQ(fresh->channel_time_count, 2u);
    ASSERT_NE(fresh->channel_times, nullptr);
    EXPECT_EQ(fresh->channel_times[1].flags, 0u);
    EXPECT_EQ(fresh->entries[1].reference, 0x8000 | (3 << 12) | 4);
    EXPECT_EQ(fresh->beam_fade, 33);
    EXPECT_STREQ(fresh->name, "keep me");
    // The same pointer is expected, so the FX list is handed over and not copied. The test reads
    // nothing through old once the table holds fresh.
    EXPECT_EQ(fresh->fx_list, fx);
    EXPECT_EQ(cue_with_time_array(9), fresh) << "a cue with times is used as it is";
    EXPECT_EQ(cue_with_time_array(10), nullptr);
}

TEST_F(CueOps, OutOfMemoryKeepsTheOldCue) {
    Cue* old = new_cue(4, 3, 0);
    cue_table[4] = old;
    // The table slot may change only after the new cue exists, so a failed allocation has to leave
    // the old pointer in place.
    fail_next_show_allocations(1);
    EXPECT_EQ(cue_with_time_array(4), nullptr);
    EXPECT_EQ(cue_table[4], old);
}

// A cue of (channel, level) entries, with a fade time per entry when fades are given.
Cue* cue_of(uint16_t number, std::vector<std::pair<uint32_t, uint8_t>> entries, std::vector<uint16_t> fades = {}) {
    // The fade at index i belongs to the entry at index i, so fades must not be longer than
    // entries. Empty fades give a cue without times.
    Cue* c = new_cue(number, uint32_t(entries.size()), uint32_t(fades.size()));
    for (size_t i = 0; i < entries.size(); ++i) c->entries[i] = {entries[i].first, entries[i].second, 0, 0};
    for (size_t i = 0; i < fades.size(); ++i) c->channel_times[i] = {0, fades[i], 1};
    return c;
}

void add_fx(Cue* c, std::vector<uint32_t> channels) {
    FxInstance* fx = new_fx_instance(uint32_t(channels.size()), 0, 0, 0);
    for (size_t i = 0; i < channels.size(); ++i) fx->channels[i].channel = channels[i];
    // Walking by the address of each link lets an empty list and a filled one share the same
    // append.
    FxInstance** tail = &c->fx_list;
    while (*tail) tail = &(*tail)->next;
    *tail = fx;
    ++c->fx_count;
}

std::vector<std::vector<uint32_t>> fx_channels(const Cue* c) {
    std::vector<std::vector<uint32_t>> out;
    const FxInstance* fx = c->fx_list;
    // Ends at the list's end or at fx_count, whichever comes first, so a count larger than the
    // list shows up as a shorter result.
    for (uint32_t n = 0; fx && n < c->fx_count; ++n, fx = fx->next) {
        out.emplace_back();
        for (uint32_t i = 0; i < fx->channel_count; ++i) out.back().push_back(fx->channels[i].channel);
    }
    return out;
}

TEST_F(CueOps, MergedRecordsKeepTheFirstLevelsAndAddOnlyChannelsItLacks) {
    Cue* first = cue_of(7, {{10, 50}, {12, 60}});
    set_record_name(first->name, "Look");
    // Channel 12 is in both records and 11 only in this one, so the joined order is 10, 12, 11 and
    // the fade of 100 moves from index 1 to index 2.
    Cue* second = cue_of(7, {{12, 255}, {11, 90}}, {0, 100});
    Cue* joined = merge_cue_records(first, second);
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined->name, "Look");
    ASSERT_EQ(joined->entry_count, 3u);
    EXPECT_EQ(joined->entries[1].level, 60) << "a channel both hold keeps the first record's level";
    EXPECT_EQ(joined->entries[2].channel, 11u);
    EXPECT_EQ(joined->entries[2].level, 90);
    // The second's times come with its entry; the first's entries have none of their own.
    ASSERT_EQ(joined->channel_time_count, 3u);
    EXPECT_EQ(joined->channel_times[0].flags & 1, 0u);
    EXPECT_EQ(joined->channel_times[2].fade, 100);
    EXPECT_EQ(joined->longest_fade, 100);
    EXPECT_NE(joined->flags & cue_flag_changed, 0);
    free_cue(joined);
}

TEST_F(CueOps, MergedRecordsLeaveEachChannelToTheFirstRecordsFxAndKeepFifteen) {
    Cue* first = cue_of(3, {{1, 0}});
    add_fx(first, {1, 2});
    Cue* second = cue_of(3, {});
    add_fx(second, {2, 3});   // loses 2
    add_fx(second, {1});      // left empty: dropped
    // With {1, 2} and {3} already kept, the limit of 15 leaves room for 13 of these 16, so the
    // last one kept is 100 + 12 = 112.
    for (uint32_t k = 0; k < 16; ++k) add_fx(second, {100 + k});
    Cue* joined = merge_cue_records(first, second);
    const auto fx = fx_channels(joined);
    ASSERT_EQ(joined->fx_count, max_fx_per_cue);
    ASSERT_EQ(fx.size(), size_t(max_fx_per_cue));
    EXPECT_EQ(fx[0], (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(fx[1], (std::vector<uint32_t>{3}));
    EXPECT_EQ(fx[2], (std::vector<uint32_t>{100}));
    EXPECT_EQ(fx.back(), (std::vector<uint32_t>{112}));
    free_cue(joined);
}

TEST_F(CueOps, MergingWithoutMemoryOrWithOneRecordLosesNothingOfTheFirst) {
    Cue* first = cue_of(2, {{5, 40}});
    Cue* second = cue_of(2, {{6, 1}});
    fail_next_show_allocations(1);
    EXPECT_EQ(merge_cue_records(first, second), first);
    EXPECT_EQ(first->entry_count, 1u);
    EXPECT_EQ(merge_cue_records(first, nullptr), first);
    EXPECT_EQ(merge_cue_records(nullptr, first), first);
    free_cue(first);
}

TEST_F(CueOps, ChangedCueIsMarkedAndPushed) {
    Cue* c = new_cue(2, 0, 0);
    cue_table[2] = c;
    programmer_test::record_playback_hooks();
    // A known tick lets the push be recognised by the last_push_tick it leaves behind.
    engine::engine_tick = 40;
    note_cue_changed(c);
    EXPECT_EQ(engine_push_state.last_push_tick, 40u);
    // No loaded stack uses it: the scan after the push passes it to sync and clears the marks.
    EXPECT_EQ(c->flags & (cue_flag_changed | cue_flag_sync_pending), 0);
    ASSERT_EQ(programmer_test::hook_call_count("cue_changed"), 1u);
    EXPECT_TRUE(programmer_test::hook_called("cue_changed 2"));
}

TEST_F(CueOps, PlaybackPriorityFromTheOptionWords) {
    // The last two rows differ only in bit 0x8000000 of the second word, which turns "Mid" into
    // "Programmer" when the other two bits are set.
    struct Case { uint32_t a, b; const char* name; } cases[] = {
        {0, 0, "Normal"}, {0x10000000, 0, "Above Programmer"}, {0, 0x4000, "High"},
        {0x10000000, 0x4000, "Mid"}, {0x10000000, 0x8004000, "Programmer"},
    };
    for (const Case& c : cases) EXPECT_STREQ(playback_priority_name(c.a, c.b), c.name);
}

}  // namespace
