// FX on channels driven through cue copies and playback commands on the injected 30 ms tick.
#include <cstdlib>

#include "core/engine/engine_fx.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/tests/playback_fixture.h"
#include "core/show/fx_table.h"

namespace engine_test {
namespace {

class FxTest : public PlaybackTest {
protected:
    void TearDown() override {
        for (FxInstance* f : instances) free_fx_instance(f);
        for (FxWave* w : waves) free_fx_wave(w);
        PlaybackTest::TearDown();
    }

    // A one-row wave; each value is one step, all linear.
    FxWave* wave(const std::vector<uint8_t>& values, uint16_t flags = 0) {
        FxWave* w = new_fx_wave(uint16_t(waves.size() + 1), 1, 1, uint16_t(values.size()));
        for (size_t t = 0; t < values.size(); ++t) w->samples[t] = values[t];
        w->attributes[0] = 0;
        w->flags = flags;
        waves.push_back(w);
        return w;
    }

    FxInstance* fx(FxWave* w, const std::vector<uint32_t>& members, int16_t amplitude = 256, uint16_t fade_in = 0,
                   int32_t period_ms = 1000) {
        FxInstance* f = new_fx_instance(uint32_t(members.size()), 0, 0, 0);
        f->wave = w;
        f->options = 0x80;   // values from 0, not centred
        f->fade_in = fade_in;
        f->period_ms = uint32_t(period_ms);
        for (size_t m = 0; m < members.size(); ++m)
            f->channels[m] = FxChannelEntry{members[m], period_ms, 1000, amplitude, 0, 0x2};
        instances.push_back(f);
        return f;
    }

    // `levels` are (channel, level) entries faded in after `in_delay` ticks.
    void post_fx_cue(uint16_t number, const std::vector<FxInstance*>& list, uint16_t int_out_fade = 0,
                     std::vector<CueEntry> levels = {}, uint16_t in_delay = 0, uint16_t cue_options = 0) {
        for (size_t i = 0; i < list.size(); ++i) list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
        Cue cue{};
        cue.number = number;
        cue.entries = levels.empty() ? nullptr : levels.data();
        cue.entry_count = uint32_t(levels.size());
        cue.int_in_delay = in_delay;
        cue.longest_delay = cue.longest_total = in_delay;
        cue.cue_options = cue_options;
        cue.fx_list = list.empty() ? nullptr : list[0];
        cue.fx_count = uint16_t(list.size());
        cue.int_out_fade = int_out_fade;
        ASSERT_EQ(engine_post_cue_with_fx(1, &cue, 0), 1);
    }

    void run(uint16_t slot, uint16_t cue, const EngineStackOptions& options = {}, uint16_t level_b = 256) {
        load(slot, {{cue, 0, st_halts}}, options);
        engine_post_activate_playback(slot, 256, 0, 0, 0, level_b, 256, 256, 0, 0);
        tick();
    }

    EngineChannel& ch(uint32_t n) { return es.current[n]; }

    std::vector<FxInstance*> instances;
    std::vector<FxWave*> waves;
};

TEST(FxRateCurve, StretchesThePeriodByFaderLevel) {
    struct Case {
        uint32_t fader, period;
    } cases[] = {{256, 1000}, {192, 1500}, {128, 2000}, {64, 5000}, {32, 13750}, {16, 24765}, {0, 112536}, {999, 1000}};
    for (const Case& k : cases) EXPECT_EQ(rate_curve(1000, k.fader), k.period) << "fader " << k.fader;
    EXPECT_EQ(rate_curve(0xffffffffu, 0), 0xffffffffu);   // saturates instead of wrapping
}

TEST_F(FxTest, OneSecondMemberPeriodRunsAt1966PerStep) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({0, 255}), {1})});
    run(1, 1);
    EXPECT_EQ(ch(1).fx_layer[0].speed, 1966u);
    const uint32_t before = ch(1).fx_layer[0].phase;
    tick();
    EXPECT_EQ(ch(1).fx_layer[0].phase - before, 1966u);
}

TEST_F(FxTest, FourStepFxRepeatsEveryFourSeconds) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({0, 85, 170, 255}), {1})});
    run(1, 1);
    const uint32_t start = ch(1).fx_layer[0].phase;
    const uint8_t first = out(1);
    const uint32_t cycle = 4u << 16;
    ticks(133);   // 133.33 ticks of 30 ms are 4 s
    const uint32_t now = ch(1).fx_layer[0].phase;
    const uint32_t apart = std::min((now + cycle - start) % cycle, (start + cycle - now) % cycle);
    EXPECT_LE(apart, ch(1).fx_layer[0].speed);
    EXPECT_NEAR(out(1), first, 3);
    ticks(67);   // half way round: two steps on
    EXPECT_EQ((ch(1).fx_layer[0].phase >> 16), ((start >> 16) + 2) % 4);
}

TEST_F(FxTest, FaderControlsFxSize) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1})});
    EngineStackOptions o;
    o.option_a = so_fader_fx_size;
    run(1, 1, o, 255);
    EXPECT_EQ(ch(1).fx_size, 256);
    EXPECT_EQ(out(1), 255);
    struct Case {
        uint16_t level_b, size;
        uint8_t output;
    } cases[] = {{25, 0, 0}, {140, 128, 127}, {255, 256, 255}};
    for (const Case& k : cases) {
        engine_post_playback_levels(1, 256, 0, k.level_b, 0xffffffffu);
        tick();
        EXPECT_EQ(ch(1).fx_size, k.size) << "level_b " << k.level_b;
        EXPECT_EQ(out(1), k.output) << "level_b " << k.level_b;
    }
}

TEST_F(FxTest, FxFadesInOverTheInstanceFadeTime) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1}, 256, 10)});
    run(1, 1);
    EXPECT_EQ(out(1), 0);   // the first step computes at level 0
    ticks(5);
    EXPECT_NEAR(out(1), 127, 2);   // computed at 5/10 of full
    ticks(6);
    EXPECT_EQ(out(1), 255);
    EXPECT_EQ(ch(1).fx_layer[0].fade_increment, 0);
}

TEST_F(FxTest, StopWithCueOutFadeFadesTheFxLevel) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1})}, 30);
    run(1, 1);
    EnginePlayback& p = es.engine_playback_slots[1];
    stop_channel_fx(p, p.channels[1], ch(1));
    EXPECT_EQ(ch(1).owner_fx, nullptr);
    ticks(15);
    EXPECT_EQ(out(1), 136);   // each step computes before its fall: 1 - 14 x 2184 / 65536
    ticks(16);
    EXPECT_EQ(out(1), 0);
}

TEST_F(FxTest, ReleasedOwnerHandsTheFxToTheOtherPlaybackWithItsFadeIn) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1}, 256, 10)});
    post_fx_cue(2, {fx(wave({255, 255}), {1}, 128, 10)});
    run(1, 1);
    load(2, {{2, 0, st_halts}});
    engine_post_activate_playback(2, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(15);
    EnginePlayback* owner = ch(1).fx_owner;
    ASSERT_TRUE(owner == &es.engine_playback_slots[1] || owner == &es.engine_playback_slots[2]);
    EnginePlayback* other = owner == &es.engine_playback_slots[1] ? &es.engine_playback_slots[2] : &es.engine_playback_slots[1];
    const uint8_t owner_out = owner == &es.engine_playback_slots[1] ? 255 : 127, other_out = owner_out == 255 ? 127 : 255;
    EXPECT_EQ(out(1), owner_out);

    engine_post_release_playback(owner->slot_index, 0, 0);
    tick();
    EXPECT_EQ(ch(1).fx_owner, other);
    EXPECT_NEAR(out(1), owner_out, 20);   // cross-fading from the released FX
    ticks(4);
    // Fifth step after the release: the new FX at 4/10, the released one at 5/10.
    EXPECT_NEAR(out(1), other_out * 0.4 + owner_out * 0.5, 2);
    ticks(8);
    EXPECT_EQ(out(1), other_out);
    EXPECT_EQ(es.engine_playback_slots[owner->slot_index].fx_active, nullptr);
}

TEST_F(FxTest, LastHolderReleasedClearsTheChannelFx) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1})});
    run(1, 1);
    EXPECT_EQ(out(1), 255);
    engine_post_release_playback(1, 0, 0);
    ticks(2);
    EXPECT_EQ(ch(1).fx_owner, nullptr);
    EXPECT_EQ(ch(1).fx_value, 0);
    EXPECT_EQ(out(1), 0);
}

// A timed release takes the playback's FX down over the same time, not all at once at its end.
TEST_F(FxTest, ATimedReleaseFadesTheFxOutOverTheReleaseTime) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1})});
    run(1, 1);
    EXPECT_EQ(out(1), 255);
    engine_post_release_playback(1, 10, 0);
    tick();
    EXPECT_EQ(ch(1).fx_layer[0].fade_increment, -0x10000 / 10);
    ticks(5);
    EXPECT_GT(out(1), 60);
    EXPECT_LT(out(1), 200) << "halfway through the release";
    ticks(8);
    EXPECT_EQ(out(1), 0);
}

// On an LTP channel the FX goes to the next playback running one there, over the release time.
TEST_F(FxTest, ATimedReleaseHandsAnLtpFxToTheNextPlayback) {
    patch(1, ch_ltp);
    post_fx_cue(1, {fx(wave({255, 255}), {1})});
    post_fx_cue(2, {fx(wave({255, 255}), {1}, 128)});
    run(1, 1);
    load(2, {{2, 0, st_halts}});
    engine_post_activate_playback(2, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    ticks(3);
    EnginePlayback* owner = ch(1).fx_owner;
    ASSERT_TRUE(owner == &es.engine_playback_slots[1] || owner == &es.engine_playback_slots[2]);
    EnginePlayback* other = owner == &es.engine_playback_slots[1] ? &es.engine_playback_slots[2] : &es.engine_playback_slots[1];
    engine_post_release_playback(owner->slot_index, 10, 0);
    tick();
    EXPECT_EQ(ch(1).fx_owner, other) << "handed on at the start of the release";
}

// A group FX finds in each head the first channel of its attribute whose level is its own: a
// channel of that attribute whose level another channel writes is passed over.
TEST_F(FxTest, AGroupFxPassesOverAHeadChannelWhoseLevelIsNotItsOwn) {
    auto head_channel = [&](uint32_t n, uint32_t flags, uint16_t attribute, uint16_t offset) {
        ChannelPatchRecord r{};
        r.channel = n;
        r.flags = flags;
        r.high_limit = 0xffff;
        r.attribute = attribute;
        r.head_offset = offset;
        patch_record(r);
    };
    head_channel(10, ch_intensity | ch_level_not_stored, 1, 0);
    head_channel(11, ch_intensity, 1, 1);
    FxWave* w = wave({255, 255});
    w->attributes[0] = 1;
    FxInstance* group = fx(w, {7});
    group->layout_flags = fx_on_groups;
    const uint32_t heads[] = {10};
    ASSERT_EQ(engine_post_group_copy(7, heads, 1), 1);
    post_fx_cue(1, {group});
    run(1, 1);
    ticks(2);
    EXPECT_EQ(ch(10).fx_owner, nullptr);
    EXPECT_EQ(ch(11).fx_owner, &es.engine_playback_slots[1]);
    EXPECT_EQ(out(11), 255);
}

// A random-order FX whose rows come in blocks: the second column of each definition row follows
// the channel of its first, so the attributes of one head step together.
TEST_F(FxTest, RowsInBlocksFollowTheFirstRowOfTheirBlock) {
    for (uint32_t n = 1; n <= 4; ++n) patch(n, ch_intensity);
    FxWave* w = new_fx_wave(uint16_t(waves.size() + 1), 1, 2, 8);
    for (int t = 0; t < 16; ++t) w->samples[t] = uint16_t(t * 16);
    w->attributes[0] = 0;
    w->attributes[1] = 0;
    w->flags = 0x4;   // rows in blocks, random step order
    waves.push_back(w);
    post_fx_cue(1, {fx(w, {1, 2, 3, 4}, 256, 0, 60)});
    run(1, 1);
    EXPECT_EQ(ch(1).fx_layer[0].link_word, 0);
    EXPECT_EQ(ch(2).fx_layer[0].link_word, 1);
    EXPECT_EQ(ch(3).fx_layer[0].link_word, 0);
    EXPECT_EQ(ch(4).fx_layer[0].link_word, 3);
    for (int k = 0; k < 40; ++k) {
        tick();
        ASSERT_EQ(ch(2).fx_layer[0].current_step, ch(1).fx_layer[0].current_step) << "tick " << k;
        ASSERT_EQ(ch(4).fx_layer[0].current_step, ch(3).fx_layer[0].current_step) << "tick " << k;
    }
}

// The same on a group: each head's second attribute follows that head's first.
TEST_F(FxTest, RowsInBlocksOfAGroupFollowTheirOwnHead) {
    for (uint32_t head : {10u, 20u})
        for (uint16_t k = 0; k < 2; ++k) {
            ChannelPatchRecord r{};
            r.channel = head + k;
            r.flags = ch_ltp;
            r.high_limit = 0xffff;
            r.attribute = uint16_t(k + 1);
            r.head_offset = k;
            patch_record(r);
        }
    FxWave* w = new_fx_wave(uint16_t(waves.size() + 1), 1, 2, 4);
    w->attributes[0] = 1;
    w->attributes[1] = 2;
    w->flags = 0x4;
    waves.push_back(w);
    FxInstance* group = fx(w, {7, 7});
    group->layout_flags = fx_on_groups;
    const uint32_t heads[] = {10, 20};
    ASSERT_EQ(engine_post_group_copy(7, heads, 2), 1);
    post_fx_cue(1, {group});
    run(1, 1);
    EXPECT_EQ(ch(10).fx_layer[0].link_word, 0);
    EXPECT_EQ(ch(11).fx_layer[0].link_word, 10);
    EXPECT_EQ(ch(20).fx_layer[0].link_word, 0);
    EXPECT_EQ(ch(21).fx_layer[0].link_word, 20);
}

TEST_F(FxTest, BadIndicesAndGoneHeadsAreSkipped) {
    for (uint32_t n = 1; n <= 3; ++n) patch(n, ch_intensity);
    clear_engine_event_log();
    FxInstance* broken = fx(wave({255, 255}), {2});
    broken->marker = 0;
    FxInstance* group = fx(wave({255, 255}), {7});
    group->layout_flags = fx_on_groups;
    const uint32_t heads[] = {1, 999999, 3};
    ASSERT_EQ(engine_post_group_copy(7, heads, 3), 1);
    post_fx_cue(1, {fx(wave({255, 255}), {999999, 2}), broken, group});
    run(1, 1);
    EXPECT_EQ(out(1), 255);   // group head 1
    EXPECT_EQ(out(2), 255);   // the member beside the one beyond the patch
    EXPECT_EQ(out(3), 255);   // group head 3, past the head that has gone
    bool logged = false;
    for (const EngineLogEntry& e : pending_engine_log_entries()) logged |= e.code == fx_event_bad_marker;
    EXPECT_TRUE(logged);

    // A record whose member row or slot lies outside its instance is refused, not read.
    EnginePlayback& p = es.engine_playback_slots[1];
    PlaybackChannel& rec = p.channels[2];
    const FxLayer before = ch(2).fx_layer[0];
    rec.fx_row = 50;
    clear_engine_event_log();
    start_channel_fx(p, rec, ch(2), true, true, 0);
    compute_fx_speed(p, rec, ch(2));
    EXPECT_EQ(ch(2).fx_layer[0].step_levels[0], before.step_levels[0]);
    ASSERT_FALSE(pending_engine_log_entries().empty());
    EXPECT_EQ(pending_engine_log_entries()[0].code, fx_event_bad_marker);
    rec.fx_slot = 999;
    leave_fx_slot(p, rec);
    EXPECT_EQ(rec.fx_slot, no_fx_slot);
}

TEST_F(FxTest, CueCopyGoingAwayDetachesItsFx) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1})});
    run(1, 1);
    ASSERT_NE(ch(1).owner_fx, nullptr);
    detach_cue_copy_fx(installed_engine_cue(1));
    EXPECT_EQ(ch(1).owner_fx, nullptr);
    EXPECT_EQ(es.engine_playback_slots[1].fx_active, nullptr);
    tick();
    EXPECT_EQ(out(1), 0);
}

TEST_F(FxTest, EditedFxListUpdatesTheRunningCopyInPlace) {
    patch(1, ch_intensity);
    FxWave* w = wave({0, 255});
    FxInstance* show = fx(w, {1});
    post_fx_cue(1, {show});
    run(1, 1);
    ticks(3);
    const uint32_t phase = ch(1).fx_layer[0].phase;
    Cue cue{};
    cue.number = 1;
    cue.fx_list = show;
    cue.fx_count = 1;
    show->channels[0].period_ms = 500;   // twice as fast, same phase offset
    ASSERT_EQ(engine_post_cue_fx(1, &cue), 1);
    tick();
    EXPECT_EQ(ch(1).fx_layer[0].speed, 3932u);
    EXPECT_EQ(ch(1).fx_layer[0].phase, phase + 3932);   // carried on at the new speed, not restarted

    cue.fx_count = 2;   // a list of another length changes nothing
    show->channels[0].period_ms = 250;
    show->next = fx(w, {1});
    ASSERT_EQ(engine_post_cue_fx(1, &cue), 1);
    tick();
    EXPECT_EQ(ch(1).fx_layer[0].speed, 3932u);
}

TEST_F(FxTest, SameFxOnTheNextStepRunsOnWithoutRestart) {
    patch(1, ch_intensity);
    FxWave* w = wave({0, 255});
    post_fx_cue(1, {fx(w, {1})});
    post_fx_cue(2, {fx(w, {1})});
    FxInstance* other = fx(wave({255, 0}), {1});
    post_fx_cue(3, {other});
    load(1, {{1, 0, st_halts}, {2, 0, st_halts}, {3, 0, st_halts}});
    activate(1);
    ticks(5);
    const uint32_t before = ch(1).fx_layer[0].phase;
    control(1, 0x4);   // GO: the same FX
    tick();
    EXPECT_EQ(ch(1).fx_layer[0].phase, before + 1966);
    control(1, 0x4);   // GO: another wave restarts
    tick();
    EXPECT_NE(ch(1).fx_layer[0].phase, before + 2 * 1966);
    EXPECT_EQ(ch(1).fx_layer[0].step_levels[0], 255);
}

// A one-step stack without a wait starts its step again each tick on the same cue copy.
TEST_F(FxTest, AStepStartingAgainOnItsOwnCueKeepsTheFxRunning) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({0, 255}), {1})});
    load(1, {{1, 0, 0}});
    activate(1);
    ticks(3);
    const uint32_t before = ch(1).fx_layer[0].phase;
    ticks(4);
    EXPECT_EQ(ch(1).fx_layer[0].phase, before + 4 * 1966);
}

TEST_F(FxTest, FxRateAndPauseReachRunningFx) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({0, 255}), {1})});
    run(1, 1);
    engine_post_playback_rates(1, 256, 0, 128);   // FX rate at half: half the period
    tick();
    EXPECT_EQ(ch(1).fx_layer[0].speed, 3932u);
    engine_post_playback_rates(1, 256, 0x1 | 0x4, 128);   // pause
    tick();
    const uint32_t phase = ch(1).fx_layer[0].phase;
    tick();
    EXPECT_EQ(ch(1).fx_layer[0].phase, phase);
    engine_post_playback_rates(1, 256, 0x1, 128);   // run on
    tick();
    EXPECT_EQ(ch(1).fx_layer[0].phase, phase + 3932);
}

TEST_F(FxTest, SpeedMasterStretchesTheFxPeriod) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({0, 255}), {1})});
    run(1, 1);
    PlaybackTest::post_cue(5, {{1, 0}});
    EngineStackOptions master;
    master.option_a = 0x4000000;   // "Cue Stack is a Speed Master"
    load(2, {{5, 0, st_halts}}, master);
    engine_post_activate_playback(2, 256, 0, 0, 0, 256, 256, 256, 0, 0);
    tick();
    struct Case {
        uint16_t level_b;
        uint32_t speed;
    } cases[] = {{128, 983}, {64, 393}, {256, 1966}};   // periods 2000, 5000, 1000 ms
    for (const Case& k : cases) {
        engine_post_playback_levels(2, 256, 0, k.level_b, 0xffffffffu);
        tick();
        EXPECT_EQ(ch(1).fx_layer[0].speed, k.speed) << "master " << k.level_b;
    }
}

TEST_F(FxTest, StepsBeyondFifteenComeFromTheStepTable) {
    patch(1, ch_intensity);
    std::vector<uint8_t> values(20);
    for (size_t t = 0; t < values.size(); ++t) values[t] = uint8_t(t * 10);
    FxInstance* f = fx(wave(values), {1});
    f->channels[0].period_ms = 30;   // a step a tick
    post_fx_cue(1, {f});
    run(1, 1);
    while ((ch(1).fx_layer[0].phase >> 16) != 17) tick();
    EXPECT_NEAR(out(1), 170, 10);   // between step 17 (170) and 18 (180)
}

TEST_F(FxTest, PauseAtBoundaryWaitsForTheNextStep) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({0, 255}), {1})});
    run(1, 1);
    EnginePlayback& p = es.engine_playback_slots[1];
    fx_pause_at_boundary(p);
    EXPECT_TRUE(p.flags & pb_fx_pause_pending);
    EXPECT_FALSE(p.flags & pb_fx_paused);
    int steps = 0;
    while (!fx_pause_reached(p) && steps < 100) {
        tick();
        ++steps;
    }
    EXPECT_EQ(steps, 33);   // (65536 - 1965) / 1966 steps to the boundary, rounded up
    EXPECT_FALSE(p.flags & pb_fx_pause_pending);
    EXPECT_EQ(ch(1).fx_layer[0].phase >> 16, 1u);
}

TEST_F(FxTest, ARunningCueEditedInPlaceKeepsAnUnchangedFxRunning) {
    patch(1, ch_intensity);
    patch(2, ch_intensity);
    FxWave* w = wave({0, 255});
    post_fx_cue(1, {fx(w, {1})});
    run(1, 1);
    ticks(5);
    const uint32_t before = ch(1).fx_layer[0].phase;
    post_fx_cue(1, {fx(w, {1})}, 0, {{2, 200, 0, 0}});   // the same FX, and a new level
    tick();
    EnginePlayback& p = es.engine_playback_slots[1];
    ASSERT_EQ(p.cue_data, installed_engine_cue(1));
    EXPECT_EQ(ch(1).fx_layer[0].phase, before + 1966);   // ran on with its phase
    EXPECT_EQ(ch(1).owner_fx, p.cue_data->fx_list);      // now from the new copy
    EXPECT_EQ(ch(1).fx_owner, &p);
    ASSERT_NE(p.fx_active, nullptr);
    EXPECT_EQ(p.fx_active->instance, p.cue_data->fx_list);
    EXPECT_EQ(p.fx_active->next, nullptr);   // no second slot for the repeated FX

    post_fx_cue(1, {fx(wave({255, 0}), {1})});   // another wave: it starts over
    tick();
    EXPECT_EQ(ch(1).owner_fx, es.engine_playback_slots[1].cue_data->fx_list);
    EXPECT_EQ(ch(1).fx_layer[0].step_levels[0], 255);
    EXPECT_LT(ch(1).fx_layer[0].phase, 2 * 1966u);
    ticks(2);
    EXPECT_EQ(out(2), 0);   // the level the edit dropped faded out with the step-0 rule
}

TEST_F(FxTest, AStepThatZeroesOldFxFadesTheEarlierFxOut) {
    // Slot 1 zeroes old FX on its second step (channels 1, 2); slot 3 does not (channels 3, 4).
    struct Case {
        uint16_t slot;
        uint32_t fx_channel;
        uint32_t flags;
    } cases[] = {{1, 1, st_halts | st_zero_old_fx}, {3, 3, st_halts}};
    for (const Case& k : cases) {
        patch(k.fx_channel, ch_intensity);
        patch(k.fx_channel + 1, ch_intensity);
        FxInstance* f = fx(wave({255, 255}), {k.fx_channel});
        f->fade_out = 10;
        post_fx_cue(uint16_t(k.slot * 10), {f});
        PlaybackTest::post_cue(uint16_t(k.slot * 10 + 1), {{k.fx_channel + 1, 100}});
        load(k.slot, {{uint16_t(k.slot * 10), 0, st_halts}, {uint16_t(k.slot * 10 + 1), 0, k.flags}});
        activate(k.slot);
    }
    ticks(2);
    ASSERT_EQ(out(1), 255);
    ASSERT_EQ(out(3), 255);
    control(1, 0x4);   // GO to the second step
    control(3, 0x4);
    ticks(5);
    EXPECT_LT(out(1), 200);   // fading over the instance's fade-out time
    EXPECT_GT(out(1), 50);
    EXPECT_TRUE(es.engine_playback_slots[1].channels[1].phase & fx_phase_fading_out);
    EXPECT_EQ(out(3), 255);   // without the step flag the FX runs on
    ticks(10);
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(out(3), 255);
    EXPECT_EQ(ch(3).fx_owner, &es.engine_playback_slots[3]);
}

TEST_F(FxTest, ABlockingCueStopsTheEarlierFxOnItsChannels) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1})});
    post_fx_cue(2, {}, 0, {{1, 40, 0, 0}}, 0, 0x1);   // "Block FX"
    load(1, {{1, 0, st_halts}, {2, 0, st_halts}});
    activate(1);
    ticks(2);
    ASSERT_EQ(out(1), 255);
    control(1, 0x4);
    ticks(3);
    EnginePlayback& p = es.engine_playback_slots[1];
    EXPECT_EQ(out(1), 40);
    EXPECT_EQ(ch(1).owner_fx, nullptr);
    EXPECT_TRUE(p.channels[1].owner & fx_source_role);   // held so that other FX stay off
}

// A playback whose HTP channels stay active takes a dimmer over from its present output; where it
// wins the dimmer while FX are blocked, the FX that another playback runs there stops.
TEST_F(FxTest, TakingADimmerOverWhileFxAreBlockedStopsAnotherPlaybacksFxThere) {
    struct Case {
        const char* name;
        uint16_t cue_options;
        uint32_t playback_options;
        bool b_wins;
        uint32_t htp_fx_mode;   // 1: FX add on top of the channel's level
        bool fx_stops;
    };
    const Case cases[] = {
        {"blocked by the playback", 0, so_block_fx, true, 0, true},
        {"blocked by the cue", 0x1, 0, true, 0, true},
        {"not blocked", 0, 0, true, 0, false},
        {"blocked by the playback, other playback first", 0, so_block_fx, false, 0, false},
        {"blocked by the cue, other playback first", 0x1, 0, false, 0, false},
        {"blocked by the playback, FX on top", 0, so_block_fx, true, 1, true},
        {"not blocked, FX on top", 0, 0, true, 1, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        engine_post_reset_playback(1);
        engine_post_reset_playback(2);
        tick();
        es.settings.htp_fx_mode = t.htp_fx_mode;
        patch(1, ch_intensity);
        post_fx_cue(1, {fx(wave({255, 255}), {1})});
        post_fx_cue(2, {}, 0, {{1, 40, 0, 0}}, 0, t.cue_options);
        load(1, {{1, 0, st_halts}});
        engine_post_activate_playback(1, 256, 0, 0, 0, 256, 256, 256, t.b_wins ? 0 : 1, 0);
        tick();
        ASSERT_EQ(out(1), 255);
        ASSERT_EQ(ch(1).fx_owner, &es.engine_playback_slots[1]);
        EngineStackOptions takes_over;
        takes_over.option_b = so_htp_always | so_all_ltp | t.playback_options;
        load(2, {{2, 0, st_halts}}, takes_over);
        activate(2);
        ticks(3);
        // Winning, the taking-over playback sets the dimmer's level; an FX that runs on still
        // shows where FX add on top.
        EXPECT_EQ(out(1), !t.b_wins || (t.htp_fx_mode == 1 && !t.fx_stops) ? 255 : 40);
        EXPECT_EQ(ch(1).owner_fx == nullptr, t.fx_stops);
        EXPECT_EQ(ch(1).fx_value, t.fx_stops ? 0 : 255 << 16);
    }
}

TEST_F(FxTest, AReassertedPlaybackTakesTheChannelsFxBack) {
    for (uint16_t option : {0, 1, 2}) {
        SCOPED_TRACE(option);
        engine_post_reset_playback(1);
        engine_post_reset_playback(2);
        tick();
        patch(1, ch_intensity);
        post_fx_cue(1, {fx(wave({255, 255}), {1}, 256)});
        post_fx_cue(2, {fx(wave({255, 255}), {1}, 128)});
        run(1, 1);
        run(2, 2);
        ticks(2);
        ASSERT_EQ(ch(1).fx_owner, &es.engine_playback_slots[2]);
        ASSERT_EQ(out(1), 127);
        engine_post_playback_reassert(1, option);
        ticks(2);
        EXPECT_EQ(ch(1).fx_owner, &es.engine_playback_slots[1]);
        EXPECT_EQ(out(1), 255);
    }
}

TEST_F(FxTest, ABlockingCueOfAnotherPlaybackHoldsItsFxOff) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1})});
    post_fx_cue(2, {}, 0, {{1, 40, 0, 0}}, 0, 0x1);   // "Block FX"
    run(1, 1);
    ASSERT_EQ(out(1), 255);
    run(2, 2);
    ticks(2);
    EXPECT_EQ(ch(1).fx_owner, &es.engine_playback_slots[2]);
    EXPECT_EQ(out(1), 40);
    engine_post_release_playback(2, 0, 0);
    ticks(2);
    EXPECT_EQ(ch(1).fx_owner, &es.engine_playback_slots[1]);
    EXPECT_EQ(out(1), 255);
}

TEST_F(FxTest, AChannelListThatHeldAnotherPlaybacksFxOffGivesItBackWhenItGoes) {
    patch(1, ch_intensity);
    patch(2, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1})});
    post_fx_cue(2, {}, 0, {{2, 10, 0, 0}});
    run(1, 1);
    ASSERT_EQ(out(1), 255);
    EngineStackOptions values_override_fx;
    values_override_fx.option_b = 0x800;
    run(2, 2, values_override_fx);
    auto* list = static_cast<OverrideList*>(std::calloc(1, sizeof(OverrideList) + sizeof(CueEntry)));
    list->entries = reinterpret_cast<CueEntry*>(list + 1);
    list->entries[list->count++] = CueEntry{1, 40, 0, 0};
    engine_post_channel_list(2, list);
    ticks(2);
    EXPECT_EQ(ch(1).fx_owner, &es.engine_playback_slots[2]);
    EXPECT_EQ(out(1), 40);
    engine_post_channel_list(2, nullptr);
    ticks(2);
    EXPECT_EQ(ch(1).fx_owner, &es.engine_playback_slots[1]);
    EXPECT_EQ(out(1), 255);
}

TEST_F(FxTest, AnFxThatRestartsEachStepRestartsWhenTheDelayEnds) {
    patch(1, ch_intensity);
    FxWave* w = wave({0, 255});
    FxInstance* a = fx(w, {1});
    FxInstance* b = fx(w, {1});
    a->layout_flags = b->layout_flags = 0x1000;   // restart on each step
    post_fx_cue(1, {a});
    post_fx_cue(2, {b}, 0, {{1, 100, 0, 0}}, 6);
    load(1, {{1, 0, st_halts}, {2, 0, st_halts}});
    activate(1);
    ticks(10);
    EnginePlayback& p = es.engine_playback_slots[1];
    ASSERT_GT(ch(1).fx_layer[0].phase, 8 * 1966u);
    control(1, 0x4);   // the same FX: it runs on, marked to restart after the delay
    tick();
    EXPECT_TRUE(ch(1).flags2() & f2_fx_restart);
    EXPECT_EQ(ch(1).fx_layer[0].amplitude, 0);   // held dark during the delay
    EXPECT_GT(ch(1).fx_layer[0].phase, 9 * 1966u);
    int steps = 0;
    while ((ch(1).flags2() & f2_fx_restart) && steps < 20) {
        tick();
        ++steps;
    }
    EXPECT_LE(steps, 7);
    EXPECT_FALSE(ch(1).flags2() & f2_fx_restart);
    tick();
    EXPECT_LT(ch(1).fx_layer[0].phase, 2 * 1966u);   // started over from the cycle's start
    EXPECT_NE(ch(1).fx_layer[0].amplitude, 0);
    EXPECT_EQ(ch(1).fx_owner, &p);
}

TEST_F(FxTest, AJumpReplaysTheFxOfAnEarlierStep) {
    for (uint32_t n = 1; n <= 4; ++n) patch(n, ch_intensity);
    PlaybackTest::post_cue(1, {{2, 100}});
    post_fx_cue(2, {fx(wave({255, 255}), {1})});
    PlaybackTest::post_cue(3, {{3, 100}});
    PlaybackTest::post_cue(4, {{4, 100}});
    EngineStackOptions o;
    o.option_a = so_recalculate_on_jumps;
    load(1, {{1, 0, st_halts}, {2, 0, st_halts}, {3, 0, st_halts}, {4, 0, st_halts}}, o);
    activate(1);
    ticks(2);
    ASSERT_EQ(ch(1).fx_owner, nullptr);
    control(1, 0x1, 3);   // jump to the last step
    ticks(4);
    EnginePlayback& p = es.engine_playback_slots[1];
    EXPECT_EQ(p.step, 3);
    EXPECT_EQ(p.track_pending, 0);
    EXPECT_EQ(ch(1).fx_owner, &p);   // tracking carried step 1's FX
    ASSERT_NE(installed_engine_cue(2), nullptr);
    EXPECT_EQ(ch(1).owner_fx, installed_engine_cue(2)->fx_list);
    EXPECT_EQ(out(1), 255);
    EXPECT_EQ(out(4), 100);
}

TEST_F(FxTest, ThePauseOptionOfTheRatesCommandStopsAtTheNextBoundary) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({0, 255}), {1})});
    run(1, 1);
    EnginePlayback& p = es.engine_playback_slots[1];
    engine_post_playback_rates(1, 256, 0x1 | 0x4, 256);   // paused at once
    tick();
    ASSERT_TRUE(p.flags & pb_fx_paused);
    engine_post_playback_rates(1, 256, 0x1 | 0x2, 256);   // then on to the boundary
    tick();
    EXPECT_TRUE(p.flags & pb_fx_pause_pending);
    EXPECT_FALSE(p.flags & pb_fx_paused);
    ticks(40);
    EXPECT_TRUE(p.flags & pb_fx_paused);
    EXPECT_FALSE(p.flags & pb_fx_pause_pending);
    const uint32_t stood = ch(1).fx_layer[0].phase;
    EXPECT_EQ(stood >> 16, 1u);
    EXPECT_LT(stood & 0xffff, 1966u * 2);   // just past the step boundary
    ticks(3);
    EXPECT_EQ(ch(1).fx_layer[0].phase, stood);
}

TEST_F(FxTest, AReleasedCueCopyFreesItsFxSlots) {
    patch(1, ch_intensity);
    post_fx_cue(1, {fx(wave({255, 255}), {1})});
    run(1, 1);
    EnginePlayback& p = es.engine_playback_slots[1];
    ASSERT_NE(p.fx_active, nullptr);
    Cue* copy = installed_engine_cue(1);
    engine_cue_slot(1)->installed = nullptr;   // the table lets go of it, as a removal does
    release_cue_copy(copy);
    EXPECT_EQ(p.fx_active, nullptr);
    EXPECT_EQ(p.channels[1].fx_slot, no_fx_slot);
    EXPECT_EQ(ch(1).owner_fx, nullptr);
}

}  // namespace
}  // namespace engine_test
