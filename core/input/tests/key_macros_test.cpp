#include "shell_fixture.h"

#include "core/input/command_key_macros.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_layouts.h"
#include "core/input/key_macros.h"
#include "core/input/key_sources.h"
#include "core/input/shell_state.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"

#include <cstring>

namespace {
// The key-macro recording and its playback timers back to their start.
void clear_key_macro_recorder() {
    reset_key_macro_state();
    key_macro_pass_running = false;
    for (uint32_t& t : macro_release_tick) t = 0;
    for (uint32_t& t : macro_fade_end_tick) t = 0;
    for (uint16_t& t : macro_fade_target) t = 0;
}
}  // namespace

namespace {

constexpr uint32_t go_1 = 20;   // board index of PB1's GO
constexpr uint16_t macro_code = 200;

struct KeyMacros : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        clear_key_macro_recorder();
        free_macros();
    }
    void TearDown() override {
        free_macros();
        clear_key_macro_recorder();
        ShellFixture::TearDown();
    }
    static void free_macros() {
        for (KeyMacro*& k : key_macro_table) free_key_macro(k), k = nullptr;
    }
    static uint32_t index_of(uint16_t code) { return board_key_for_code(code); }
    static void tap_board(uint32_t index) {
        handle_board_key(index, 1, 0);
        handle_board_key(index, 0, 0);
    }
    // A macro of the given steps under number n.
    static KeyMacro* make_macro(uint16_t n, uint32_t timing, std::initializer_list<KeyMacroStep> steps) {
        KeyMacro* m = new_key_macro(uint16_t(steps.size()));
        m->number = n;
        m->timing = timing;
        m->playback_row = -1;
        std::copy(steps.begin(), steps.end(), m->steps);
        key_macro_table[n] = m;
        return m;
    }
    static int count_calls(const std::string& call) {
        int n = 0;
        for (const std::string& c : recent_hook_calls()) n += c == call;
        return n;
    }
    // Every playback has a stack loaded, so playback actions are carried out.
    static void stacks_loaded() {
        set_subsystem_hook(SubsystemHook::playback_has_stack, [](const HookArgs&) { return 1; });
    }
};

KeyMacroStep key_word(uint32_t index, uint32_t word) { return KeyMacroStep{index, macro_step_key_word, 0, word, 0}; }

}  // namespace

// A GO held 2 s on a track: the press step gets the hold time, and the replay releases the
// button that many ticks after pressing it.
TEST_F(KeyMacros, ATrackRecordedGoHeldTwoSecondsReplaysItsRelease66TicksAfterItsPress) {
    ASSERT_EQ(start_key_macro_recording(41, macro_timing_ticks, 0, record_track), 1);
    run_key_macro_step(macro_step_playback, macro_button_press_code, 0, 0);
    advance_ticks(66);
    run_key_macro_step(macro_step_playback, macro_action_button, 0, 0);
    end_key_macro_recording();
    const KeyMacro* m = key_macro(41);
    ASSERT_EQ(m->step_count, 1);
    EXPECT_EQ(m->steps[0].code, macro_button_press_code);
    EXPECT_EQ(m->steps[0].param, 66u);

    stacks_loaded();
    clear_recent_hook_calls();
    ASSERT_EQ(trigger_key_macro(41, false, -1), 1);
    EXPECT_EQ(count_calls("handle_playback_button(0,1,1,0)"), 1);
    for (int pass = 1; pass < 66; ++pass) {
        advance_ticks(1);
        key_macro_tick();
    }
    EXPECT_EQ(count_calls("handle_playback_button(0,1,0,0)"), 0);
    advance_ticks(1);
    key_macro_tick();
    EXPECT_EQ(count_calls("handle_playback_button(0,1,0,0)"), 1);
    advance_ticks(5);
    key_macro_tick();
    EXPECT_EQ(count_calls("handle_playback_button(0,1,0,0)"), 1);
}

// A replayed step that clears the show's tables (a show loaded from a macro) forgets the
// recording state only: the pass it runs in stays guarded against a nested pass, and the release
// an earlier step left on a playback still comes.
TEST_F(KeyMacros, AShowClearedByAReplayedStepLeavesThePassAndThePlaybackTimersRunning) {
    stacks_loaded();
    static int nested = -1;
    nested = -1;
    set_subsystem_hook(SubsystemHook::go_playback, [](const HookArgs&) {
        reset_key_macro_state();
        nested = key_macro_tick();
        return 1;
    });
    make_macro(9, 0, {KeyMacroStep{0, macro_step_playback, macro_action_button, 0, 66},
                      KeyMacroStep{0, macro_step_playback, macro_action_go, 1, 0}});
    clear_recent_hook_calls();
    ASSERT_EQ(trigger_key_macro(9, false, -1), 1);
    EXPECT_EQ(count_calls("handle_playback_button(0,1,1,0)"), 1);
    advance_ticks(1);
    key_macro_tick();
    EXPECT_EQ(nested, 0) << "no pass inside the pass";
    for (int pass = 0; pass < 70; ++pass) {
        advance_ticks(1);
        key_macro_tick();
    }
    EXPECT_EQ(count_calls("handle_playback_button(0,1,0,0)"), 1);
}

// The key that ends a recording is not part of the macro, nor is MACRO pressed before it.
TEST_F(KeyMacros, EndingARecordingDropsTheKeysThatEndedIt) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;   // tapped in order
        std::vector<uint16_t> kept;   // the board codes left, press and release each
    };
    const uint16_t clear = key_clear, select = key_select, go = 276;
    const Case cases[] = {
        {"MACRO then the stop key", {clear, go, macro_code, select}, {clear, go}},
        {"the stop key alone", {clear, go, select}, {clear, go}},
        {"a macro of two steps", {select}, {select}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        free_macros();
        ASSERT_EQ(start_key_macro_recording(5, 0, -1, 0), 1);
        for (uint16_t k : c.keys) tap_board(index_of(k));
        end_key_macro_recording();
        const KeyMacro* m = key_macro(5);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->step_count, c.kept.size() * 2);
        for (size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(m->steps[2 * i].kind, macro_step_board_key);
            EXPECT_EQ(m->steps[2 * i].code, index_of(c.kept[i]));
            EXPECT_EQ(m->steps[2 * i].value, 1u);
            EXPECT_EQ(m->steps[2 * i + 1].value, 0u);
        }
    }
    EXPECT_EQ(messages().back(), "Completed record of key macro");
}

// A macro that fills up ends its recording itself: no key ended it, so none of its steps goes.
TEST_F(KeyMacros, AFullMacroEndsItsRecordingAndKeepsEveryStep) {
    ASSERT_EQ(start_key_macro_recording(7, 0, -1, 0), 1);
    // Two steps short of full, as if recorded: CLEAR pressed and released over and over.
    KeyMacro* nearly = new_key_macro(uint16_t(max_key_macro_steps - 2));
    ASSERT_NE(nearly, nullptr);
    for (uint32_t i = 0; i < nearly->step_count; ++i)
        nearly->steps[i] = KeyMacroStep{i, macro_step_board_key, uint16_t(index_of(key_clear)), i % 2 ? 0u : 1u, 0};
    nearly->number = 7;
    free_key_macro(key_macro_table[7]);
    key_macro_table[7] = nearly;

    tap_board(index_of(key_clear));   // the press and the release fill it
    tap_board(index_of(276));         // GO: one step too many ends the recording
    EXPECT_EQ(messages().back(), "Completed record of key macro");
    const KeyMacro* m = key_macro(7);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->step_count, max_key_macro_steps) << "the last keys recorded are the operator's";
    EXPECT_EQ(m->steps[max_key_macro_steps - 1].code, index_of(key_clear));
}

// Recorded keys still act, and the replay presses them again through the board handler.
TEST_F(KeyMacros, ARecordedGoKeyActsWhileRecordingAndAgainOnReplay) {
    ASSERT_EQ(start_key_macro_recording(2, 0, -1, 0), 1);
    tap_board(go_1);
    EXPECT_EQ(count_calls("press_fader_button(0,2,1,0)"), 1);
    tap_board(index_of(key_select));
    end_key_macro_recording();
    ASSERT_EQ(key_macro(2)->step_count, 2);

    clear_recent_hook_calls();
    ASSERT_EQ(trigger_key_macro(2, false, -1), 1);
    EXPECT_EQ(count_calls("press_fader_button(0,2,1,0)"), 1);   // the first step at once
    EXPECT_EQ(count_calls("press_fader_button(0,2,0,0)"), 0);
    key_macro_tick();
    EXPECT_EQ(count_calls("press_fader_button(0,2,0,0)"), 1);
    EXPECT_FALSE(key_macro(2)->run_flags & macro_running);
}

TEST_F(KeyMacros, AnUntimedMacroRunsOneStepAPassTheFirstWhenStarted) {
    make_macro(9, 0, {key_word(0, key_press | 'a'), key_word(1, 'a'), key_word(2, key_press | 'b'),
                      key_word(3, 'b'), key_word(4, key_press | 'c')});
    trigger_key_macro(9, false, -1);
    EXPECT_EQ(key_macro(9)->next_step, 1u);
    for (uint32_t pass = 2; pass <= 4; ++pass) {
        key_macro_tick();
        EXPECT_EQ(key_macro(9)->next_step, pass);
    }
    key_macro_tick();
    EXPECT_FALSE(key_macro(9)->run_flags & macro_running);
    EXPECT_EQ(key_macro(9)->next_step, 0u);
    EXPECT_EQ(key_macro_tick(), 0);
}

// A front-panel trigger: the press is swallowed, the release starts the macro, a press while it
// runs is swallowed and does not restart it.
TEST_F(KeyMacros, AFrontPanelTriggerStartsItsMacroOnTheRelease) {
    const uint32_t k = index_of(key_clear);
    KeyMacro* m = make_macro(3, 0, {key_word(0, key_press | 'x'), key_word(1, 'x'), key_word(2, key_press | 'y')});
    m->trigger_kind = macro_step_board_key;
    m->trigger_code = uint16_t(k);
    EXPECT_EQ(handle_board_key(k, 1, 0), 1);
    EXPECT_FALSE(m->run_flags & macro_running);
    EXPECT_EQ(handle_board_key(k, 0, 0), 1);
    EXPECT_TRUE(m->run_flags & macro_running);
    EXPECT_EQ(m->next_step, 1u);
    EXPECT_EQ(handle_board_key(k, 1, 0), 1);
    EXPECT_EQ(handle_board_key(k, 0, 0), 1);
    EXPECT_EQ(m->next_step, 1u);   // not restarted
}

// Macro 3 on plain K and macro 7 on K with SHIFT held: SHIFT and K start macro 3, the lowest.
TEST_F(KeyMacros, TheLowestMacroMatchingTheKeyAndItsModifierStarts) {
    const uint32_t k = index_of(key_clear), shift = index_of(key_shift);
    KeyMacro* plain = make_macro(3, 0, {key_word(0, key_press | 'a'), key_word(1, 'a')});
    KeyMacro* shifted = make_macro(7, 0, {key_word(0, key_press | 'a'), key_word(1, 'a')});
    for (KeyMacro* m : {plain, shifted}) {
        m->trigger_kind = macro_step_board_key;
        m->trigger_code = uint16_t(k);
    }
    shifted->modifier_kind = 1;
    shifted->modifier_code = uint16_t(shift);
    handle_board_key(shift, 1, 0);
    handle_board_key(k, 1, 0);
    handle_board_key(k, 0, 0);
    EXPECT_TRUE(plain->run_flags & macro_running);
    EXPECT_FALSE(shifted->run_flags & macro_running);
}

// A PC key triggers on its press only; the release is swallowed, so a short macro runs once.
TEST_F(KeyMacros, APcKeyTriggerRunsItsMacroOncePerPress) {
    set_setup_value(35, 2);   // keyboard mode 2: releases are dispatched too
    KeyMacro* m = make_macro(4, 0, {});
    m->trigger_kind = macro_step_pc_key;
    m->trigger_code = 'z';
    clear_recent_hook_calls();
    EXPECT_EQ(handle_pc_key('z', 1, 0), 1);
    EXPECT_EQ(handle_pc_key('z', 2, 0), 1);
    EXPECT_EQ(count_calls("mark_window_dirty(20,0,0,0)"), 1);
}

// A PC key is recorded as its press (value 0) and, in keyboard mode 2, its release (2), each with
// param 2; the recorded press replays as a press.
TEST_F(KeyMacros, APcKeyIsRecordedAsItsPressAndRelease) {
    set_setup_value(35, 2);
    free_macros();
    ASSERT_EQ(start_key_macro_recording(5, 0, -1, 0), 1);
    handle_pc_key('7', 1, 0);
    handle_pc_key('7', 2, 0);
    const KeyMacro* m = key_macro(5);
    ASSERT_NE(m, nullptr);
    ASSERT_GE(m->step_count, 2u);
    EXPECT_EQ(m->steps[0].kind, macro_step_pc_key);
    EXPECT_EQ(m->steps[0].code, '7');
    EXPECT_EQ(m->steps[0].value, 0u);
    EXPECT_EQ(m->steps[0].param, 2u);
    EXPECT_EQ(m->steps[1].value, 2u);
    EXPECT_EQ(m->steps[1].param, 2u);
    end_key_macro_recording();
    command_line_text[0] = 0;
    handle_pc_key('7', 0, 0);   // as the replay gives it
    EXPECT_STREQ(command_line_text, "7");
    command_line_text[0] = 0;
}

TEST_F(KeyMacros, AssigningTakesTheReleasedKeyWithTheHeldOneAndRefusesATakenKey) {
    const uint32_t k = index_of(key_clear), shift = index_of(key_shift);
    make_macro(6, 0, {});
    current_key_macro = 6;
    key_macro_assigning = true;
    handle_board_key(shift, 1, 0);
    handle_board_key(k, 1, 0);
    EXPECT_EQ(key_macro(6)->trigger_kind, 0);   // a press does not assign
    EXPECT_EQ(handle_board_key(k, 0, 0), 1);
    handle_board_key(shift, 0, 0);
    EXPECT_EQ(key_macro(6)->trigger_code, k);
    EXPECT_EQ(key_macro(6)->modifier_kind, 1);
    EXPECT_EQ(key_macro(6)->modifier_code, shift);
    EXPECT_FALSE(key_macro_assigning);
    EXPECT_EQ(messages().back(), "Assigned macro to key");

    make_macro(8, 0, {});
    current_key_macro = 8;
    key_macro_assigning = true;
    handle_board_key(shift, 1, 0);
    handle_board_key(k, 1, 0);
    handle_board_key(k, 0, 0);
    EXPECT_EQ(key_macro(8)->trigger_kind, 0);
    EXPECT_FALSE(key_macro_assigning);
    EXPECT_EQ(messages().back(), "Key already has an assigned macro");
}

// A fader moved up for half a second is one level step whose fade time grows; moving back down,
// or going on past a second, starts a new step.
TEST_F(KeyMacros, TrackRecordedFaderMovesMergeIntoFadeSteps) {
    start_key_macro_recording(42, macro_timing_ticks, 0, record_track);
    for (uint32_t level = 10; level <= 100; level += 10) {
        run_key_macro_step(macro_step_main_fader, 0, level, 0);
        advance_ticks(2);
    }
    const KeyMacro* m = key_macro(42);
    ASSERT_EQ(m->step_count, 1);
    EXPECT_EQ(m->steps[0].code, 100 << 8 | macro_action_level);
    EXPECT_EQ(m->steps[0].param, 18u);
    run_key_macro_step(macro_step_main_fader, 0, 90, 0);
    m = key_macro(42);
    ASSERT_EQ(m->step_count, 2);
    EXPECT_EQ(m->steps[1].code, 90 << 8 | macro_action_level);
    EXPECT_EQ(m->steps[1].param, 0u);
    advance_ticks(40);
    run_key_macro_step(macro_step_main_fader, 0, 80, 0);
    EXPECT_EQ(key_macro(42)->step_count, 3);
    run_key_macro_step(macro_step_main_fader, 12, 80, 0);   // not a playback fader
    EXPECT_EQ(key_macro(42)->step_count, 3);
    end_key_macro_recording();
    EXPECT_EQ(key_macro(42)->step_count, 3);   // a track keeps its last steps

    // The replay fades the playback to the step's level over the recorded time.
    stacks_loaded();
    static int level = 0;
    level = 0;
    set_subsystem_hook(SubsystemHook::playback_fader_level, [](const HookArgs&) { return level; });
    set_subsystem_hook(SubsystemHook::set_playback_fader_level, [](const HookArgs& a) {
        level = a.b;
        return 1;
    });
    free_macros();
    make_macro(43, macro_timing_ticks, {{0, macro_step_playback, 100 << 8 | macro_action_level, 0, 10}});
    trigger_key_macro(43, false, 0);
    EXPECT_EQ(level, 10);   // a tenth of the way at once
    int last = level;
    for (int i = 0; i < 8; ++i) {
        advance_ticks(1);
        key_macro_tick();
        EXPECT_GT(level, last);
        EXPECT_LT(level, 100);
        last = level;
    }
    advance_ticks(2);
    key_macro_tick();
    EXPECT_EQ(level, 100);
    EXPECT_EQ(macro_fade_end_tick[0], 0u);
}

// A timecode track replays from the first step after a jump back, and does nothing more than
// 10 s past its last step.
TEST_F(KeyMacros, ATimecodeTrackFollowsTheTimecodeBackAndStopsFarPastItsEnd) {
    static int timecode = 0;
    set_subsystem_hook(SubsystemHook::published_timecode, [](const HookArgs&) { return timecode; });
    make_macro(50, macro_timing_timecode,
               {key_word(1000, key_press | 'a'), key_word(1100, 'a'), key_word(1200, key_press | 'b')});
    timecode = 1150;
    trigger_key_macro(50, false, 0);
    EXPECT_EQ(key_macro(50)->next_step, 2u);
    timecode = 1050;
    key_macro_tick();
    EXPECT_EQ(key_macro(50)->next_step, 1u);
    timecode = 1300;
    key_macro_tick();
    EXPECT_EQ(key_macro(50)->next_step, 3u);
    EXPECT_TRUE(key_macro(50)->run_flags & macro_running);   // tied to a playback: stays running
    timecode = 1000;
    key_macro_tick();
    EXPECT_EQ(key_macro(50)->next_step, 1u);
    timecode = 2201;   // more than 10 s past the last step
    key_macro_tick();
    EXPECT_EQ(key_macro(50)->next_step, 1u);
}

TEST_F(KeyMacros, AnInsertAtTheEndOfAnUntimedMacroKeepsTheKeysInTheOrderPressed) {
    make_macro(12, 0, {key_word(0, key_press | 'a'), key_word(1, 'a')});
    ASSERT_EQ(start_key_macro_insert(12, 2, record_key_words), 1);
    for (char c : {'p', 'q', 'r'}) press_and_release_key(uint32_t(c));
    end_key_macro_recording();
    const KeyMacro* m = key_macro(12);
    // The last key (r) ended the recording; p and q follow a.
    ASSERT_EQ(m->step_count, 6);
    const uint32_t expected[] = {key_press | 'a', 'a', key_press | 'p', 'p', key_press | 'q', 'q'};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m->steps[i].value & 0xffffff, expected[i]) << i;
}

TEST_F(KeyMacros, StartsAreRefusedWhileRecordingAndWhenMacrosAreDisabled) {
    make_macro(500, 0, {key_word(0, key_press | 'a'), key_word(1, 'a')});
    set_setup_value(8, 1);
    EXPECT_EQ(trigger_key_macro(500, false, -1), 0);
    set_setup_value(8, 0);
    ASSERT_EQ(start_key_macro_recording(1, 0, -1, 0), 1);
    EXPECT_EQ(trigger_key_macro(500, false, -1), 0);
    end_key_macro_recording();
    EXPECT_EQ(start_key_macro_recording(500, 0, -1, 0), 0);   // a macro is never overwritten
    ASSERT_EQ(trigger_key_macro(500, false, -1), 1);
    stop_all_key_macros();
    EXPECT_FALSE(key_macro(500)->run_flags & macro_running);
}

TEST_F(KeyMacros, TheMacroOfARecordingThatVanishedEndsItWithAnError) {
    start_key_macro_recording(7, 0, -1, 0);
    free_key_macro(key_macro_table[7]);
    key_macro_table[7] = nullptr;
    tap_board(go_1);
    EXPECT_FALSE(key_macro_recording);
    const auto m = messages();
    EXPECT_NE(std::find(m.begin(), m.end(), "E:Key macro - too many steps"), m.end());
}

// Steps read from a show file name only the console's own windows, buttons, faders and rows.
TEST_F(KeyMacros, ReplayedStepsOutsideTheConsolesRangesDoNothing) {
    stacks_loaded();
    struct Case {
        KeyMacroStep step;
        const char* call;   // what the step in range calls; out of range it must not be called
    };
    const Case cases[] = {
        {{0, macro_step_wing_fader, 8, 3, 200}, "set_fader_touch_state"},
        {{0, macro_step_wing_fader, 1, 24, 200}, "set_fader_touch_state"},
        {{0, macro_step_window_touch, 43, 0, 1}, "send_window_message"},
        {{0, macro_step_soft_button, 740, 740, 1}, "send_window_message"},
        {{0, macro_step_playback, macro_action_go, 202, 0}, "go_playback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        free_macros();
        make_macro(20, 0, {c.step});
        clear_recent_hook_calls();
        trigger_key_macro(20, false, -1);
        for (const std::string& call : recent_hook_calls()) EXPECT_NE(call.rfind(c.call, 0), 0u) << call;
    }
    free_macros();
    make_macro(20, 0, {{0, macro_step_wing_fader, 7, 23, 200}});
    trigger_key_macro(20, false, -1);
    EXPECT_TRUE(called("set_fader_touch_state(201,200,0,0)"));
}

// The step count is 16 bits: a full macro takes no more steps and the recording ends.
TEST_F(KeyMacros, ARecordingIntoAFullMacroEndsWithAnErrorInsteadOfWrapping) {
    KeyMacro* full = new_key_macro(uint16_t(max_key_macro_steps));
    ASSERT_NE(full, nullptr);
    full->number = 11;
    full->playback_row = -1;
    key_macro_table[11] = full;
    ASSERT_EQ(start_key_macro_insert(11, 0, 0), 1);
    tap_board(go_1);
    EXPECT_EQ(key_macro(11)->step_count, max_key_macro_steps);
    EXPECT_FALSE(key_macro_recording);
    const auto m = messages();
    EXPECT_NE(std::find(m.begin(), m.end(), "E:Key macro - too many steps"), m.end());
    EXPECT_EQ(append_key_macro_step(11, macro_step_key_word, 0, 'a', 0), 0);
}

TEST_F(KeyMacros, TableOperationsFindNumbersAndOrderSteps) {
    for (uint16_t n : {1, 2, 3}) make_macro(n, 0, {});
    EXPECT_EQ(first_free_key_macro(2), 4u);
    free_macros();
    for (uint16_t n = 2; n <= 500; ++n) make_macro(n, 0, {});
    EXPECT_EQ(first_free_key_macro(2), 1u);
    EXPECT_EQ(first_free_key_macro(0), 1u);
    free_macros();

    auto times = [](uint16_t n) {
        std::vector<uint32_t> t;
        for (uint32_t i = 0; i < key_macro(n)->step_count; ++i) t.push_back(key_macro(n)->steps[i].time);
        return t;
    };
    make_macro(1, 0, {{10, 1, 0, 0, 0}, {5, 1, 1, 0, 0}, {5, 1, 2, 0, 0}, {20, 1, 3, 0, 0}});
    make_macro(2, 0, {{10, 1, 0, 0, 0}, {5, 1, 1, 0, 0}, {5, 1, 2, 0, 0}, {20, 1, 3, 0, 0}});
    make_key_macro_times_rising(1);
    EXPECT_EQ(times(1), (std::vector<uint32_t>{10, 11, 12, 20}));
    sort_key_macro_steps(2);
    EXPECT_EQ(times(2), (std::vector<uint32_t>{5, 5, 10, 20}));
    EXPECT_EQ(key_macro(2)->steps[0].code, 1);   // equal times keep their order
    EXPECT_EQ(key_macro(2)->steps[1].code, 2);

    KeyMacro* m = make_macro(3, 0, {{0, 1, 'A', 0, 0}, {0, 1, 'B', 0, 0}, {0, 1, 'C', 0, 0},
                                    {0, 1, 'D', 0, 0}, {0, 1, 'E', 0, 0}, {0, 1, 'F', 0, 0}});
    auto codes = [&] {
        std::string s;
        for (uint32_t i = 0; i < key_macro(3)->step_count; ++i) s += char(key_macro(3)->steps[i].code);
        return s;
    };
    ASSERT_EQ(move_key_macro_steps(3, 1, 3, 2), 1);
    EXPECT_EQ(codes(), "ADEBCF");
    ASSERT_EQ(move_key_macro_steps(3, 3, 1, 2), 1);
    EXPECT_EQ(codes(), "ABCDEF");
    EXPECT_EQ(move_key_macro_steps(3, 5, 1, 2), 0);
    delete_key_macro_step(3, 0);
    delete_key_macro_step(3, 9);
    EXPECT_EQ(codes(), "BCDEF");

    m->run_flags = macro_running;
    EXPECT_EQ(renumber_key_macro(3, 30), 0);
    m->run_flags = 0;
    EXPECT_EQ(renumber_key_macro(3, 2), 0);
    clear_recent_hook_calls();
    ASSERT_EQ(renumber_key_macro(3, 30), 1);
    EXPECT_EQ(key_macro(3), nullptr);
    EXPECT_EQ(key_macro(30)->number, 30);
    EXPECT_TRUE(called("renumber_key_macro_links(3,30,0,0)"));
    // Linked consoles drop the old number before they hear of the new one.
    std::vector<std::string> order;
    for (const std::string& call : recent_hook_calls())
        if (call.rfind("send_remove_key_macro", 0) == 0 || call.rfind("key_macro_changed", 0) == 0) order.push_back(call);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], "send_remove_key_macro(3,0,0,0)");
    EXPECT_EQ(order[1].rfind("key_macro_changed", 0), 0u);
}

TEST_F(KeyMacros, CommandMacrosPressTheirKeysAsTheTableSays) {
    struct Case {
        uint32_t id;
        const char* name;
        std::vector<uint32_t> words;
    };
    const uint32_t p = key_press;
    const Case cases[] = {
        {4619, "Layout 12", {p | key_ctrl, p | 316, 316, key_ctrl}},
        {4099, "Rec Merge Cur", {p | '+', p | key_record, key_record, '+', p | '0', '0'}},
        {4111, "Rec R Cue Only", {p | '/', p | '-', p | key_record, key_record, '-', '/'}},
        {5124, "W1L Next PG", {p | 399, 399}},
        {4103, "Rel all", {p | key_shift, p | key_release, key_release, key_shift}},
        {5162, "FBCK", {p | key_man_back, key_man_back}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        free_macros();
        ASSERT_EQ(make_command_key_macro(44, c.id), 1);
        const KeyMacro* m = key_macro(44);
        EXPECT_STREQ(m->name, c.name);
        EXPECT_EQ(m->timing, 0u);
        ASSERT_EQ(m->step_count, c.words.size());
        for (uint32_t i = 0; i < m->step_count; ++i) {
            EXPECT_EQ(m->steps[i].time, i);
            EXPECT_EQ(m->steps[i].kind, macro_step_key_word);
            EXPECT_EQ(m->steps[i].value, c.words[i]);
        }
    }
    free_macros();
    for (uint32_t id = 5126; id <= 5133; ++id) {
        EXPECT_NE(command_macro_name(id), nullptr);
        EXPECT_EQ(make_command_key_macro(44, id), 0);
    }
    EXPECT_EQ(key_macro(44), nullptr);
    EXPECT_EQ(make_command_key_macro(501, 4112), 0);
    make_command_key_macro(44, 4112);
    EXPECT_EQ(make_command_key_macro(44, 4113), 0);   // the slot is taken
}

TEST_F(KeyMacros, TrackMacrosAreLinkedByTheirNamesFromNumber40On) {
    set_subsystem_hook(SubsystemHook::link_stack_track_macro, [](const HookArgs&) { return 1; });
    auto named = [&](uint16_t n, const char* name) { std::strcpy(make_macro(n, 0, {})->name, name); };
    named(45, "CS12 TRK3");
    named(30, "CS12 TRK4");
    named(46, "CS12 TRK11");
    named(47, "CS2001 TRK1");
    named(48, "Cue 5");
    EXPECT_EQ(link_stack_track_macros(), 1);
    EXPECT_TRUE(called("link_stack_track_macro(12,3,45,0)"));
}

namespace {
int32_t clock_seconds = 0, clock_hundredths = 0;
void engine_clock(int32_t* seconds, int32_t* hundredths) {
    *seconds = clock_seconds;
    *hundredths = clock_hundredths;
}
}  // namespace

// A macro's clock runs on the engine's clock: its seconds and hundredths since the start.
TEST_F(KeyMacros, TheMacroClockIsTheEnginesClockSinceTheStart) {
    set_engine_clock_source(&engine_clock);
    clock_seconds = 1000;
    clock_hundredths = 80;
    ASSERT_EQ(start_key_macro_recording(5, macro_timing_clock, -1, 0), 1);
    EXPECT_EQ(key_macro(5)->start_seconds, 1000);
    EXPECT_EQ(key_macro(5)->start_hundredths, 80);
    clock_seconds = 1003;
    clock_hundredths = 5;
    EXPECT_EQ(key_macro_clock_time(5), 225u);
    set_engine_clock_source(nullptr);
}

// A recorded MACRO key ends the replay as its last step would: a timed macro that its key did not
// start says it completed, and the steps after the MACRO key stay unplayed.
TEST_F(KeyMacros, AMacroKeyStepCompletesTheMacro) {
    const uint16_t macro_index = uint16_t(board_key_for_code(200));   // MACRO
    KeyMacro* m = make_macro(6, macro_timing_ticks,
                             {KeyMacroStep{0, macro_step_board_key, macro_index, 1, 0}, key_word(0, key_press | 'z')});
    std::snprintf(m->name, sizeof m->name, "Intro");
    clear_recent_command_line_messages();
    ASSERT_EQ(trigger_key_macro(6, false, -1), 1);
    key_macro_tick();
    EXPECT_FALSE(m->run_flags & macro_running);
    EXPECT_EQ(m->next_step, 0u);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), "Macro 6 Intro completed");
    EXPECT_STREQ(command_line_text, "") << "the step after the MACRO key is not played";
}
