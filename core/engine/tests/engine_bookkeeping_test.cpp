#include <cstdlib>

#include "core/engine/engine_bookkeeping.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

EngineStackOptions halt_at_last(uint32_t option_b = 0) {
    EngineStackOptions o;
    o.option_a = so_halt_at_last_step;
    o.option_b = option_b;
    return o;
}

class BookkeepingTest : public PlaybackTest {
protected:
    // Playback `slot` runs one step whose cue sets channel 1.
    void hold_channel(uint16_t slot, uint16_t cue, uint8_t level, uint16_t priority) {
        post_cue(cue, {{1, level}});
        load(slot, {{cue}}, halt_at_last());
        activate(slot, 256, 256, priority);
    }
    // Event 128 posted for the slot since the last call.
    bool reported(uint16_t slot) {
        bool seen = false;
        for (const EngineCommand& e : take(ev_playback_status))
            if (low16(e.args[0]) == slot) seen = true;
        return seen;
    }
    static OverrideList* list_of(std::initializer_list<std::pair<uint32_t, uint8_t>> entries) {
        auto* l = static_cast<OverrideList*>(std::calloc(1, sizeof(OverrideList) + entries.size() * sizeof(CueEntry)));
        l->entries = reinterpret_cast<CueEntry*>(l + 1);
        for (auto [ch, v] : entries) l->entries[l->count++] = CueEntry{ch, v, 0, 0};
        return l;
    }
};

TEST_F(BookkeepingTest, APlaybackWhoseOnlyChannelIsTakenIsReported) {
    es.settings.stomp_mode = 1;
    patch(1, ch_ltp);
    hold_channel(0, 1, 100, 0);
    ticks(2);
    ASSERT_EQ(es.engine_playback_slots[0].status_word, 1u);
    (void)reported(0);
    hold_channel(1, 2, 200, 5);
    tick();
    EXPECT_EQ(out(1), 200);
    EXPECT_EQ(es.engine_playback_slots[0].status_word, 0u);
    EXPECT_TRUE(reported(0));
    EXPECT_EQ(es.engine_playback_slots[1].status_word, 1u);
    EXPECT_EQ(es.engine_playback_slots[5].status_word, 0xffffffffu);   // never active
}

struct StompCase {
    uint32_t mode;
    uint32_t lower_count;   // status word of the playback with the lower intensity
};

class IntensityStompTest : public BookkeepingTest, public ::testing::WithParamInterface<StompCase> {};

TEST_P(IntensityStompTest, TheLowerIntensityCountsOnlyWhenEverySourceCounts) {
    es.settings.stomp_mode = GetParam().mode;
    patch(1, ch_intensity);
    hold_channel(0, 1, 100, 0);
    hold_channel(1, 2, 200, 5);
    ticks(2);
    engine_post_playback_reassert(1, 0);   // ownership changes again once both hold the channel
    tick();
    EXPECT_EQ(es.engine_playback_slots[0].status_word, GetParam().lower_count);
    EXPECT_EQ(es.engine_playback_slots[1].status_word, 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, IntensityStompTest, ::testing::Values(StompCase{1, 1}, StompCase{2, 0}));

TEST_F(BookkeepingTest, ChannelsTakenByTheProgrammerAreNotReported) {
    es.settings.stomp_mode = 1;
    patch(1, ch_ltp);
    hold_channel(0, 1, 100, 0);
    ticks(2);
    (void)reported(0);
    es.live_channels[1].source(0).playback = &es.engine_playback_slots[slot_programmer];
    stomp_check();
    EXPECT_EQ(es.engine_playback_slots[0].status_word, 0xffffffffu);
    EXPECT_FALSE(reported(0));
}

TEST_F(BookkeepingTest, AChannelListIsAppliedAndAKeptChannelStaysInPlace) {
    for (uint32_t ch = 1; ch <= 3; ++ch) patch(ch, ch_intensity);
    hold_channel(0, 1, 100, 0);
    ticks(2);
    engine_post_channel_list(0, list_of({{2, 50}}));
    tick();
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(out(2), 50);
    EXPECT_EQ(take(ev_free_block).size(), 1u);   // the list block went back
    const PlaybackChannel& kept = es.engine_playback_slots[0].channels[2];
    ASSERT_EQ(kept.owner & 0x04, 0x04);

    engine_post_channel_list(0, list_of({{2, 80}, {3, 30}}));
    tick();
    EXPECT_EQ(out(2), 80);
    EXPECT_EQ(out(3), 30);
    EXPECT_EQ(kept.owner & 0x24, 0x04);   // kept, not released and re-taken
    EXPECT_EQ(es.live_channels[2].source_count(), 1);

    engine_post_channel_list(0, nullptr);
    tick();
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(out(2), 0);
    EXPECT_EQ(out(3), 0);
    EXPECT_EQ(es.engine_playback_slots[0].channels[3].owner, 0);
}

// The manual crossfade places the step's own channels; a channel-list value stays where the
// list put it.
TEST_F(BookkeepingTest, AManualCrossfadeLeavesChannelListValuesWhereTheyAre) {
    patch(1, ch_intensity);
    patch(2, ch_intensity);
    post_cue(1, {{1, 200}});
    post_cue(2, {{1, 0}});
    load(1, {{1}, {2, 100, st_halts}});
    activate(1);
    tick();
    engine_post_channel_list(1, list_of({{2, 50}}));
    tick();
    control(1, 0x8);   // paused: the fader places the step
    tick();
    ASSERT_EQ(out(2), 50);
    engine_post_manual_crossfade(1, 128, 128);
    tick();
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(out(2), 50);
}

TEST_F(BookkeepingTest, TheStacksOwnChannelListIsAppliedOnActivation) {
    patch(1, ch_intensity);
    patch(2, ch_intensity);
    post_cue(1, {{1, 100}});
    CueStep step{};
    step.cue_number = 1;
    OverrideList* list = list_of({{2, 60}});
    CueStack stack{};
    stack.number = 1;
    stack.step_count = 1;
    stack.steps = &step;
    stack.override_list = list;
    ASSERT_EQ(engine_post_load_stack(0, &stack, halt_at_last(), 0, 0), 1);
    std::free(list);   // the copy carries its own
    activate(0, 256, 128);
    ticks(2);
    EXPECT_EQ(out(1), 100 * 128 / 256);
    EXPECT_EQ(out(2), 60 * 128 / 256);   // a list value is scaled by the level too
}

// A step change at level 0 puts the start of a channel-list intensity back to its list value.
TEST_F(BookkeepingTest, AStepAtLevelZeroStartsAChannelListIntensityFromItsListValue) {
    patch(1, ch_intensity);
    patch(2, ch_intensity);
    post_cue(1, {{1, 100}});
    post_cue(2, {{1, 200}});
    CueStep steps[2]{};
    steps[0].cue_number = 1;
    steps[1].cue_number = 2;
    steps[0].next_step = 1;
    steps[0].step_flags = steps[1].step_flags = st_halts;
    OverrideList* list = list_of({{2, 60}});
    CueStack stack{};
    stack.number = 1;
    stack.step_count = 2;
    stack.steps = steps;
    stack.override_list = list;
    ASSERT_EQ(engine_post_load_stack(0, &stack, halt_at_last(), 0, 0), 1);
    std::free(list);
    activate(0, 256, 128);
    ticks(2);
    ASSERT_EQ(es.engine_playback_slots[0].step, 0u);
    ASSERT_EQ(out(2), 60 * 128 / 256);
    engine_post_playback_levels(0, 0, 0, 0, 0xffffffffu);
    ticks(2);
    ASSERT_EQ(es.engine_playback_slots[0].level, 0u);
    PlaybackChannel& listed = es.engine_playback_slots[0].channels[2];
    ASSERT_EQ(listed.owner & 0x04, 0x04);
    listed.start_value = 0;
    control(0, 0x1, 1);
    ticks(2);
    ASSERT_EQ(es.engine_playback_slots[0].step, 1u);
    EXPECT_EQ(listed.start_value, 60u << 8);
}

TEST_F(BookkeepingTest, AChannelListForASlotWithoutAStackGoesBack) {
    patch(1, ch_intensity);
    for (uint16_t slot : {uint16_t(7), uint16_t(300)}) {
        engine_post_channel_list(slot, list_of({{1, 50}}));
        tick();
        EXPECT_EQ(take(ev_free_block).size(), 1u) << "slot " << slot;
    }
    EXPECT_EQ(out(1), 0);
}

// A playback that held FX off its channels (an FX role with no FX of its own) loses an LTP
// channel with the level: the channel is free again, not held by an empty record. On an
// intensity channel the FX role keeps the playback's slot.
TEST_F(BookkeepingTest, DroppingAnLtpLevelAlsoEndsAnFxRoleWithoutAnFx) {
    patch(1, ch_ltp);
    patch(2, ch_intensity);
    post_cue(1, {{1, 100}, {2, 100}});
    load(0, {{1}}, halt_at_last());
    activate(0);
    ticks(2);
    EnginePlayback& p = es.engine_playback_slots[0];
    EngineChannel &ltp = es.live_channels[1], &intensity = es.live_channels[2];
    add_fx_source(p, p.channels[1], ltp);
    add_fx_source(p, p.channels[2], intensity);
    ASSERT_EQ(ltp.fx_owner, &p);

    EXPECT_EQ(drop_level_role(p, p.channels[1], ltp), 1);
    EXPECT_EQ(p.channels[1].owner, 0);
    EXPECT_EQ(ltp.source_count(), 0);
    EXPECT_EQ(ltp.source(0).playback, nullptr);
    EXPECT_TRUE(ltp.flags2() & f2_unheld);
    EXPECT_NE(ltp.fx_owner, &p);

    EXPECT_EQ(drop_level_role(p, p.channels[2], intensity), 0);
    EXPECT_EQ(p.channels[2].owner, fx_source_role);
    EXPECT_EQ(intensity.source_count(), 1);
    EXPECT_EQ(intensity.source(0).playback, &p);
    // The caller leaves the dropped record out of the playback's list.
    p.active_channels = &p.channels[2];
    p.channels[2].next = nullptr;
}

// Only a level makes a playback the owner of an LTP channel: a playback standing first with an FX
// role alone leaves the channel to the playback whose step sets it.
TEST_F(BookkeepingTest, AnFxRoleAloneDoesNotTakeAnLtpChannel) {
    patch(1, ch_ltp);
    patch(2, ch_ltp);
    hold_channel(0, 1, 100, 0);
    ticks(2);
    post_cue(2, {{3, 50}});
    patch(3, ch_intensity);
    load(1, {{2}}, halt_at_last());
    activate(1, 256, 256, 5);
    ticks(2);
    ASSERT_EQ(es.active_playbacks, &es.engine_playback_slots[1]);
    EnginePlayback& fx = es.engine_playback_slots[1];
    add_fx_source(fx, fx.channels[1], es.live_channels[1]);
    EXPECT_EQ(es.live_channels[1].source(0).playback, &es.engine_playback_slots[0]);
    EXPECT_EQ(es.live_channels[1].source_count(), 2);
    // On a channel nobody holds, the FX role puts the channel on the active list without an owner.
    add_fx_source(fx, fx.channels[2], es.live_channels[2]);
    EXPECT_EQ(es.live_channels[2].source(0).playback, nullptr);
    EXPECT_EQ(es.live_channels[2].source_count(), 1);
    EXPECT_FALSE(es.live_channels[2].flags2() & f2_unheld);
    EXPECT_EQ(es.live_channels[2].fx_owner, &fx);
}

// What a playback's channel list gives a channel (the value another playback's release falls back
// to) follows the playback's level now and names the entry's palette.
TEST_F(BookkeepingTest, AListValueOfAPlaybackFollowsItsPresentLevel) {
    patch(1, ch_ltp | ch_intensity);
    post_cue(1, {{2, 10}});
    patch(2, ch_intensity);
    CueStep step{};
    step.cue_number = 1;
    OverrideList* list = list_of({{1, 100}});
    CueStack stack{};
    stack.number = 1;
    stack.step_count = 1;
    stack.steps = &step;
    stack.override_list = list;
    ASSERT_EQ(engine_post_load_stack(0, &stack, halt_at_last(), 0, 0), 1);
    std::free(list);
    activate(0);
    ticks(2);
    EnginePlayback& p = es.engine_playback_slots[0];
    EngineChannel& c = es.live_channels[1];
    ASSERT_TRUE(p.channels[1].owner & 0x04);
    EXPECT_EQ(value_of_playback(p, p.channels[1], c), 100u << 8);
    p.stack->stack.override_list->entries[0].reference = 0x8007;
    p.level = 128;
    EXPECT_EQ(value_of_playback(p, p.channels[1], c), 50u << 8);
    EXPECT_EQ(c.palette_ref, 0x8007);
    EXPECT_EQ(c.raw_value, 100);
}

// A timed step event is stored (1) or not (0); with none stored the caller reports the step at
// once, so the answer must say which.
TEST_F(BookkeepingTest, AStepEventIsStoredReArmedOrRefused) {
    EnginePlayback& p = es.engine_playback_slots[3];
    EXPECT_EQ(schedule_step_event(p, 2, 0), 0) << "a countdown of 0 stores nothing";
    EXPECT_EQ(p.timed_events, nullptr);
    ASSERT_EQ(schedule_step_event(p, 2, 40), 1);
    ASSERT_NE(p.timed_events, nullptr);
    TimedStepEvent* first = p.timed_events;
    EXPECT_EQ(schedule_step_event(p, 2, 90), 1);
    EXPECT_EQ(p.timed_events, first) << "the step's event is re-armed, not doubled";
    EXPECT_EQ(first->countdown, 90u);
    EXPECT_EQ(first->next, nullptr);
    // An empty pool: engine event 16 (slot, step) and nothing stored.
    TimedStepEvent* pool = es.engine_channel_buffers.step_event_free;
    es.engine_channel_buffers.step_event_free = nullptr;
    clear_engine_event_log();
    EXPECT_EQ(schedule_step_event(p, 5, 40), 0);
    const auto log = pending_engine_log_entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, 16);
    EXPECT_EQ(log[0].a, 3u);
    EXPECT_EQ(log[0].b, 5u);
    EXPECT_EQ(p.timed_events, first);
    es.engine_channel_buffers.step_event_free = pool;
    // Back to the pool, as the fixture found it.
    p.timed_events = nullptr;
    first->next = es.engine_channel_buffers.step_event_free;
    es.engine_channel_buffers.step_event_free = first;
}

}  // namespace
}  // namespace engine_test
