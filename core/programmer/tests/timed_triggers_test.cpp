// Real-time triggers of cue steps: the trigger windows, the date filters, and a step jumped to
// when its time of day passes, on an injected clock; and a GO that waits on a media layer's time.
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/platform/clock.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tap_tempo.h"
#include "core/engine/engine_clock.h"
#include "core/programmer/step_commands.h"
#include "core/programmer/timed_triggers.h"
#include "core/programmer/tests/playback_fixture.h"

namespace playback_test {
namespace {

constexpr uint32_t at(int h, int m, int s) { return uint32_t((h * 3600 + m * 60 + s) * 100); }

TEST(TriggerTimes, ASecondOfTheWindowMustBeTheTriggersTime) {
    const TimeOfDay sunrise{7, 0, 0}, sunset{19, 0, 0};
    struct Case {
        const char* name;
        TimeOfDay start, now;
        uint32_t word;
        int match;
    };
    const Case cases[] = {
        {"on time", {12, 0, 0}, {12, 0, 0}, at(12, 0, 0), 1},
        {"a late pass", {11, 59, 58}, {12, 0, 1}, at(12, 0, 0), 1},
        {"a second early", {11, 59, 59}, {11, 59, 59}, at(12, 0, 0), 0},
        {"a window across the hour does not pass 11:00:00", {11, 59, 59}, {12, 0, 0}, at(11, 0, 0), 0},
        {"across midnight", {23, 59, 59}, {0, 0, 0}, at(0, 0, 0), 1},
        {"any minute", {10, 17, 30}, {10, 17, 30}, at(10, 5, 30) | trigger_any_minute, 1},
        {"any hour and minute, other second", {10, 17, 31}, {10, 17, 31}, at(0, 5, 30) | trigger_any_minute | trigger_any_hour, 0},
        {"half an hour after sunset", {19, 30, 0}, {19, 30, 0}, at(0, 30, 0) | trigger_sun_relative | trigger_sunset | trigger_after_sun, 1},
        {"an hour before sunrise", {6, 0, 0}, {6, 0, 0}, at(1, 0, 0) | trigger_sun_relative, 1},
        {"before sunrise stops at midnight", {0, 0, 0}, {0, 0, 0}, at(9, 0, 0) | trigger_sun_relative, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(trigger_time_matches(c.start, c.now, c.word, sunrise, sunset), c.match) << c.name;
}

TEST(TriggerTimes, DateFiltersTakeWeekdaysOrADate) {
    struct Case {
        const char* text;
        int day, month, year, weekday;
        int match;
    };
    const Case cases[] = {
        {"AE", 28, 12, 2026, 0, 1},      // Monday
        {"AE", 29, 12, 2026, 1, 0},      // Tuesday
        {"ae", 1, 1, 2027, 4, 1},        // Friday
        {"25.12", 25, 12, 2026, 4, 1},
        {"25.12", 24, 12, 2026, 3, 0},
        {"1/1/27", 1, 1, 2026, 3, 0},    // another year
        {"1:1:2026", 1, 1, 2026, 3, 1},
        {"A.1.11", 28, 12, 2026, 0, 0},  // another month
        {"", 5, 5, 2026, 1, 1},
        {"AEZA1", 29, 12, 2026, 1, 0},   // the filter ends at its Z
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_filter_matches(c.text, c.day, c.month, c.year, c.weekday), c.match) << c.text << " " << c.day;
}

class TimedTriggers : public PlaybackFixture {
protected:
    void SetUp() override {
        PlaybackFixture::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        clock.wall_base_s = 1798459199;   // Monday 28 December 2026, 11:59:59
        platform::set_clock(&clock);
        trigger_clock_pending = true;
    }
    void TearDown() override {
        platform::set_clock(nullptr);
        PlaybackFixture::TearDown();
    }
    // PB1 active on step 1 of two; step 2 triggers at 12:00:00 under the macro text given.
    void timed_second_step(const char* text) {
        CueStack* s = loaded(0, 2);
        s->stack_flags |= 0x20;
        s->steps[1].step_flags |= step_trigger_b;
        s->steps[1].trigger_time = at(12, 0, 0);
        s->steps[1].macro_text = text ? dup_show_text(text) : nullptr;
        activate_playback(0, false, 0);
        ticks(2);
    }
    platform::ManualClock clock;
};

TEST_F(TimedTriggers, AStepWhoseTimeHasComeIsGoneTo) {
    timed_second_step(nullptr);
    run_timed_triggers();   // the first look only reads the time
    ticks(2);
    EXPECT_EQ(playback_state.current_step[0], 0);
    clock.advance_ms(1000);
    run_timed_triggers();
    ticks(2);
    EXPECT_EQ(playback_state.current_step[0], 1);
}

TEST_F(TimedTriggers, ADateFilterInTheStepTextHoldsItBackOnOtherDays) {
    for (const char* text : {"ZBZ", "ZAZ"}) {   // Tuesdays only, then Mondays only
        SCOPED_TRACE(text);
        clock.now_ms = 0;
        trigger_clock_pending = true;
        timed_second_step(text);
        run_timed_triggers();
        clock.advance_ms(1000);
        run_timed_triggers();
        ticks(2);
        EXPECT_EQ(playback_state.current_step[0], text[1] == 'A' ? 1 : 0);
        release_playback(0, false, false);
        ticks(2);
    }
}

// The player's layer times as the media wait reads them.
uint32_t layer_times[8];

// A step's "G0/1[/target[/layer]]" arms p's GO; the GO comes once, on the pass that sees the
// watched layer back at or below the target after it was seen above it.
TEST_F(TimedTriggers, AGoWaitingOnAMediaLayerComesWhenItsTimeFallsBackToTheTarget) {
    playback_hooks().player_layer_time = [](uint8_t layer) -> uint32_t { return layer < 8 ? layer_times[layer] : 0; };
    struct Case {
        const char* name;
        const char* text;
        int layer;                      // the layer (0-based) whose time runs
        std::vector<uint32_t> times;   // its time on each pass
        int go_at;                      // the pass that GOes, -1 none
    };
    const Case cases[] = {
        {"past 3000 and back", "G0/1/3000/2", 1, {0, 2000, 3000, 3001, 4000, 3000, 100}, 5},
        {"reaching the target is not passing it", "G0/1/3000/2", 1, {0, 3000, 2000, 3000}, -1},
        {"still above", "G0/1/3000/2", 1, {0, 3500, 9000}, -1},
        {"armed past the target", "G0/1/3000/2", 1, {4000, 100}, 1},
        {"once only", "G0/1/3000/2", 1, {4000, 100, 4000, 100, 4000, 100}, 1},
        {"another layer is not watched", "G0/1/3000/1", 1, {0, 4000, 100}, -1},
        {"a layer past 8 is layer 1", "G0/1/3000/9", 0, {0, 4000, 100}, 2},
        {"without a target: the first layer starting again", "G0/1", 0, {0, 50, 900, 0}, 3},
        {"step id 2 is no wait", "G0/2/3000/2", 1, {0, 4000, 100}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t& t : layer_times) t = 0;
        loaded(0, 3);
        activate_playback(0, false, 0);
        ticks(2);
        ASSERT_EQ(playback_state.current_step[0], 0);
        EXPECT_EQ(run_step_macro_text(0, c.text), 1);
        int went = -1;
        for (size_t i = 0; i < c.times.size(); ++i) {
            layer_times[c.layer] = c.times[i];
            run_timed_triggers();
            ticks(2);
            if (playback_state.current_step[0] != 0 && went < 0) went = int(i);
            EXPECT_LE(playback_state.current_step[0], 1) << "a second GO at pass " << i;
        }
        EXPECT_EQ(went, c.go_at);
        release_playback(0, false, false);
        ticks(2);
    }
}

// A released playback's wait is not acted on, and a new activation does not inherit it.
TEST_F(TimedTriggers, AReleasedPlaybacksMediaWaitIsNotActedOn) {
    playback_hooks().player_layer_time = [](uint8_t layer) -> uint32_t { return layer < 8 ? layer_times[layer] : 0; };
    for (uint32_t& t : layer_times) t = 0;
    loaded(0, 2);
    activate_playback(0, false, 0);
    ticks(2);
    run_step_macro_text(0, "G0/1/3000/2");
    layer_times[1] = 4000;
    run_timed_triggers();
    release_playback(0, false, false);
    ticks(2);
    layer_times[1] = 100;
    run_timed_triggers();
    ticks(2);
    activate_playback(0, false, 0);
    ticks(2);
    run_timed_triggers();
    ticks(2);
    EXPECT_EQ(playback_state.current_step[0], 0);
    EXPECT_TRUE(playback_state.active[0]);
}

// Each pass ends the tapping of an active playback that paused for two beats, so its next tap
// starts a new tempo instead of timing the pause; an inactive playback's taps are left alone.
TEST_F(TimedTriggers, APauseOfTwoBeatsEndsAnActivePlaybacksTapping) {
    loaded(0, 2);
    loaded(1, 2);
    activate_playback(0, false, 0);
    ticks(2);
    const uint32_t now = engine::engine_tick.load();
    struct Case {
        const char* name;
        uint32_t last_two[2];   // ticks before now of the last two taps
        bool expires;
    };
    const Case cases[] = {
        {"paused two beats", {60, 40}, true},
        {"paused less than two beats", {60, 30}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint16_t p : {0, 1}) playback_tap_records[p] = TapTempo{2, {now - c.last_two[0], now - c.last_two[1], 0, 0}};
        run_timed_triggers();
        EXPECT_EQ(playback_tap_records[0].count, c.expires ? 0 : 2);
        EXPECT_EQ(playback_tap_records[1].count, 2);
    }
    playback_tap_records[0] = playback_tap_records[1] = TapTempo{};
}

}  // namespace
}  // namespace playback_test
