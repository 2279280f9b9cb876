#include <map>
#include <set>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_live_palettes.h"
#include "core/engine/engine_queues.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

EngineStackOptions halt_at_last() {
    EngineStackOptions o;
    o.option_a = so_halt_at_last_step;
    return o;
}

uint16_t step_of(const EngineCommand& e) { return high16(e.args[0]); }

// Delay 10 and fade 20 from 0 to full: each value is the one the step left in the slot.
struct RateCase {
    uint16_t rate;
    std::map<uint32_t, uint8_t> values;   // tick -> output byte
    uint32_t fade_done_tick;
};

class DelayFadeRateTest : public PlaybackTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(DelayFadeRateTest, AChannelWaitsItsDelayThenFadesInItsTimeScaledByTheRate) {
    const RateCase& rc = GetParam();
    patch(1, ch_intensity);
    post_cue(1, {{1, 255}}, {10, 20, 0, 0});
    load(1, {{1}}, halt_at_last());
    activate(1, rc.rate);
    std::map<uint32_t, uint8_t> seen;
    for (uint32_t k = 1; k <= 70; ++k) {
        tick();
        if (rc.values.count(k)) seen[k] = out(1);
    }
    EXPECT_EQ(seen, rc.values);
    auto done = take(ev_step_done);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].args[0], pack16(1, 0));
}

INSTANTIATE_TEST_SUITE_P(Rates, DelayFadeRateTest,
                         ::testing::Values(RateCase{256, {{1, 0}, {10, 0}, {11, 12}, {12, 25}, {20, 127}, {29, 242}, {30, 255}, {70, 255}}, 30},
                                           RateCase{512, {{20, 0}, {21, 6}, {22, 12}, {40, 127}, {59, 248}, {60, 255}, {70, 255}}, 60}));

// Channels of every kind follow one another in one cue; each takes the times of its own class,
// of its direction and of its never-fades flag, and an entry with times of its own keeps them.
TEST_F(PlaybackTest, EachChannelOfAStepStartTakesTheTimesOfItsOwnKind) {
    struct Expect {
        uint32_t channel, flags;
        uint8_t from, to;
        uint16_t delay, fade;
        uint16_t own_delay = 0, own_fade = 0;
    };
    const std::vector<Expect> expected = {
        {1, ch_intensity, 0, 255, 2, 10},                     // intensity in
        {2, ch_intensity, 200, 50, 3, 20},                    // intensity out
        {3, ch_ltp | 0x20, 0, 90, 4, 30},                     // colour
        {4, ch_ltp | 0x10, 0, 90, 5, 40},                     // beam
        {5, ch_ltp | 0x30, 0, 90, 6, 50},                     // position
        {6, ch_ltp, 0, 90, 2, 10},                            // no class: the intensity pair, in
        {7, ch_ltp, 200, 50, 3, 20},                          // and out
        {8, ch_intensity | ch_never_fades, 0, 255, 2, 0},
        {9, ch_ltp | 0x30 | ch_never_fades, 0, 90, 6, 0},
        {10, ch_intensity, 0, 255, 8, 70, 8, 70},             // own times
        {11, ch_intensity, 200, 50, 3, 20},                   // out again, after the others
        {12, ch_ltp | 0x20, 0, 90, 4, 30},
    };
    std::vector<TestEntry> before, step;
    for (const Expect& e : expected) {
        patch(e.channel, e.flags);
        if (e.from) before.push_back({e.channel, e.from});
        step.push_back({e.channel, e.to, e.own_delay, e.own_fade});
    }
    post_cue(1, before);
    CueTimes times;
    times.in_delay = 2, times.in_fade = 10, times.out_delay = 3, times.out_fade = 20;
    times.colour_delay = 4, times.colour_fade = 30, times.beam_delay = 5, times.beam_fade = 40;
    times.pos_delay = 6, times.pos_fade = 50;
    post_cue(2, step, times);
    load(1, {{1}, {2, 1, st_halts}}, halt_at_last());
    activate(1);
    ticks(3);
    for (const Expect& e : expected) {
        if (e.from) {
            ASSERT_EQ(out(e.channel), e.from) << "channel " << e.channel;
        }
    }
    control(1, 0x4);   // GO
    tick();   // the step starts, and the walk steps every delay once
    for (const Expect& e : expected) {
        const EngineChannel& c = es.live_channels[e.channel];
        EXPECT_EQ(c.source(0).counter, e.delay - 1) << "channel " << e.channel;
        EXPECT_EQ(c.stored_fade, e.fade) << "channel " << e.channel;
    }
}

// The first step of an "HTP always" stack snaps its intensities; an LTP channel of no class,
// which shares the intensity times otherwise, still waits and fades.
TEST_F(PlaybackTest, AnHtpAlwaysStartSnapsItsIntensitiesAndFadesTheLtpChannels) {
    patch(1, ch_intensity);
    patch(2, ch_ltp);
    patch(3, ch_intensity);
    post_cue(1, {{1, 255}, {2, 90}, {3, 255}}, {4, 10, 0, 0});
    EngineStackOptions o = halt_at_last();
    o.option_b = so_htp_always;
    load(1, {{1}}, o);
    activate(1);
    tick();
    EXPECT_EQ(out(1), 255);
    EXPECT_EQ(out(3), 255);
    EXPECT_EQ(out(2), 0);
    EXPECT_EQ(es.live_channels[2].source(0).counter, 3);
}

TEST_F(PlaybackTest, TheFadeDoneEventComesWhenTheCueTimeIsOver) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 255}}, {10, 20, 0, 0});
    load(1, {{1}}, halt_at_last());
    activate(1);
    ticks(29);
    EXPECT_TRUE(take(ev_step_done).empty());
    tick();
    EXPECT_EQ(take(ev_step_done).size(), 1u);
}

TEST_F(PlaybackTest, AnOwnChannelDelayBeyondSixteenBitsSaturatesInsteadOfWrapping) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 255, 40000, 10}});
    load(1, {{1}}, halt_at_last());
    activate(1, 512);
    tick();
    EXPECT_EQ(es.live_channels[1].source(0).counter, 0xffff - 1);
    EXPECT_EQ(out(1), 0);
}

// The delay and fade a channel takes for a step, by the step's kind, the entry's own times and
// mode, a timed GO and the playback's rate.
TEST_F(PlaybackTest, ChannelTimesFollowTheirSourceModeGoAndRate) {
    struct Case {
        const char* name;
        bool chase, timed_go, own;
        uint32_t mode, flags;
        uint16_t rate;
        uint32_t delay, fade;
    };
    const Case cases[] = {
        {"cue class times", false, false, false, 0, ch_intensity, 256, 10, 20},
        {"cue at double time", false, false, false, 0, ch_intensity, 512, 20, 40},
        {"cue at half time", false, false, false, 0, ch_intensity, 128, 5, 10},
        {"own times", false, false, true, 0, ch_intensity, 256, 20, 40},
        {"own times, timed GO of half the longest fade", false, true, true, 0, ch_intensity, 256, 10, 20},
        {"timed GO without own times", false, true, false, 0, ch_intensity, 512, 0, 50},
        {"change at the end", false, false, true, 0x30000, ch_intensity, 256, 60, 0},
        {"no fade", false, false, true, 0x20000, ch_intensity, 256, 20, 0},
        {"never fades", false, false, false, 0, ch_intensity | ch_never_fades, 256, 10, 0},
        // Spread over a total of 20: 40000 + 40000 × 20 / 20 and 40000 × 40 / 20 pass 16 bits,
        // and half time brings them back under.
        {"spread chase times at half time", true, false, true, 0, ch_intensity, 128, 40000, 40000},
        {"spread chase times saturate", true, false, true, 0, ch_intensity, 256, 0xffff, 0xffff},
    };
    CueEntry entry{};
    entry.channel = 1;
    entry.level = 255;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CueTimeEntry own{20, 40, 1 | k.mode};
        Cue cue{};
        cue.entries = &entry;
        cue.entry_count = 1;
        if (k.own) {
            cue.channel_times = &own;
            cue.channel_time_count = 1;
        }
        cue.int_in_delay = 10;
        cue.int_in_fade = 20;
        cue.longest_fade = 100;
        cue.longest_total = k.chase ? 20 : 80;
        EnginePlayback p{};
        p.time_rate = k.rate;
        p.go_time = 50;
        if (k.timed_go) p.flags |= pb_timed_go;
        if (k.chase) {
            p.step_flags = st_chase;
            p.chase.delays[0] = 40000;
            p.chase.fades[0] = 40000;
        }
        EngineChannel c{};
        c.lane() = ChannelLane{};
        c.flags() = k.flags;
        const ChannelTimes t = channel_times(p, c, &cue, 0, 0xff00, 0);
        EXPECT_EQ(t.delay, k.delay);
        EXPECT_EQ(t.fade, k.fade);
    }
}

// Ticks between the starts of consecutive chase steps.
std::vector<uint32_t> chase_durations(const std::deque<uint32_t>& starts, int steps) {
    std::vector<uint32_t> d;
    for (int i = 0; i + 1 < int(starts.size()) && int(d.size()) < steps; ++i) d.push_back(starts[i + 1] - starts[i]);
    return d;
}

class ChaseTest : public PlaybackTest {
protected:
    void chase(int steps, uint32_t ms, uint8_t repeat_type = 0) {
        patch(1, ch_intensity);
        std::vector<TestStep> s;
        for (int i = 0; i < steps; ++i) {
            post_cue(uint16_t(i + 1), {{1, uint8_t(10 * (i + 1))}});
            s.push_back({uint16_t(i + 1), 0, st_chase});
        }
        EngineStackOptions o;
        o.repeat_type = repeat_type;
        load(1, s, o, ms);
        activate(1);
    }
    // The step numbers and start ticks of the steps that start in the next n ticks.
    void run(int n) {
        for (int i = 0; i < n; ++i) {
            tick();
            for (const EngineCommand& e : take(ev_step_changed)) {
                order.push_back(step_of(e));
                // The activation's step runs from the step of the tick that drained it; later
                // steps start inside a step and run from the next one.
                starts.push_back(starts.empty() ? tick_count - 1 : tick_count);
            }
        }
    }
    std::vector<uint16_t> order;
    std::deque<uint32_t> starts;
};

TEST_F(ChaseTest, AOneSecondChaseSpreadsItsSixteenthsOverSixteenSteps) {
    chase(4, 1000);   // 533 sixteenths: 33 ticks and 5/16
    run(34 * 5 + 33 * 11 + 1);
    std::vector<uint32_t> expected(16, 33);
    for (int i = 0; i < 5; ++i) expected[i] = 34;
    EXPECT_EQ(chase_durations(starts, 16), expected);
}

TEST_F(ChaseTest, AFortyFiveMillisecondChaseRunsSevenStepsOfTwoTicksThenNineOfOne) {
    chase(4, 45);   // 23 sixteenths
    run(7 * 2 + 9 + 1);
    std::vector<uint32_t> expected(16, 1);
    for (int i = 0; i < 7; ++i) expected[i] = 2;
    EXPECT_EQ(chase_durations(starts, 16), expected);
}

TEST_F(ChaseTest, EachChaseStepBringsItsCueLevel) {
    chase(4, 45);
    run(1);
    EXPECT_EQ(order, std::vector<uint16_t>{0});
    run(1);
    EXPECT_EQ(out(1), 10);
}

TEST_F(ChaseTest, ABounceChaseTurnsAtBothEnds) {
    chase(4, 45, 1);
    run(20);
    ASSERT_GE(order.size(), 9u);
    EXPECT_EQ(std::vector<uint16_t>(order.begin(), order.begin() + 9),
              (std::vector<uint16_t>{0, 1, 2, 3, 2, 1, 0, 1, 2}));
}

TEST_F(ChaseTest, ARandomChaseOfThreeNeverRepeatsAStepAndReachesEveryOne) {
    chase(3, 45, 2);
    run(200);
    ASSERT_GT(order.size(), 100u);
    std::set<uint16_t> reached(order.begin(), order.end());
    EXPECT_EQ(reached, (std::set<uint16_t>{0, 1, 2}));
    for (size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << "at " << i;
}

TEST_F(ChaseTest, ARandomChaseOfTwoAlternatesAlongItsLinks) {
    chase(2, 45, 2);
    run(30);
    ASSERT_GT(order.size(), 10u);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i % 2);
}

// A chase of three steps looped twice leaves the loop for the step after it, which waits for GO.
TEST_F(ChaseTest, ALoopedChaseRunsItsRepeatsThenGoesOnPastTheLoop) {
    patch(1, ch_intensity);
    std::vector<TestStep> s;
    for (int i = 0; i < 3; ++i) {
        post_cue(uint16_t(i + 1), {{1, uint8_t(10 * (i + 1))}});
        s.push_back({uint16_t(i + 1), 0, st_chase, i == 2 ? 0 : -1});
    }
    post_cue(4, {{1, 250}});
    s.push_back({4, 0, st_halts});
    EngineStackOptions o = halt_at_last();
    o.repeats = 2;
    load(1, s, o, 45);
    activate(1);
    run(40);
    EXPECT_EQ(order, (std::vector<uint16_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(es.engine_playback_slots[1].next_step, 3);
    EXPECT_TRUE(es.engine_playback_slots[1].flags & pb_halted);
    control(1, 0x4);   // GO
    run(2);
    EXPECT_EQ(order.back(), 3);
    EXPECT_EQ(out(1), 250);
}

// A step that waits for the remote trigger starts on the tick the trigger comes, and only then.
TEST_F(PlaybackTest, AStepWaitingForTheRemoteTriggerStartsWhenItComes) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 100}});
    post_cue(2, {{1, 200}});
    EngineStackOptions o = halt_at_last();
    o.summary = 0x40;
    load(1, {{1}, {2, 0, st_remote}}, o);
    activate(1);
    ticks(10);
    EXPECT_EQ(out(1), 100);
    EXPECT_TRUE(es.engine_playback_slots[1].flags & pb_halted);
    remote_trigger_latch.store(1);
    ticks(2);
    EXPECT_EQ(out(1), 200);
    EXPECT_EQ(es.engine_playback_slots[1].step, 1);
}

TEST_F(PlaybackTest, TheLaterOfTwoPlaybacksOwnsAnLtpChannelAndReleaseHandsItBack) {
    patch(5, ch_ltp);
    post_cue(1, {{5, 100}});
    post_cue(2, {{5, 200}});
    load(1, {{1}}, halt_at_last());
    load(2, {{2}}, halt_at_last());
    activate(1, 256, 256, 10);
    ticks(2);
    EXPECT_EQ(out(5), 100);
    activate(2, 256, 256, 10);
    ticks(2);
    EXPECT_EQ(out(5), 200);
    EXPECT_EQ(es.live_channels[5].source(0).playback, &es.engine_playback_slots[2]);

    engine_post_release_playback(2, 10, 0);   // timed: from 200 back down to 100 in 10 ticks
    ticks(5);
    EXPECT_EQ(out(5), 150);
    ticks(5);
    EXPECT_EQ(out(5), 100);
    EXPECT_EQ(take(ev_playback_audio).size(), 1u);   // the countdown ran out
    EXPECT_FALSE(es.engine_playback_slots[2].flags & pb_active);
    EXPECT_EQ(es.live_channels[5].source(0).playback, &es.engine_playback_slots[1]);
    ticks(3);
    EXPECT_EQ(out(5), 100);
}

// A timed release of the winning playback of a dimmer, all three controlling their channels LTP
// but the middle one: the dimmer fades to the best other playback's level when that one too
// controls its channels LTP, else to the highest other level.
TEST_F(PlaybackTest, AWinningAllLtpPlaybackReleasesToTheBestOtherAllLtpPlaybacksLevel) {
    struct Case {
        const char* name;
        uint16_t second, third;   // activated second and third; the third wins
        uint16_t target;
    };
    EngineStackOptions all_ltp = halt_at_last();
    all_ltp.option_b |= so_all_ltp;
    const Case cases[] = {
        {"best other controls all LTP", 1, 3, 100},
        {"best other does not", 2, 3, 200},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (uint16_t s = 1; s <= 3; ++s) engine_post_reset_playback(s);
        patch(1, ch_intensity);
        post_cue(1, {{1, 100}});
        post_cue(2, {{1, 200}});
        post_cue(3, {{1, 60}});
        load(1, {{1}}, all_ltp);
        load(2, {{2}}, halt_at_last());
        load(3, {{3}}, all_ltp);
        const uint16_t first = k.second == 1 ? 2 : 1;
        for (uint16_t s : {first, k.second, k.third}) {
            activate(s);
            ticks(2);
        }
        ASSERT_EQ(es.live_channels[1].source(es.live_channels[1].winner).playback, &es.engine_playback_slots[3]);
        engine_post_release_playback(3, 10, 0);
        tick();
        EXPECT_EQ(es.engine_playback_slots[3].channels[1].target_value, k.target << 8);
        ticks(12);
        EXPECT_FALSE(es.engine_playback_slots[3].flags & pb_active);
    }
}

TEST_F(PlaybackTest, ReleasingTheWinnerOfADimmerGivesItTheRemainingPlaybacksPalette) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 100, 0, 0, 0, 0x8005}});
    post_cue(2, {{1, 200, 0, 0, 0, 0x8007}});
    load(1, {{1}}, halt_at_last());
    load(2, {{2}}, halt_at_last());
    activate(1);
    ticks(2);
    activate(2);
    ticks(2);
    ASSERT_EQ(es.live_channels[1].palette_ref, 0x8007);
    engine_post_release_playback(2, 0, 0);
    ticks(2);
    EXPECT_EQ(es.live_channels[1].palette_ref, 0x8005);
    EXPECT_EQ(es.live_channels[1].raw_value, 100);
    EXPECT_EQ(out(1), 100);
}

TEST_F(PlaybackTest, ReleasingAtOnceGivesTheChannelBackToTheOtherPlaybacksStep) {
    patch(5, ch_ltp);
    post_cue(1, {{5, 100}});
    post_cue(2, {{5, 200}});
    load(1, {{1}}, halt_at_last());
    load(2, {{2}}, halt_at_last());
    activate(1);
    tick();
    activate(2);
    ticks(2);
    engine_post_release_playback(2, 0, 0);
    tick();
    EXPECT_EQ(out(5), 100);
    EXPECT_EQ(es.live_channels[5].source_count(), 1);
    engine_post_release_playback(1, 0, 0);
    tick();
    EXPECT_EQ(out(5), 100);   // nobody holds it: it stays where it is
    EXPECT_EQ(es.live_channels[5].source_count(), 0);
    EXPECT_EQ(es.active_playbacks, nullptr);
}

// A colour kept from the first step of one playback, taken by the second step of another: when
// that one lets go, the channel shows again the step, palette and value that set it.
TEST_F(PlaybackTest, AKeptLevelHandedBackShowsTheStepThatSetIt) {
    patch(5, ch_ltp | 0x20);
    patch(6, ch_ltp);
    post_cue(1, {{5, 100, 0, 0, 0, 7}});
    post_cue(2, {{5, 200, 0, 0, 0, 9}});
    post_cue(3, {{6, 50}});
    post_cue(4, {{6, 10}});
    EngineStackOptions halt;
    halt.option_a = so_halt_at_last_step;
    load(1, {{1}, {3, 1, st_halts}}, halt);
    load(2, {{4}, {2, 1, st_halts}}, halt);
    activate(1);
    ticks(2);
    control(1, 0x4);
    ticks(3);
    ASSERT_EQ(es.engine_playback_slots[1].step, 1);
    ASSERT_EQ(es.engine_playback_slots[1].channels[5].owner & 0x07, 0x01);   // kept from step 0
    activate(2);
    ticks(2);
    control(2, 0x4);
    ticks(3);
    const EngineChannel& c = es.live_channels[5];
    ASSERT_EQ(out(5), 200);
    ASSERT_EQ(c.last_step, 1);
    ASSERT_EQ(c.raw_value, 200u);
    engine_post_release_playback(2, 0, 0);
    ticks(2);
    EXPECT_EQ(out(5), 100);
    EXPECT_EQ(c.source(0).playback, &es.engine_playback_slots[1]);
    EXPECT_EQ(c.last_step, 0);
    EXPECT_EQ(c.raw_value, 100u);
    EXPECT_EQ(c.palette_ref, 7);
}

TEST_F(PlaybackTest, APlaybackWhoseStackBecameAMasterWhileItRanStillLetsItsChannelsGo) {
    patch(5, ch_ltp);
    patch(6, ch_intensity);
    post_cue(1, {{5, 100}, {6, 200}});
    load(1, {{1}}, halt_at_last());
    activate(1);
    ticks(2);
    ASSERT_EQ(out(6), 200);
    EngineStackOptions master = halt_at_last();
    master.option_a |= 0x1000000;   // "Cue Stack is an Intensity Master"
    update(1, {{1}}, false, master);
    tick();
    engine_post_release_playback(1, 0, 0);
    tick();
    EXPECT_FALSE(es.engine_playback_slots[1].flags & pb_active);
    EXPECT_EQ(es.active_playbacks, nullptr);
    EXPECT_EQ(es.live_channels[5].source_count(), 0);
    EXPECT_EQ(es.live_channels[6].source_count(), 0);
    EXPECT_EQ(out(6), 0);
}

// The changed cue arrives during the delay: the delay runs on, the slot fades to the stored
// target and then, at the end of that fade, is put back to the new target in the same step.
// The byte written in that step is the passing value, so the channel must not rest on it.
TEST_F(PlaybackTest, AChannelThatMovesAndComesBackInOneStepDoesNotRestOnItsPassingValue) {
    patch(6, ch_ltp | 0x30);
    CueTimes times;
    times.pos_delay = 2;
    times.pos_fade = 8;
    post_cue(1, {{6, 250}}, times);
    load(0, {{1, 12}}, halt_at_last());
    activate(0);
    tick();
    ASSERT_EQ(out(6), 0);   // one tick of the delay left
    times.pos_fade = 5;
    post_cue(1, {{6, 0}}, times);
    tick();
    EXPECT_EQ(out(6), 0);
    tick();
    EXPECT_EQ(out(6), 250);   // the stored fade, shortened to one step
    tick();
    EXPECT_EQ(out(6), 0);
    EXPECT_EQ(es.live_channels[6].source(0).value, 0u);
    ticks(3);
    EXPECT_EQ(out(6), 0);
}

TEST_F(PlaybackTest, ChannelsTrackAcrossStepsUntilAStepZeroesOldIntensities) {
    patch(1, ch_intensity);
    patch(2, ch_ltp);
    patch(3, ch_intensity);
    post_cue(1, {{1, 100}, {2, 50}, {3, 80}});
    post_cue(2, {{1, 200}});
    post_cue(3, {{2, 60}});
    load(1, {{1}, {2, 1, st_halts}, {3, 1, st_halts | st_zero_old_htp}}, halt_at_last());
    activate(1);
    ticks(3);
    EXPECT_EQ(out(1), 100);
    control(1, 0x4);   // GO
    ticks(2);
    EXPECT_EQ(out(1), 200);
    EXPECT_EQ(out(2), 50);
    EXPECT_EQ(out(3), 80);
    control(1, 0x4);
    ticks(2);
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(out(2), 60);
    EXPECT_EQ(out(3), 0);
    auto changed = take(ev_step_changed);
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(step_of(changed[2]), 2);
}

// A chase step that releases old channels lets each go over its own class's chase time: an
// intensity patched as LTP takes the intensity-out time, not the position time.
TEST_F(PlaybackTest, AChaseStepReleasesAnOldChannelOverItsOwnClasssTime) {
    es.settings.return_to_defaults = 1;   // "Yes, all heads": a let-go channel returns to 0
    patch(5, ch_ltp, 0, 0xffff, 0x100);   // class bits 0: an intensity attribute patched LTP
    patch(6, ch_ltp | 0x30, 0, 0xffff, 0x100);   // a position channel
    patch(7, ch_ltp);
    post_cue(1, {{5, 200}, {6, 200}});
    post_cue(2, {{7, 100}});
    chase_times.out_fade = 10;
    chase_times.pos_fade = 40;
    load(1, {{1, 0, st_halts}, {2, 0, st_halts | st_chase | st_release_old}}, {}, 10000);
    activate(1);
    ticks(3);
    ASSERT_EQ(out(5), 200);
    ASSERT_EQ(out(6), 200);
    control(1, 0x4);   // GO: the chase step
    ticks(10);
    EXPECT_EQ(out(5), 0);
    EXPECT_EQ(out(6), 150);   // a quarter of the way down its 40 ticks
    EXPECT_EQ(out(7), 100);
}

// Release attributes of intensity only: a timed release fades the intensities and the other
// classes of an LTP channel stand where they are.
TEST_F(PlaybackTest, AReleaseOfIntensityOnlyLeavesTheOtherClassesStanding) {
    patch(1, ch_intensity);
    // LTP channels let go fall back to their defaults of 0.
    patch(2, ch_ltp | 0x30, 0, 0xffff, 0x100);   // position
    patch(3, ch_ltp | 0x20, 0, 0xffff, 0x100);   // colour
    patch(4, ch_ltp, 0, 0xffff, 0x100);          // an intensity patched LTP
    post_cue(1, {{1, 200}, {2, 100}, {3, 120}, {4, 200}});
    EngineStackOptions o = halt_at_last();
    o.release_attributes = 0x100;
    load(1, {{1}}, o);
    activate(1);
    ticks(3);
    engine_post_release_playback(1, 10, 0);
    ticks(5);
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(out(2), 100);
    EXPECT_EQ(out(3), 120);
    EXPECT_EQ(out(4), 100);
}

// Only a level puts the programmer in front of a dimmer's sources: an FX of the programmer on a
// dimmer a playback holds takes the next slot, so an edit of the playback's running cue fades the
// dimmer from the playback's own level, not from the programmer's empty one.
TEST_F(PlaybackTest, AProgrammerFxOnADimmerLeavesAnEditedCuesFadeWhereTheDimmerStands) {
    es.settings.programmer_htp_mode = 1;   // the programmer overrides HTP
    patch(1, ch_intensity);
    post_cue(1, {{1, 200}});
    EngineStackOptions o = halt_at_last();
    o.option_a |= so_recalculate_on_jumps;
    load(1, {{1}}, o);
    activate(1);
    ticks(3);
    ASSERT_EQ(out(1), 200);
    alloc_playback_channel_nodes(slot_programmer);
    EnginePlayback& programmer = es.engine_playback_slots[slot_programmer];
    EngineChannel& c = es.live_channels[1];
    add_fx_source(programmer, programmer.channels[1], c);
    ASSERT_EQ(c.source_count(), 2);
    EXPECT_EQ(c.source(0).playback, &es.engine_playback_slots[1]);
    EXPECT_EQ(c.source(1).playback, &programmer);

    post_cue(1, {{1, 100}}, {0, 20, 0, 20});   // the running cue edited: down to 100 over 20 ticks
    tick();
    release_channel(programmer, programmer.channels[1], c);
    ticks(9);
    EXPECT_EQ(out(1), 150);
}

// A channel that follows a tracker through a live palette and is released, at once or with a
// time, goes from where the tracker had it to its default and ends there.
class LivePaletteReleaseTest : public PlaybackTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(LivePaletteReleaseTest, ALivePaletteChannelLetGoEndsAtItsDefault) {
    const uint16_t time = GetParam();
    engine_hooks().tracked_channel_value = [](uint32_t, uint16_t) { return uint32_t(100) << 16; };
    const uint16_t palettes[2] = {7, live_palette_flag};
    ASSERT_EQ(engine_post_palette_list(palettes, 1), 1);
    es.settings.return_to_defaults = 1;
    patch(1, ch_ltp | 0x30, 0, 0xffff, 0x100 | 50);   // a pan whose default is 50
    es.engine_channel_buffers.dmx_input[0] = 100;   // the tracker's aim
    post_cue(1, {{1, 128, 0, 0, 0, 0x8007}});   // palette 7 at 128: no offset
    load(1, {{1}}, halt_at_last());
    activate(1);
    ticks(3);
    ASSERT_EQ(out(1), 100);
    engine_post_release_playback(1, time, 0);
    if (time == 10) {
        ticks(5);
        EXPECT_EQ(out(1), 75);
    }
    ticks(12);
    EXPECT_EQ(out(1), 50);
}

INSTANTIATE_TEST_SUITE_P(Times, LivePaletteReleaseTest, ::testing::Values(uint16_t(0), uint16_t(10)));

TEST_F(PlaybackTest, APausedFadeStandsAndGoResumesItFromWhereItStood) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 255}}, {0, 20, 0, 0});
    post_cue(2, {{1, 0}});
    load(1, {{1}, {2, 100, st_halts}});
    activate(1);
    ticks(10);
    EXPECT_EQ(out(1), 127);
    control(1, 0x8);   // pause
    ticks(5);
    EXPECT_EQ(out(1), 127);
    auto status = take(ev_playback_status);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].args[0], pack16(1, 0));   // slot 1, not running
    EXPECT_EQ(low16(status[0].args[3]), 90);      // ticks left of the step
    control(1, 0x4);   // GO continues the same step
    ticks(5);
    EXPECT_EQ(out(1), 191);
    ticks(5);
    EXPECT_EQ(out(1), 255);
    EXPECT_EQ(es.engine_playback_slots[1].step, 0);
}

TEST_F(PlaybackTest, AJumpStartsTheGivenStepAndReportsIt) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 10}});
    post_cue(2, {{1, 20}});
    post_cue(3, {{1, 30}});
    load(1, {{1}, {2, 1, st_halts}, {3, 1, st_halts}}, halt_at_last());
    activate(1);
    ticks(2);
    take(ev_step_changed);
    control(1, 0x1, 2);
    tick();
    EXPECT_EQ(out(1), 30);
    auto changed = take(ev_step_changed);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].args[0], pack16(1, 2));
    EXPECT_EQ(changed[0].args[1], 1u);
    control(1, 0x1, 7);   // beyond the steps: nothing
    tick();
    EXPECT_EQ(es.engine_playback_slots[1].step, 2);
}

TEST_F(PlaybackTest, AMissingCueIsAskedForAndItsArrivalStartsTheStep) {
    patch(1, ch_intensity);
    load(1, {{12}}, halt_at_last());
    activate(1);
    tick();
    auto needed = take(ev_cue_needed);
    ASSERT_FALSE(needed.empty());
    for (const EngineCommand& e : needed) EXPECT_EQ(e.args[0], pack16(1, 12));
    EXPECT_TRUE(es.engine_playback_slots[1].flags & pb_waiting_cue);
    post_cue(12, {{1, 77}});
    tick();
    EXPECT_FALSE(es.engine_playback_slots[1].flags & pb_waiting_cue);
    EXPECT_EQ(out(1), 77);
}

TEST_F(PlaybackTest, ACueCopyForARunningCueWaitsUntilItsStepEnds) {
    // Two playbacks run the cue, so neither takes the new copy in place.
    patch(1, ch_intensity);
    post_cue(1, {{1, 10}});
    post_cue(2, {{1, 20}});
    load(1, {{1}, {2, 1, st_halts}});
    load(2, {{1}, {2, 1, st_halts}});
    activate(1);
    activate(2);
    tick();
    Cue* first = installed_engine_cue(1);
    post_cue(1, {{1, 90}});
    tick();
    EXPECT_EQ(installed_engine_cue(1), first);
    ASSERT_NE(engine_cue_slot(1)->replacement, nullptr);
    control(1, 0x4);
    control(2, 0x4);
    tick();
    EXPECT_NE(installed_engine_cue(1), first);
    EXPECT_EQ(engine_cue_slot(1)->replacement, nullptr);
    EXPECT_EQ(take(ev_free_cue).size(), 1u);   // the old copy went back
}

// A cue's sole user is the one slot running it: each other runner is logged (29), and so is an
// asker that does not run it (30), both when both hold.
TEST_F(PlaybackTest, TheSoleUserTestLogsEveryReasonItFails) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 10}});
    load(7, {{1}}, halt_at_last());
    load(9, {{1}}, halt_at_last());
    activate(7);
    activate(9);
    tick();
    struct Case {
        uint16_t asker;
        std::set<std::pair<uint16_t, uint32_t>> logged;   // code, slot; the cue is 1
    };
    for (const Case& c : {Case{7, {{29, 9}}}, Case{9, {{29, 7}}}, Case{3, {{29, 7}, {30, 3}}}}) {
        SCOPED_TRACE(c.asker);
        clear_engine_event_log();
        EXPECT_EQ(is_sole_cue_user(es.engine_playback_slots[c.asker], 1), 0);
        std::set<std::pair<uint16_t, uint32_t>> seen;
        for (const EngineLogEntry& e : pending_engine_log_entries()) {
            EXPECT_EQ(e.b, 1u);
            seen.insert({e.code, e.a});
        }
        EXPECT_EQ(seen, c.logged);
    }
    engine_post_release_playback(9, 0, 0);
    tick();
    EXPECT_EQ(is_sole_cue_user(es.engine_playback_slots[7], 1), 1);
}

TEST_F(PlaybackTest, ResetHandsBackTheStackAndTheCueCopies) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 10}});
    load(1, {{1}}, halt_at_last());
    activate(1);
    tick();
    engine_post_reset_playback(1);
    tick();
    EXPECT_EQ(take(ev_free_stack).size(), 1u);
    EXPECT_EQ(take(ev_free_cue).size(), 1u);
    EXPECT_EQ(es.engine_playback_slots[1].status_word, 0xffffffffu);
    EXPECT_EQ(installed_engine_cue(1), nullptr);
}

TEST_F(PlaybackTest, OutOfRangeNumbersAreIgnoredAndTheirCopiesReturned) {
    patch(1, ch_intensity);
    post_cue(5001, {{1, 10}, {0, 1}, {max_channels + 5, 1}});   // the programmer's cue
    load(1, {{5001}}, halt_at_last());
    activate(1);
    tick();
    EXPECT_EQ(out(1), 10);   // channels 0 and beyond the patch are skipped
    Cue bad{};
    bad.number = 6000;
    EXPECT_EQ(engine_post_cue_copy(1, &bad, 0), 0);
    EngineCommand c;
    c.type = cmd_cue_copy;
    c.args[0] = pack16(1, 5002);
    Cue* copy = copy_cue_for_engine(bad);
    put_pointer(c, 2, copy);
    apply(c);
    tick();
    auto freed = take(ev_free_cue);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(get_pointer<Cue>(freed[0], 0), copy);
    c = EngineCommand{};
    c.type = cmd_remove_cue;
    c.args[0] = 70000;
    apply(c);
    engine_post_playback_control(300, 0, 0x4, 0);
    tick();
    EXPECT_EQ(out(1), 10);
}

TEST_F(PlaybackTest, HalvingTheRateHalvesWhatIsLeftOfTheStep) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 10}});
    post_cue(2, {{1, 20}});
    load(1, {{1}, {2, 100, st_halts}});
    activate(1);
    ticks(60);
    EXPECT_EQ(es.engine_playback_slots[1].step_remaining, 40);
    engine_post_playback_rates(1, 128, 0, 256);
    tick();
    EXPECT_EQ(es.engine_playback_slots[1].step_ticks, 50);
    EXPECT_EQ(es.engine_playback_slots[1].step_remaining, 19);
}


TEST_F(PlaybackTest, AHeldReleaseLetsTheLtpChannelsGoAndKeepsTheIntensities) {
    patch(1, ch_intensity);
    patch(2, ch_ltp);
    post_cue(1, {{1, 100}, {2, 50}});
    load(1, {{1}}, halt_at_last());
    activate(1);
    tick();
    engine_post_release_playback(1, 0, 1);
    tick();
    EXPECT_TRUE(es.engine_playback_slots[1].flags & pb_active);
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(es.live_channels[2].source_count(), 0);
    EXPECT_EQ(es.live_channels[2].source(0).playback, nullptr);
    EXPECT_EQ(out(2), 50);   // nobody else holds it: it stays where it was
}

TEST_F(PlaybackTest, AManualCrossfadeSetsTheStepTimerFromItsInPosition) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 200}}, {0, 80, 0, 0});
    post_cue(2, {{1, 0}});
    load(1, {{1}, {2, 100, st_halts}});
    activate(1);
    tick();
    control(1, 0x8);   // paused: the fader places the fade
    tick();
    engine_post_manual_crossfade(1, 128, 128);
    tick();
    EXPECT_EQ(es.engine_playback_slots[1].step_remaining, 60);
    EXPECT_EQ(out(1), 100);   // halfway between 0 and 200
}

// A manual crossfade of a shaped fade reads its value off the fade's curve: a quarter of the way
// along a square curve is a sixteenth of the way up.
TEST_F(PlaybackTest, AManualCrossfadeOfAShapedFadeFollowsItsCurve) {
    patch(1, ch_intensity);
    for (int i = 0; i < 256; ++i) es.shapes[7][i] = uint16_t(i * i);
    post_cue(1, {{1, 200, 0, 80, 0x70000}});
    post_cue(2, {{1, 0}});
    load(1, {{1}, {2, 100, st_halts}});
    activate(1);
    tick();
    control(1, 0x8);
    tick();
    engine_post_manual_crossfade(1, 64, 64);
    tick();
    EXPECT_EQ(out(1), 12);   // 200 × 64² / 65536; a straight fade would be at 50
    engine_post_manual_crossfade(1, 192, 192);
    tick();
    EXPECT_EQ(out(1), 112);   // 200 × 192² / 65536
    engine_post_manual_crossfade(1, 255, 255);
    tick();
    EXPECT_EQ(out(1), 200);
}

TEST_F(PlaybackTest, MovingAPlaybackHandsItsWholeStateToAnInactiveSlot) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 90}});
    load(12, {{1}}, halt_at_last());
    load(40, {{1}}, halt_at_last());
    activate(12);
    activate(40);
    tick();
    engine_post_move_playback(12, 40, 0);   // 40 is active: nothing
    tick();
    EXPECT_TRUE(es.engine_playback_slots[12].flags & pb_active);
    engine_post_release_playback(40, 0, 0);
    engine_post_move_playback(12, 41, 0);
    tick();
    EXPECT_FALSE(es.engine_playback_slots[12].flags & pb_active);
    EXPECT_TRUE(es.engine_playback_slots[41].flags & pb_active);
    EXPECT_EQ(es.active_playbacks, &es.engine_playback_slots[41]);
    EXPECT_EQ(es.live_channels[1].source(0).playback, &es.engine_playback_slots[41]);
    EXPECT_EQ(out(1), 90);
    engine_post_release_playback(41, 0, 0);
    tick();
    EXPECT_EQ(es.live_channels[1].source_count(), 0);
}

TEST_F(PlaybackTest, MovingOntoASlotThatOnlyHasAStackLoadedGivesThatStackBack) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 90}});
    post_cue(2, {{1, 30}});
    load(12, {{1}}, halt_at_last());
    load(41, {{2}}, halt_at_last());
    activate(12);
    tick();
    (void)take(ev_free_stack);
    engine_post_move_playback(12, 41, 0);
    tick();
    EXPECT_EQ(take(ev_free_stack).size(), 1u);   // the stack 41 had loaded
    EXPECT_TRUE(es.engine_playback_slots[41].flags & pb_active);
    EXPECT_EQ(out(1), 90);
    engine_post_release_playback(41, 0, 0);
    tick();
    EXPECT_EQ(es.live_channels[1].source_count(), 0);
    // The old stack's next cue no longer counts slot 41 among the slots wanting it.
    EXPECT_FALSE(engine_cue_slot(2)->wanted[41 / 32] & (1u << (41 % 32)));
}

TEST_F(PlaybackTest, MoveWhenDarkPresetsTheNextCuesLtpChannelsWhileTheirHeadIsDark) {
    patch(1, ch_intensity);
    ChannelPatchRecord pan{};
    pan.channel = 2;
    pan.flags = ch_ltp;
    pan.high_limit = 0xffff;
    pan.intensity_channel = 1;
    patch_record(pan);
    post_cue(1, {{1, 0}});
    post_cue(2, {{1, 255}, {2, 200}});
    EngineStackOptions o;
    o.option_a = so_move_when_dark;
    load(1, {{1}, {2, 1, st_halts}}, o);
    activate(1);
    ticks(2);   // step 0 ends and halts before step 1: the pan moves over 99 ticks
    EXPECT_GT(es.engine_playback_slots[1].dark_move_deadline, 0u);
    ticks(50);
    EXPECT_GT(out(2), 90);
    EXPECT_LT(out(2), 110);
    EXPECT_EQ(out(1), 0);
    ticks(52);
    EXPECT_EQ(out(2), 200);
    auto done = take(ev_step_done);
    bool dark_done = false;
    for (const EngineCommand& e : done) dark_done |= high16(e.args[1]) == 1;
    EXPECT_TRUE(dark_done);
}

// A head whose dimmer shows its preheat at level 0 is not dark: its pan waits.
TEST_F(PlaybackTest, MoveWhenDarkWaitsWhileADimmerAtZeroShowsItsPreheat) {
    patch(1, ch_intensity, 0x2000);
    ChannelPatchRecord pan{};
    pan.channel = 2;
    pan.flags = ch_ltp;
    pan.high_limit = 0xffff;
    pan.intensity_channel = 1;
    patch_record(pan);
    post_cue(1, {{1, 0}});
    post_cue(2, {{1, 255}, {2, 200}});
    EngineStackOptions o;
    o.option_a = so_move_when_dark;
    load(1, {{1}, {2, 1, st_halts}}, o);
    activate(1);
    ticks(52);
    EXPECT_EQ(out(1), 0x20);
    EXPECT_EQ(es.live_channels[1].level(), 0);
    EXPECT_EQ(out(2), 0);
    EXPECT_EQ(es.engine_playback_slots[1].dark_move_deadline, 0u);
}

TEST_F(PlaybackTest, AShapedFadeFollowsItsEngineCurve) {
    patch(1, ch_intensity);
    for (int i = 0; i < 256; ++i) es.shapes[7][i] = i < 128 ? 0 : 0xffff;   // a jump halfway
    post_cue(1, {{1, 255, 0, 10, 0x70000}});
    load(1, {{1}}, halt_at_last());
    activate(1);
    std::vector<int> seen;
    for (int k = 0; k < 11; ++k) {
        tick();
        seen.push_back(out(1));
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0, 254, 254, 254, 254, 254, 255, 255}));
}

TEST_F(PlaybackTest, ReassertBringsAPlaybackToTheFrontAndTakesItsLtpChannelsBack) {
    patch(5, ch_ltp);
    post_cue(1, {{5, 100}});
    post_cue(2, {{5, 200}});
    load(1, {{1}}, halt_at_last());
    load(2, {{2}}, halt_at_last());
    activate(1, 256, 256, 10);
    tick();
    activate(2, 256, 256, 10);
    ticks(2);
    EXPECT_EQ(out(5), 200);
    engine_post_playback_reassert(2, 0);   // already first: nothing changes
    tick();
    EXPECT_EQ(es.active_playbacks, &es.engine_playback_slots[2]);
    engine_post_playback_reassert(1, 0);
    ticks(2);
    EXPECT_EQ(es.active_playbacks, &es.engine_playback_slots[1]);
    EXPECT_EQ(es.engine_playback_slots[1].list_position, 0);
    EXPECT_EQ(es.engine_playback_slots[2].list_position, 1);
    EXPECT_EQ(es.live_channels[5].source(0).playback, &es.engine_playback_slots[1]);
    EXPECT_EQ(out(5), 100);
}

// A playback with "All chans controlled LTP" that reasserts comes back in front on its HTP
// channels too. Option 0x1 keeps a level kept from an earlier step out of the take-over (the
// winner is only chosen again); 0x10 takes kept levels after all, with or without 0x1.
TEST_F(PlaybackTest, ReassertOfAnAllLtpStackBringsItsKeptLevelsBackInFront) {
    for (uint16_t options : {0x1, 0x10, 0x11}) {
        SCOPED_TRACE(options);
        engine_post_reset_all_playbacks();
        tick();
        patch(1, ch_intensity);
        patch(2, ch_intensity);
        post_cue(1, {{1, 100}});
        post_cue(2, {{2, 50}});
        post_cue(3, {{1, 200}});
        EngineStackOptions all_ltp = halt_at_last();
        all_ltp.option_b = 0x2;
        load(1, {{1, 0, st_halts}, {2, 0, st_halts}}, all_ltp);
        load(2, {{3}}, halt_at_last());
        activate(1);
        tick();
        control(1, 0x4);
        ticks(2);
        ASSERT_EQ(es.engine_playback_slots[1].step, 1);
        ASSERT_EQ(es.engine_playback_slots[1].channels[1].owner & 0x07, 0x01);   // kept from step 0
        activate(2);
        ticks(2);
        ASSERT_EQ(out(1), 200);
        engine_post_playback_reassert(1, options);
        ticks(2);
        EXPECT_EQ(out(1), 100);
    }
}

TEST_F(PlaybackTest, ATimedGoScalesOwnChannelTimesByGoTimeOverTheLongestFade) {
    patch(1, ch_intensity);
    patch(2, ch_intensity);
    post_cue(1, {{1, 0}});
    post_cue(2, {{1, 255, 20, 40}, {2, 255, 0, 100}});   // longest fade 100
    load(1, {{1}, {2, 1, st_halts}}, halt_at_last());
    activate(1);
    ticks(3);
    engine_post_playback_control(1, 0, 0x4 | 0x800, 50);   // delay 10 and fade 20
    ticks(10);
    EXPECT_EQ(out(1), 0);
    ticks(10);
    EXPECT_EQ(out(1), 127);
    ticks(10);
    EXPECT_EQ(out(1), 255);
}

TEST_F(PlaybackTest, AStructuralStackUpdateFollowsTheRunningCueToItsNewStep) {
    patch(1, ch_intensity);
    for (uint16_t q = 1; q <= 8; ++q) post_cue(q, {{1, uint8_t(q * 10)}});
    std::vector<TestStep> steps;
    for (uint16_t i = 0; i < 6; ++i) steps.push_back({uint16_t(i + 1), 1, st_halts});
    load(1, steps, halt_at_last());
    activate(1);
    tick();
    engine_post_playback_control(1, 3, 0x1, 0);
    tick();
    ASSERT_EQ(es.engine_playback_slots[1].step, 3);
    update(1, {{1, 1, st_halts}, {2, 1, st_halts}, {3, 1, st_halts}, {7, 1, st_halts}, {8, 1, st_halts},
               {4, 1, st_halts, -1, -1, 4.0f}},
           true);
    tick();
    EXPECT_EQ(es.engine_playback_slots[1].step, 5);
    EXPECT_EQ(es.engine_playback_slots[1].next_step, 0);
    EXPECT_EQ(take(ev_free_stack).size(), 1u);   // the old copy went back
    EXPECT_EQ(out(1), 40);
}

TEST_F(PlaybackTest, AStackUpdateWithoutStructureKeepsABounceChasesDirection) {
    patch(1, ch_intensity);
    for (uint16_t q = 1; q <= 4; ++q) post_cue(q, {{1, uint8_t(q * 10)}});
    std::vector<TestStep> steps;
    for (uint16_t i = 0; i < 4; ++i) steps.push_back({uint16_t(i + 1), 0, st_chase});
    EngineStackOptions o;
    o.repeat_type = 1;
    load(1, steps, o, 45);
    activate(1);
    tick();
    while (es.engine_playback_slots[1].chase.direction == 1) tick();
    update(1, steps, false, o, 45);
    tick();
    EXPECT_EQ(es.engine_playback_slots[1].chase.direction, 2);
    EXPECT_EQ(take(ev_free_stack).size(), 1u);   // the new copy went back; the slot keeps its own
}


// A GO that comes while the channel still waits out a longer delay keeps that delay; the fade
// stored with it goes to the level-scaled target it was stored with, not one scaled twice.
TEST_F(PlaybackTest, AStoredFadeAfterAKeptDelayReachesTheTargetAtTheFaderLevel) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 255}}, {30, 10, 0, 0});
    post_cue(2, {{1, 255}}, {20, 0, 0, 0});
    load(1, {{1}, {2, 1, st_halts}}, halt_at_last());
    activate(1, 256, 128);
    ticks(20);
    control(1, 0x4);   // GO while 10 steps of the first delay are left
    std::vector<int> seen;
    for (int k = 0; k < 30; ++k) {
        tick();
        seen.push_back(out(1));
    }
    for (size_t k = 1; k < seen.size(); ++k) EXPECT_GE(seen[k], seen[k - 1]) << "step " << k;
    // Half-way through the stored fade the level is half-way to 127.
    EXPECT_NEAR(seen[14], 63, 7);
    EXPECT_EQ(seen.back(), 127);
}

// The target a stored fade goes to after a kept delay takes the fader level as it is when the
// delay ends: a level raised during the delay is reached, not the one the delay began with.
TEST_F(PlaybackTest, AStoredFadeAfterAKeptDelayTakesTheLevelSetDuringTheDelay) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 255}}, {30, 10, 0, 0});
    post_cue(2, {{1, 255}}, {20, 0, 0, 0});
    load(1, {{1}, {2, 1, st_halts}}, halt_at_last());
    activate(1, 256, 128);
    ticks(20);
    control(1, 0x4);   // GO while 10 steps of the first delay are left
    engine_post_playback_levels(1, 256, 0, 256, 0);
    std::vector<int> seen;
    for (int k = 0; k < 30; ++k) {
        tick();
        seen.push_back(out(1));
    }
    EXPECT_NEAR(seen[14], 127, 14) << "half-way through the stored fade to full";
    EXPECT_EQ(seen.back(), 255);
}

// The fade that follows a delay is taken when the delay ends: a playback held during the delay
// has its intensities come in at once, not over the fade the step began with.
TEST_F(PlaybackTest, AnIntensityDelayEndingOnAHeldPlaybackComesInAtOnce) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 255}}, {10, 20, 0, 0});
    load(1, {{1}}, halt_at_last());
    activate(1);
    ticks(5);
    engine_post_release_playback(1, 0, 1);   // held
    ticks(4);
    ASSERT_EQ(out(1), 0) << "still in the delay";
    ticks(3);
    EXPECT_EQ(out(1), 255);
}

// Paused while an intensity the new step leaves out fades down, the fade goes on from where it
// stood when GO comes again, over the step's intensity-out time from the step's elapsed point.
TEST_F(PlaybackTest, GoAfterAPauseGoesOnFadingAnIntensityTheStepLeftOut) {
    patch(1, ch_intensity);
    patch(2, ch_intensity);
    post_cue(1, {{1, 255}, {2, 255}});
    post_cue(2, {{2, 255}}, {0, 0, 0, 20});
    load(1, {{1}, {2, 100, st_halts | st_zero_old_htp}}, halt_at_last());
    activate(1);
    ticks(3);
    control(1, 0x4);   // GO: channel 1 fades out over 20 steps
    ticks(10);
    const int paused = out(1);
    control(1, 0x8);   // pause
    ticks(5);
    EXPECT_EQ(out(1), paused);
    control(1, 0x4);   // GO continues the same step
    std::vector<int> seen;
    for (int k = 0; k < 25; ++k) {
        tick();
        seen.push_back(out(1));
    }
    EXPECT_LT(seen[0], paused) << "the fade goes on";
    for (size_t k = 1; k < seen.size(); ++k) EXPECT_LE(seen[k], seen[k - 1]) << "step " << k;
    EXPECT_EQ(seen.back(), 0);
}

}  // namespace
}  // namespace engine_test
