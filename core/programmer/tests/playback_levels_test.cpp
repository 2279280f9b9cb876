/*
 * Moves faders, rates, tempo and manual crossfades and checks two results: the playback state
 * tables, and the commands queued for the engine. A typical test loads a stack, changes one input
 * and reads the queue. drain() passes the queued commands on, so the next check sees just what
 * came after it. A few tests let the engine run and look at its output or its copy of the stack.
 * The state is global, so leftovers such as a threshold or a setting have to be put back.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/engine/control_surface.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/input/command_line_messages.h"
#include "core/input/formatting_settings.h"
#include "core/show/fx_table.h"
#include "core/programmer/playback_control.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tap_tempo.h"
#include "core/programmer/audio_tempo.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/engine_state.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/programmer/tests/programmer_hook_recorder.h"
#include "core/input/shell_state.h"

namespace playback_test {
namespace {

using namespace engine;
// A reference, so writing through the short name changes the real table.
PlaybackStateTable& ps = playback_state;

class PlaybackLevelsTest : public PlaybackFixture {
protected:
    // Levels of the last command 11 queued for the playback: (output level, level).
    std::pair<uint16_t, uint16_t> last_levels() {
        const auto c = queued(cmd_playback_levels);
        EXPECT_FALSE(c.empty());
        // ASSERT macros need a function that returns void, so the empty case is left by hand
        // before back() is called.
        if (c.empty()) return {0, 0};
        return {high16(c.back().args[0]), high16(c.back().args[1])};
    }
};

TEST_F(PlaybackLevelsTest, OutputLevelUnderTheMasters) {
    // Levels multiply as fractions of 256: 200 x 128 / 256 = 100, and a test level of 128 under a
    // grand master of 128 gives 64. Where the fader does not set the level, it starts from full,
    // 256 x 128 / 256 = 128. Of fader 10, flash 40 and test 20 the highest counts, giving 40.
    struct Case {
        uint32_t a;
        int16_t fader, flash;
        uint16_t test, fader_master, swap_master, grand;
        uint16_t expect;
    } cases[] = {
        {sa_fader_controls_htp, 256, 0, 0, 256, 256, 256, 256},
        {sa_fader_controls_htp, 200, 0, 0, 128, 256, 256, 100},
        {sa_fader_controls_htp, 0, 256, 0, 256, 0, 256, 0},
        {sa_fader_controls_htp, 255, 0, 0, 256, 256, 256, 256},     // 255 counts as full
        {sa_fader_controls_htp, 0, 0, 128, 256, 256, 128, 64},
        {0, 10, 0, 0, 128, 256, 256, 128},                          // the fader does not set the level
        {sa_masters_not_affect_level, 10, 0, 0, 0, 0, 0, 256},
        {sa_masters_not_affect_level | sa_fader_controls_htp, 10, 40, 20, 0, 0, 0, 40},
        {sa_fader_controls_htp, 30000, 0, 0xffff, 0xffff, 256, 0xffff, 256},   // corrupt words stay in range
    };
    for (const Case& c : cases) {
        loaded(0, 1, c.a);
        ps.fader_level[0] = c.fader;
        ps.flash_level[0] = c.flash;
        ps.test_level[0] = c.test;
        playback_fader_master_level = c.fader_master;
        add_swap_master_level = c.swap_master;
        control_surface().grand_master_level = c.grand;
        update_playback_output_level(0);
        EXPECT_EQ(ps.output_level[0], c.expect) << c.a << " " << c.fader << " " << c.flash;
    }
}

TEST_F(PlaybackLevelsTest, ANewStackOnAnEmptySlotStartsDark) {
    playback_state.output_level[4] = 180;
    page_table[2].fader_levels[4] = 150;
    page_table[2].fader_levels[5] = 90;
    // Both the live output and the level stored on the page must go to 0; clearing one would leave
    // the old level in the other.
    zero_playback_page_levels(2, 4);
    EXPECT_EQ(playback_state.output_level[4], 0);
    EXPECT_EQ(page_table[2].fader_levels[4], 0);
    EXPECT_EQ(page_table[2].fader_levels[5], 90) << "only that playback";
    page_table[2].fader_levels[5] = 0;
}

TEST_F(PlaybackLevelsTest, TheFaderActivatesAndOnlyReleasesWhenAsked) {
    for (bool releases : {false, true}) {
        loaded(0, 1, sa_fader_activates | sa_fader_controls_htp | (releases ? uint32_t(sa_fader_releases) : 0u));
        set_playback_fader_level(0, 10);
        EXPECT_EQ(queued(cmd_activate_playback).size(), 1u);
        EXPECT_EQ(ps.active[0], 1);
        // Empties the queue of the activation, so the release count below belongs to the move to
        // 0.
        drain();
        set_playback_fader_level(0, 0);
        EXPECT_EQ(queued(cmd_release_playback).size(), releases ? 1u : 0u);
        EXPECT_EQ(ps.active[0], releases ? 0 : 1);
        // The page keeps the new level whether or not the playback was released.
        EXPECT_EQ(page_table[1].fader_levels[0], 0);
        // In the first round the playback is still active, so it is released here or the second
        // round would not start from an idle one.
        release_playback(0, false, false);
        drain();
    }
}

// Any of the three levels above "Level above 0 to activate LTP" counts; at it, none does.
TEST_F(PlaybackLevelsTest, ALevelCountsOnlyAboveTheThreshold) {
    // In the last row the three levels of 20 are judged one by one and not added up.
    struct Case {
        int32_t fader, test, flash;
        bool above;
    } cases[] = {{0, 0, 0, false}, {20, 0, 0, false}, {21, 0, 0, true}, {0, 21, 0, true}, {0, 0, 256, true},
                 {20, 20, 20, false}};
    playback_options.ltp_threshold = 20;
    for (const Case& c : cases) {
        playback_state.fader_level[5] = c.fader;
        playback_state.test_level[5] = c.test;
        playback_state.flash_level[5] = c.flash;
        EXPECT_EQ(playback_level_above_threshold(5), c.above) << c.fader << " " << c.test << " " << c.flash;
    }
    // The levels and the threshold are global, and a threshold of 20 left behind would change when
    // later tests activate.
    playback_state.fader_level[5] = playback_state.test_level[5] = playback_state.flash_level[5] = 0;
    playback_options.ltp_threshold = 0;
    EXPECT_FALSE(playback_level_above_threshold(202)) << "no such playback";
}

TEST_F(PlaybackLevelsTest, AHeldPlaybackIsReleasedWhenItsLevelsFall) {
    loaded(0, 1, sa_fader_controls_htp, sb_htp_always);
    set_playback_fader_level(0, 100);
    // With this option the level holds the playback without activating it. The release must
    // therefore follow from the held mark, since active is already 0.
    EXPECT_EQ(ps.held[0], 1);
    EXPECT_EQ(ps.active[0], 0);
    drain();
    set_playback_fader_level(0, 0);
    EXPECT_EQ(queued(cmd_release_playback).size(), 1u);
    EXPECT_EQ(ps.held[0], 0);
}

TEST_F(PlaybackLevelsTest, FaderMovesPostTheLevelsWithTheStacksLevelWord) {
    CueStack* s = loaded(3, 1, sa_fader_controls_htp);
    // An arbitrary word that must arrive unchanged as the third argument.
    s->level_word = 300;
    activate_playback(3, false, 0);
    drain();
    set_playback_fader_level(3, 128);
    EXPECT_EQ(last_levels(), (std::pair<uint16_t, uint16_t>{128, 128}));
    EXPECT_EQ(queued(cmd_playback_levels).back().args[2], 300u);
    EXPECT_EQ(page_table[1].fader_levels[3], 128);
    // Anything above full is limited to 256 before it is posted, in both the output level and the
    // level.
    set_playback_fader_level(3, 999);   // out of range: full
    EXPECT_EQ(last_levels(), (std::pair<uint16_t, uint16_t>{256, 256}));
}

TEST_F(PlaybackLevelsTest, FaderAtHalfThroughTheEngineHalvesTheDimmer) {
    patch(1, ch_intensity);
    loaded(0, 1, sa_fader_activates | sa_fader_controls_htp);
    set_playback_fader_level(0, 256);
    ticks(3);
    EXPECT_EQ(out(1), 255);
    set_playback_fader_level(0, 128);
    ticks(2);
    // The product is 0x7fff, and its upper byte is 127. The half level is therefore rounded down,
    // not up to 128.
    EXPECT_EQ(out(1), 127);   // 0xffff x 128 >> 8
}

TEST_F(PlaybackLevelsTest, RatesArePostedAndKeptWithTheStack) {
    CueStack* s = loaded(5, 1);
    EXPECT_EQ(set_playback_rates(5, 128, 2, 300), 1);
    auto r = queued(cmd_playback_rates);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].args[0], pack16(5, 128));
    EXPECT_EQ(r[0].args[1], pack16(2, 300));
    EXPECT_EQ(ps.speed_rate[5], 128);
    EXPECT_EQ(s->scale_1, 128);
    EXPECT_EQ(s->scale_2, 300);
    drain();
    // With this option the requested 10, 3, 10 are replaced by 256, 0, 256 before they are posted.
    s->option_word_1 |= sa_masters_not_affect_level;   // runs at unity whatever is asked
    set_playback_rates(5, 10, 3, 10);
    r = queued(cmd_playback_rates);
    EXPECT_EQ(r[0].args[0], pack16(5, 256));
    EXPECT_EQ(r[0].args[1], pack16(0, 256));
    drain();
    set_playback_rates(all_playbacks, 512, 0, 128);
    EXPECT_EQ(global_speed_rate, 512);
    // A test level above 0 is what makes playback 7 one of the test playbacks, so a single command
    // is expected.
    ps.test_level[7] = 10;
    drain();
    set_playback_rates(test_playbacks, 0xffff, 0, 256);
    r = queued(cmd_playback_rates);
    ASSERT_EQ(r.size(), 1u);
    // The product is 131070, too big for 16 bits; without the clamp it would wrap. The size is
    // scaled by the global 128 in the same way, 256 x 128 / 256 = 128.
    EXPECT_EQ(r[0].args[0], pack16(7, 0xffff));   // 0xffff x 512 / 256 is clamped
    EXPECT_EQ(high16(r[0].args[1]), 128);
    drain();
    // A playback that does not exist gives 0 and must leave the queue empty.
    EXPECT_EQ(set_playback_rates(202, 1, 1, 1), 0);
    EXPECT_TRUE(queued().empty());
}

TEST_F(PlaybackLevelsTest, ResetRatesPutsEveryStackBackToUnity) {
    CueStack* s = loaded(0, 1);
    // This stack is on no playback, so a reset that walked just the loaded slots would miss it.
    CueStack* off = make_stack(99, {{1}});
    s->scale_1 = off->scale_2 = 7;
    ps.speed_rate[0] = 9;
    global_size_rate = 3;
    reset_all_playback_rates();
    EXPECT_EQ(s->scale_1, 256);
    EXPECT_EQ(off->scale_2, 256);
    EXPECT_EQ(ps.speed_rate[0], 256);
    EXPECT_EQ(global_size_rate, 256);
    EXPECT_EQ(queued(cmd_playback_rates).size(), 1u + playback_count);
}

TEST_F(PlaybackLevelsTest, TapTempoSetsTheChaseSpeedThroughTheRateDivisor) {
    // The tapped interval is 600 ms. 1 halves it, 4 makes it 2400, and both 0 and 0xffff leave it
    // as it is.
    const std::pair<uint16_t, uint32_t> cases[] = {{0, 600}, {1, 300}, {4, 2400}, {0xffff, 600}};
    for (const auto& [divisor, speed] : cases) {
        CueStack* s = loaded(0, 2, 0, 0, 0x100);
        s->option_word_11 = divisor;
        // A fresh record, or the taps of the previous case would count as one more interval.
        playback_tap_records[0] = TapTempo{};
        // Two taps are the least that give an interval.
        for (int i = 0; i < 2; ++i) {
            ticks(20);   // 600 ms apart
            EXPECT_EQ(tap_playback_speed(0), 1);
        }
        EXPECT_EQ(s->chase_step_ms, speed) << divisor;
        EXPECT_FALSE(queued(cmd_stack_update).empty());
        drain();
    }
}

TEST_F(PlaybackLevelsTest, TheStacksAudioOptionsReachTheEngine) {
    if (!cue_table[1]) make_cue(1, {{1, 255}});
    CueStack* s = make_stack(20, {TestStep{1, step_wait_for_go}}, 0x40000000);   // "Audio controls fader level"
    const uint16_t words[4] = {3, 128, 5, 20};   // channel, level, parameter 1, parameter 2
    // The options are written before the stack is placed, so that the copy made for the engine
    // already has them.
    std::copy(std::begin(words), std::end(words), s->option_words_2_5);
    place(1, 0, s);
    drain();
    // Stops before the dereference below if the engine has taken no copy.
    ASSERT_NE(es.engine_playback_slots[0].stack, nullptr);
    const EngineStackOptions& o = es.engine_playback_slots[0].stack->options;
    EXPECT_EQ(o.audio_channel, 3);
    EXPECT_EQ(o.audio_level, 128);
    EXPECT_EQ(o.audio_parameter_1, 5);
    EXPECT_EQ(o.audio_parameter_2, 20);
}

// "Audio sets BPM": the mean of the last seven beat intervals of the stack's audio channel.
TEST_F(PlaybackLevelsTest, AudioSetsBpmTakesTheChaseSpeedFromTheBeatsOfItsAudioChannel) {
    reset_beat_tempo();
    CueStack* s = loaded(0, 2, 0, 0x10, 0x100);
    s->option_words_2_5[0] = 3;
    ps.active[0] = 1;
    const uint32_t before = s->chase_step_ms;
    const uint32_t start = 100000;
    // Eight beats are needed for seven intervals, so the speed must stay as it was up to the last
    // one.
    for (uint32_t beat = 0; beat < 8; ++beat) {
        engine_tick.store(start + beat * 20);   // 600 ms apart
        update_beat_tempo(1u << 2);             // another channel's beat changes nothing
        // The mask has one bit for each channel, and bit 3 is the channel set on the stack. Seven
        // equal gaps of 20 ticks have a mean of 600 ms.
        update_beat_tempo(1u << 3);
        if (beat < 7) {
            EXPECT_EQ(s->chase_step_ms, before) << "beat " << beat;
        }
    }
    EXPECT_EQ(s->chase_step_ms, 600u);
    EXPECT_FALSE(queued(cmd_stack_update).empty());
    ps.active[0] = 0;
}

TEST_F(PlaybackLevelsTest, TapAllSkipsInhibitedStacks) {
    CueStack* a = loaded(0, 2, 0, 0, 0x100);
    CueStack* b = loaded(1, 2, 0, 0, 0x100);
    // This value keeps a stack out of the common tap, though a tap on the single playback still
    // works, as the divisor test shows. Both stacks are made active, so this word is the one
    // difference between them.
    b->option_word_11 = 0xffff;
    activate_playback(0, false, 0);
    activate_playback(1, false, 0);
    for (int i = 0; i < 2; ++i) {
        ticks(20);
        tap_all_playbacks();
    }
    EXPECT_EQ(a->chase_step_ms, 600u);
    EXPECT_EQ(b->chase_step_ms, 1000u);
}

TEST_F(PlaybackLevelsTest, SpeedNudgesNeedTheRightToModify) {
    CueStack* s = loaded(0, 2, 0, 0, 0x100);
    EXPECT_EQ(adjust_playback_speed(0, -100), 1);
    EXPECT_EQ(s->chase_step_ms, 900u);
    // A nudge that would take the speed below 0 is dropped, not limited: 900 stays, and the call
    // still returns 1.
    EXPECT_EQ(adjust_playback_speed(0, -5000), 1);   // would not stay above 0
    EXPECT_EQ(s->chase_step_ms, 900u);
    console_settings.modifications_disabled = 1;
    // Here the call returns 0, unlike the dropped nudge above, and the operator gets an error
    // message.
    EXPECT_EQ(adjust_playback_speed(0, 100), 0);
    console_settings.modifications_disabled = 0;
    EXPECT_EQ(s->chase_step_ms, 900u);
    EXPECT_EQ(recent_command_line_messages().back().text, "Modification not allowed");
    EXPECT_TRUE(recent_command_line_messages().back().error);
}

TEST_F(PlaybackLevelsTest, ASpeedNudgeOnAnFxStepSendsTheCuesFxToThePlayback) {
    Cue* cue = make_cue(1, {{1, 255}});
    FxWave* wave = new_fx_wave(1, 1, 1, 2);
    FxInstance* fx = new_fx_instance(2, 0, 0, 0);
    fx->wave = wave;
    fx->period_ms = 1000;
    for (uint32_t k = 0; k < 2; ++k) fx->channels[k] = {k + 1, 1000, 1000, 256, 0, 0x8002};
    cue->fx_list = fx;
    cue->fx_count = 1;
    loaded(3, 1);
    EXPECT_EQ(adjust_playback_speed(3, 250), 1);
    EXPECT_EQ(fx->period_ms, 1250u);
    // The period is stored in the FX and again in each of its channels, so both places must change
    // or they would disagree.
    for (uint32_t k = 0; k < 2; ++k) EXPECT_EQ(fx->channels[k].period_ms, 1250) << "every head takes the new speed";
    const auto updates = queued(cmd_cue_fx_update);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(low16(updates[0].args[0]), 3);    // the playback
    EXPECT_EQ(high16(updates[0].args[0]), 1);   // its cue
    EXPECT_EQ(updates[0].args[1], 1u);          // one FX
    EXPECT_TRUE(programmer_test::hook_called("cue_changed 1"));
    // The cue goes first because its FX still points to the wave.
    free_cue(cue_table[1]);
    cue_table[1] = nullptr;
    free_fx_wave(wave);
}

TEST_F(PlaybackLevelsTest, AManualCrossfadePicksUpAtTheStepsProgress) {
    Cue* cue = make_cue(1, {{1, 255}});
    // With 100 ticks in all and a start 50 ticks back, the step is half done, which is about 127
    // on a fader of 255.
    cue->longest_total = 100;
    CueStack* s = loaded(0, 2);
    activate_playback(0, false, 0);
    drain();
    ps.step_running[0] = 1;
    s->steps[0].start_tick = engine_tick.load() - 50;   // half done
    select_held_playback = 0;
    // 125 is just too low and 130 too high. Going from 125 to 130 passes the half-way point
    // without picking up, so the fader has to be read close to it; 126 is close enough.
    for (uint16_t x : {0, 100, 125, 130}) {
        manual_crossfade_move(0, x, x);
        EXPECT_EQ(ps.xfade_state[0], xf_pickup) << x;
    }
    EXPECT_TRUE(queued(cmd_manual_crossfade).empty());
    manual_crossfade_move(0, 126, 126);
    EXPECT_EQ(ps.xfade_state[0], xf_rising);
    manual_crossfade_move(0, 255, 255);
    EXPECT_EQ(ps.xfade_state[0], xf_top);
    auto pos = queued(cmd_manual_crossfade);
    // One command for 126 and one for 255; the moves made while waiting for pick-up sent none.
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_EQ(pos[1].args[0], pack16(0, 255));
    drain();
    manual_crossfade_move(0, 200, 200);
    EXPECT_EQ(ps.xfade_state[0], xf_falling);
    // Coming back from the top starts the next crossfade, so the step has already advanced.
    EXPECT_EQ(ps.current_step[0], 1);
    pos = queued(cmd_manual_crossfade);
    ASSERT_EQ(pos.size(), 1u);
    // On the way down the position is counted from the top end: 256 - 200 = 56.
    EXPECT_EQ(pos[0].args[0], pack16(0, 56));
    EXPECT_EQ(pos[0].args[1], 56u);
}

}  // namespace
}  // namespace playback_test
