// What a playback's soft button shows for its state: empty slots, named stacks, chases, fades in
// progress, rates and tests.
#include <cstdio>
#include <string>
#include <vector>

#include "core/engine/control_surface.h"
#include "core/input/tests/halvard_banks.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/engine/engine_clock.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/programmer/masters.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_seam.h"
#include "core/show/display_times.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/input/halvard_macro_keys.h"
#include "core/input/shell_state.h"
#include "core/show/page_table.h"

namespace playback_test {
namespace {

// Global because the hook lambdas that fill it capture nothing; SetUp empties it, so each test
// counts from zero.
std::vector<std::string> shown;

// Tests here write the playback state directly and then ask for the legend, so no engine run is
// needed. Whatever they put into a slot stays until TearDown empties it.
class PlaybackLegendTest : public PlaybackFixture {
protected:
    void SetUp() override {
        PlaybackFixture::SetUp();
        shown.clear();
        // Keeps the selection away from the playbacks under test, because being selected can
        // change a legend. Tests that need a selection set their own.
        selected_playback = 9;
        // A tick well above zero leaves room for started() to subtract its `ago`; a start before
        // tick 0 would wrap round.
        engine::engine_tick = 1000;
    }
    void TearDown() override {
        set_subsystem_hook(SubsystemHook::set_playback_soft_button, nullptr);
        // The slots were filled by plain pointer writes, so they are emptied before the base
        // fixture tears down and no slot keeps a stack from this test.
        for (auto& s : playback_state.stack) s = nullptr;
        PlaybackFixture::TearDown();
    }
    // Stack 1 on playback 0 (not through a page: only the state is read), cue i + 1 on step i.
    CueStack* on_pb1(std::initializer_list<TestStep> steps, const char* name = "") {
        CueStack* s = make_stack(1, steps);
        // snprintf cuts a name that is too long for the array and still ends it with a zero.
        std::snprintf(s->name, sizeof s->name, "%s", name);
        playback_state.stack[0] = s;
        return s;
    }
    // Step i started `ago` ticks back.
    static void started(CueStack* s, uint16_t i, uint32_t ago) {
        playback_state.active[0] = 1;
        playback_state.current_step[0] = i;
        s->steps[i].runtime_flags |= 1;
        // Holds for a running step, whose field is the tick it began at. A halted step keeps
        // elapsed ticks in the same field, so a test that halts one must overwrite this value.
        s->steps[i].start_tick = engine::engine_tick - ago;
    }
    // Builds the lines anew on each call, so a test can change the state and ask again without any
    // refresh. A result other than 1 fails the test but the lines are still returned.
    static PlaybackButtonLines lines(uint16_t p) {
        PlaybackButtonLines l;
        EXPECT_EQ(playback_soft_button_texts(p, l), 1);
        return l;
    }
};

TEST_F(PlaybackLegendTest, AnEmptySlotShowsOnlyItsTitle) {
    // Titles count from 1 while playbacks count from 0, so playback 5 reads PB6.
    const PlaybackButtonLines l = lines(5);
    EXPECT_STREQ(l.title, "PB6");
    EXPECT_STREQ(l.name, "");
    EXPECT_STREQ(l.step, "");
    EXPECT_STREQ(l.status, "");
    EXPECT_STREQ(l.next, "");
    EXPECT_EQ(l.legend_mode, 0);
    selected_playback = 5;
    playback_state.test_level[5] = 100;
    // Selection and test level are both set by now, so the mode and the TEST suffix are checked
    // for the two together.
    EXPECT_EQ(lines(5).legend_mode, 1024);
    EXPECT_STREQ(lines(5).title, "PB6 TEST");
    playback_state.test_level[5] = 0;
    playback_legend legend;
    // A number past the last playback gives 0 instead of a legend.
    EXPECT_EQ(build_playback_legend(202, legend), 0);
}

TEST_F(PlaybackLegendTest, ANamedStackShowsItsNameStepsAndCount) {
    make_cue(1, {{1, 255}});
    make_cue(2, {{2, 255}});
    CueStack* s = on_pb1({{1, step_wait_for_go, 1}, {2, step_wait_for_go, 2}}, "Verse");
    std::snprintf(s->steps[0].text, sizeof s->steps[0].text, "Intro");
    // Nothing is active yet, so the step line already shows the first step and the next line the
    // second. Step 1 has its own text and shows it; step 2 has none and shows its number, 2.00.
    PlaybackButtonLines l = lines(0);
    EXPECT_STREQ(l.title, "PB1");
    EXPECT_STREQ(l.name, "Verse");
    EXPECT_STREQ(l.status, "(2) ");
    EXPECT_STREQ(l.step, "    Intro");
    EXPECT_STREQ(l.next, "    2.00");
    EXPECT_EQ(l.legend_mode, 2);
    // Halted on step 1 after its fade: "||" and the step's name.
    started(s, 0, 50);
    playback_state.step_running[0] = 0;
    // started() wrote 1000 - 50 = 950 here, the tick of the start. With the step halted the field
    // must hold the 50 ticks themselves, or the legend would take 950 as the time already run.
    s->steps[0].start_tick = 50;   // a halted step keeps its elapsed ticks
    playback_legend legend;
    build_playback_legend(0, legend);
    EXPECT_EQ(legend.run_state, 2);
    l = lines(0);
    EXPECT_STREQ(l.step, "|| Intro");
    // The mode was 2 while the stack was loaded but idle; it becomes 1 once the playback is
    // active, even though the step is halted.
    EXPECT_EQ(l.legend_mode, 1);
    EXPECT_EQ(l.pause_lamp, 1);
    // An empty name falls back to CS and the stack's number, here 1.
    s->name[0] = 0;
    EXPECT_STREQ(lines(0).name, "CS1");
}

TEST_F(PlaybackLegendTest, AChaseShowsTheShareOfItsStepDone) {
    make_cue(1, {{1, 255}});
    // The three steps share cue 1 and differ in their step numbers, so the 2.00 and 3.00 expected
    // below can only come from the steps and not from the cue.
    CueStack* s = on_pb1({{1, step_follows_chase, 1}, {1, step_follows_chase, 2}, {1, step_follows_chase, 3}}, "Chase");
    s->chase_step_ms = 3000;   // 100 ticks a step
    started(s, 1, 25);
    playback_state.step_running[0] = 1;
    const PlaybackButtonLines l = lines(0);
    EXPECT_STREQ(l.name, "Chase");
    // The 100 ticks come to 99 whole ones in the calculation, as the next test shows: 25 x 100 /
    // 99 = 25.25, cut to 25.
    EXPECT_STREQ(l.status, "R25%");
    EXPECT_STREQ(l.step, ">  2.00");
    EXPECT_STREQ(l.next, "    3.00");
    EXPECT_EQ(l.go_lamp, 2);
}

// A running chase step past its time counts on from its start: only a fade falls back to the
// time it had when halted.
TEST_F(PlaybackLegendTest, AChaseStepPastItsTimeCountsOnFromItsStart) {
    make_cue(1, {{1, 255}});
    CueStack* s = on_pb1({{1, step_follows_chase, 1}, {1, step_follows_chase, 2}}, "Chase");
    s->chase_step_ms = 3000;   // a step of 99 whole ticks
    started(s, 0, 150);
    playback_state.step_running[0] = 1;
    playback_legend l{};
    ASSERT_EQ(build_playback_legend(0, l), 1);
    // Progress is not held at 100. The quotient is 151.5 and the fraction is dropped before it is
    // stored, hence exactly 151.
    EXPECT_FLOAT_EQ(l.progress, 151.0f);   // 150 x 100 / 99
    // 99 - 150 = -51 ticks at 30 ms each. The value is signed, and a negative one means the step
    // has overrun.
    EXPECT_EQ(l.remaining_ms, -1530);      // 51 ticks over
    // Past 100 per cent the number is left out and just the running letter stays.
    EXPECT_STREQ(l.status_text, "R");
}

// The key colour is the stack's own colour word; a one-step stack without one takes its cue's.
TEST_F(PlaybackLegendTest, TheLegendColourIsTheStacksElseItsSingleCuesIcon) {
    Cue* cue = make_cue(1, {{1, 255}});
    cue->icon_id = 0x1f00;
    // The stack must have a single step, since the fall back to the cue's colour applies to
    // one-step stacks.
    CueStack* s = on_pb1({{1, 0, 1}}, "One");
    struct Case {
        uint32_t stack_colour, legend;
    };
    // A colour word of 0 counts as none, so the first case shows the cue's 0x1f00. In the second
    // the stack's 0x10 wins although the cue still has its colour.
    for (const Case c : {Case{0, 0x1f00}, Case{0x10, 0x10}}) {
        s->icon_id = c.stack_colour;
        EXPECT_EQ(lines(0).colour, c.legend) << c.stack_colour;
    }
}

// A wing playback whose fader is no playback fader lights its flash lamp as on its own page while
// the flash is not held, whatever page its group shows.
TEST_F(PlaybackLegendTest, AWingFlashLampOfAButtonOnlyPlaybackIsLitAsOnItsPage) {
    // Static so that the lambda below can reach it without a capture. It outlives the test, so it
    // is cleared before use.
    static std::vector<int> lamps;
    lamps.clear();
    set_subsystem_hook(SubsystemHook::remote_panel_set_lamp, [](const HookArgs& a) {
        if (a.a == 0 && a.b == 0) lamps.push_back(a.c);   // wing 1 button 1's flash lamp
        return 1;
    });
    make_cue(1, {{1, 255}});
    CueStack* s = make_stack(1, {{1, 0, 1}});
    // Playbacks 0 to 9 are PB1 to PB10, so 10 is the first one on a wing and belongs to wing 1
    // button 1, the lamp the hook filters for.
    playback_state.stack[10] = s;
    playback_state.loaded_page[10] = 7;   // another page than its group's
    struct Case {
        uint16_t wing_word;
        int lamp;
    };
    // The page mismatch is the same in both cases. Only the added bit differs, and it alone turns
    // the lamp from 5 into 2.
    for (const Case c : {Case{0x100, 5}, Case{0x100 | wing_no_playback_faders, 2}}) {
        wing_setup_word[0] = c.wing_word;   // legends on, copied to the remote panel
        lamps.clear();
        update_playback_legend(10);
        // Comparing with a one-element vector also requires that the lamp is written exactly once
        // per update.
        EXPECT_EQ(lamps, std::vector<int>{c.lamp}) << c.wing_word;
    }
    wing_setup_word[0] = 0;
    playback_state.stack[10] = nullptr;
    playback_state.loaded_page[10] = 0;
    // The fixture's own TearDown clears just the soft-button hook, so this one is taken out by
    // hand.
    set_subsystem_hook(SubsystemHook::remote_panel_set_lamp, nullptr);
}

TEST_F(PlaybackLegendTest, FadesShowSecondsLeftAboveFiveSecondsElsePerCent) {
    struct Case {
        uint16_t fade_ticks;
        const char* status;
    };
    // With 333 ticks the fade has run 133 + 1 = 134, leaving 199 ticks or 5.97 s, shown as 06s.
    // With 67 ticks it has run 26 + 1 = 27, leaving 1.2 s, so the share is shown: 27 x 100 / 67 =
    // 40.3, cut to 40.
    const Case cases[] = {{333, "R06s"}, {67, "R40%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The comma puts the freeing and the clearing into one loop body, so the table holds no
        // pointer to a freed cue when make_cue fills the same numbers again with another fade
        // time.
        for (uint16_t n : {1, 2}) free_cue(cue_table[n]), cue_table[n] = nullptr;
        make_cue(1, {{1, 255}}, c.fade_ticks);
        make_cue(2, {{2, 255}});
        CueStack* s = on_pb1({{1, step_wait_for_go, 1}, {2, step_wait_for_go, 2}});
        // The extra tick makes up for the whole-number division: 26 of 67 ticks would be 38 per
        // cent, 27 are 40.
        started(s, 0, uint32_t(c.fade_ticks * 40 / 100 + 1));
        playback_state.step_running[0] = 1;
        EXPECT_STREQ(lines(0).status, c.status);
    }
}

TEST_F(PlaybackLegendTest, ARateOtherThanFullShowsAsMasterText) {
    make_cue(1, {{1, 255}});
    on_pb1({{1, step_wait_for_go, 1}});
    // 256 is the full rate, so 128 reads as 50 per cent. At 256 the suffix disappears altogether
    // instead of reading 100%.
    playback_state.speed_rate[0] = 128;
    EXPECT_STREQ(lines(0).title, "PB1 50%");
    playback_state.speed_rate[0] = 256;
    EXPECT_STREQ(lines(0).title, "PB1");
    EXPECT_STREQ(lines(0).status, "(1) ");
}

TEST_F(PlaybackLegendTest, TheSoftButtonGetsTheLines) {
    set_subsystem_hook(SubsystemHook::set_playback_soft_button, [](const HookArgs& a) {
        // The text may be null, and adding a null pointer to a std::string is undefined, so it is
        // replaced by an empty one.
        shown.push_back(std::to_string(a.a) + ":" + (a.text ? a.text : ""));
        return 1;
    });
    make_cue(1, {{1, 255}});
    on_pb1({{1, step_wait_for_go, 1}}, "Solo");
    update_playback_legend(0);
    update_playback_legend(12);   // a wing playback has no soft button
    ASSERT_EQ(shown.size(), 1u);
    // Button 300 belongs to playback 0. Title, name, step and status are separated by line breaks;
    // a one-step stack has no next step, so nothing follows the last break.
    EXPECT_EQ(shown[0], "300:PB1\nSolo\n    1.00\n(1) \n");
}

// Naming a stack on its playback shows the new name on the playback's soft button at once.
TEST_F(PlaybackLegendTest, NamingAStackOnItsPlaybackShowsTheNameAtOnce) {
    set_subsystem_hook(SubsystemHook::set_playback_soft_button, [](const HookArgs& a) {
        shown.push_back(std::to_string(a.a) + ":" + (a.text ? a.text : ""));
        return 1;
    });
    make_cue(1, {{1, 255}});
    CueStack* s = on_pb1({{1, step_wait_for_go, 1}}, "Solo");
    // Naming addresses a stack by page and playback, here page 1 and playback 0. on_pb1 fills just
    // the slot, so the page entry and the loaded page are set here to make both refer to the same
    // stack.
    page_table[1].stacks[0] = s;
    playback_state.loaded_page[0] = 1;
    // The new name is taken from the command line, so it must be there before the call.
    set_command_line_text("Chorus");
    ASSERT_EQ(name_playback_stack(1, 0), 1);
    // Stops the test here if nothing was sent, because back() on an empty vector is undefined.
    ASSERT_FALSE(shown.empty());
    // The 15 characters are the button number, the title and the name with their line breaks. The
    // last entry is used, so naming may refresh the button more than once.
    EXPECT_EQ(shown.back().substr(0, 15), "300:PB1\nChorus\n");
    page_table[1].stacks[0] = nullptr;
    set_command_line_text("");
}

TEST_F(PlaybackLegendTest, UnderASplitCrossfadePb9AndPb10ShowTheSelectedPlaybacksCrossfade) {
    // The percentages below are read from this table, so it has to be built first.
    build_dmx_percent_table();
    on_pb1({{1, step_wait_for_go}, {2, step_wait_for_go}});
    selected_playback = 0;
    // The in and out levels differ on purpose: if the two keys were mixed up, the 25% and 78%
    // would change places.
    master_faders.crossfade_in_level = 64;
    master_faders.crossfade_out_level = 200;
    struct Case {
        uint16_t state;
        const char* next_in;    // PB9's next line ("Fade in" under option 1)
        const char* next_out;   // PB10's
        uint16_t lamps, fader_in;
    };
    // As the level table shows them: 64 is 25 %, 255 - 64 = 191 is 75 %; 200 is 78 %, 55 is 22 %.
    const Case cases[] = {
        {0, "", "", 0, 0}, {1, "Pickup", "Pickup", 4, 0}, {2, "25%", "78%", 5, 64}, {3, "75%", "22%", 5, 191},
        {4, "100%", "100%", 5, 100},
    };
    for (uint16_t option : {uint16_t(1), uint16_t(2)}) {
        playback_options.split_crossfade = option;
        // Option 2 swaps the two keys: PB10 then shows the fade in and PB9 the fade out. The
        // expected texts follow the fade, not the key.
        const uint16_t in = option == 1 ? 8 : 9, out = option == 1 ? 9 : 8;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(option) + "/" + std::to_string(c.state));
            playback_state.xfade_state[0] = c.state;
            playback_legend l;
            ASSERT_EQ(build_playback_legend(in, l), 1);
            EXPECT_STREQ(l.title, "Manual Xfade");
            EXPECT_STREQ(l.name, "Fade in");
            EXPECT_STREQ(l.next_text, c.next_in);
            EXPECT_EQ(l.go_lamp, c.lamps);
            EXPECT_EQ(l.pause_lamp, c.lamps);
            // The fader value is compared only from state 2 on. States 2 and 3 give it as a level
            // out of 255, while state 4 gives 100.
            if (c.state >= 2) {
                EXPECT_EQ(l.fader_value, c.fader_in);
            }
            ASSERT_EQ(build_playback_legend(out, l), 1);
            EXPECT_STREQ(l.name, "Fade out");
            EXPECT_STREQ(l.next_text, c.next_out);
        }
    }
    // With the option off again the same key must go back to its own title, so the crossfade text
    // lasts no longer than the option.
    playback_options.split_crossfade = 0;
    playback_state.xfade_state[0] = 0;
    playback_legend l;
    build_playback_legend(8, l);
    EXPECT_STREQ(l.title, "PB9");
}

TEST_F(PlaybackLegendTest, AManualCrossfadeUnderWayShowsHowFarItHasGone) {
    build_dmx_percent_table();
    on_pb1({{1, step_wait_for_go}, {2, step_wait_for_go}});
    // The status under test belongs to a playback that is running, so the slot is marked active by
    // hand.
    playback_state.active[0] = 1;
    playback_options.split_crossfade = 1;
    master_faders.crossfade_in_level = 64;
    playback_state.xfade_state[0] = 2;
    playback_legend l;
    build_playback_legend(0, l);
    // The crossfade is read on playback 0 itself while the selection is still 9. The level of 64
    // shows as 25 per cent; in state 3 the fader counts from the other end, 255 - 64 = 191, which
    // shows as 75.
    EXPECT_STREQ(l.status_text, "M25%");
    playback_state.xfade_state[0] = 3;
    build_playback_legend(0, l);
    EXPECT_STREQ(l.status_text, "M75%");
    playback_state.xfade_state[0] = 0;
    playback_options.split_crossfade = 0;
}

TEST_F(PlaybackLegendTest, AFaderYetToPickUpItsLevelShowsWhichWayToMove) {
    make_cue(1, {{1, 255}});
    on_pb1({{1, step_wait_for_go}, {1, step_wait_for_go}});
    struct Case {
        uint32_t current, requested, pickup;   // the fader slot's position, level and pick-up word
        const char* status;
        uint16_t flags;
    };
    // An arrow takes the place of the step count until the fader has reached its level. The last
    // row has no pick-up either, but its position and level are both 0, so there is nothing to
    // move towards and the count stays.
    const Case cases[] = {
        {100, 100, engine::pickup_taken, "(2) ", 0},
        {50, 100, engine::pickup_below, "^", 0x4},   // below its level: up
        {200, 100, 0, "v", 0x8},                     // above it: down
        {0, 0, 0, "(2) ", 0},                        // a cleared fader
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        engine::FaderSlot& f = engine::control_surface().fader_table[0];
        f.current = c.current;
        f.requested = c.requested;
        f.pickup = c.pickup;
        playback_legend l;
        build_playback_legend(0, l);
        EXPECT_STREQ(l.status_text, c.status);
        EXPECT_EQ(l.legend_flags, c.flags);
    }
    // The fader table belongs to the engine's shared control surface, so the slot is cleared for
    // the tests that follow.
    engine::clear_fader(0);
}

// Exec grid 1 of ten columns with "Strobe" (active) at item 4 and "Smoke" at item 14.
int grid_item(uint16_t p, uint16_t key, char* name, size_t size, int* state, uint32_t* index) {
    *index = key == 9 ? 10u + p : p;
    // The commas write the name, set the state and return the final 1. Key 9 asks for the second
    // row: playback 4 gives 4 for Go and 10 + 4 = 14 for Pause. The index is stored before the
    // search, so a missing item still gets its number shown.
    if (*index == 4) return std::snprintf(name, size, "Strobe"), *state = 1, 1;
    if (*index == 14) return std::snprintf(name, size, "Smoke"), *state = 2, 1;
    return 0;
}

TEST_F(PlaybackLegendTest, GoAndPauseLinesShowExecGridOneItemsWhereTheKeysRunThem) {
    playback_hooks().exec_grid_playback_item = &grid_item;
    make_cue(1, {{1, 255}});
    struct Case {
        const char* what;
        bool option;   // "Playback Go/Pause use Exec Grid 1"
        uint16_t p;
        int steps;     // 0 no stack
        uint32_t b;
        const char* step;
        const char* next;
        uint16_t go_lamp, pause_lamp, flags, exec_mode;
        const char* button_step;   // the soft button's step and next lines
        const char* button_next;
    };
    // Item numbers show one higher than their index, so 4 reads E5 and 14 reads E15. The Go lamp
    // and 0x8000 appear where the Go item is found in state 1; a missing item leaves its bare
    // number, as with E6. In the one-step rows the flags 0x1 and 0x3 go with button lines that
    // have no indent.
    const Case cases[] = {
        {"empty, with the option", true, 4, 0, 0, "E5 Strobe", "E15 Smoke", 2, 0, 0, 0x2000 | 0x8000 | 0x1000,
         "    E5 Strobe", "    E15 Smoke"},
        {"empty, items missing", true, 5, 0, 0, "E6", "E16", 0, 0, 0, 0x2000 | 0x1000, "    E6", "    E16"},
        {"empty, without the option", false, 4, 0, 0, "", "", 0, 0, 0, 0, "", ""},
        {"one step with Go uses Exec Grid 1", false, 4, 1, sb_go_exec_grid, "E5 Strobe", "", 2, 0, 0x1, 0x2000 | 0x8000,
         "E5 Strobe", ""},
        {"one step, with the option", true, 4, 1, 0, "E5 Strobe", "E15 Smoke", 2, 0, 0x3, 0x2000 | 0x8000 | 0x1000,
         "E5 Strobe", "E15 Smoke"},
        {"three steps with Pause uses Exec Grid 1", false, 4, 3, sb_pause_exec_grid, "1.00", "E15 Smoke", 0, 0, 0, 0x1000,
         "    1.00", "    E15 Smoke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_setup_value(opt_go_pause_exec_grid, c.option ? 1 : 0);
        playback_state.stack[c.p] = nullptr;
        if (c.steps) {
            std::vector<TestStep> steps(size_t(c.steps), TestStep{1, step_wait_for_go});
            // Gives stack 21 or 23, so the one-step and three-step cases do not share a number.
            // The last argument carries the option bit that sends one key to the grid.
            playback_state.stack[c.p] = make_stack(uint16_t(20 + c.steps), steps, 0, c.b);
        }
        playback_legend l;
        build_playback_legend(c.p, l);
        EXPECT_STREQ(l.step_text, c.step);
        EXPECT_STREQ(l.next_text, c.next);
        EXPECT_EQ(l.go_lamp, c.go_lamp);
        EXPECT_EQ(l.pause_lamp, c.pause_lamp);
        EXPECT_EQ(l.legend_flags, c.flags);
        // Masked because the lower bits depend on whether a stack is loaded, which the rows do not
        // state.
        EXPECT_EQ(l.legend_mode & 0xf000, c.exec_mode);
        const PlaybackButtonLines b = lines(c.p);
        EXPECT_STREQ(b.step, c.button_step);
        EXPECT_STREQ(b.next, c.button_next);
        playback_state.stack[c.p] = nullptr;
    }
    set_setup_value(opt_go_pause_exec_grid, 0);
}

TEST_F(PlaybackLegendTest, WhileCurrentPagesAreShownAPlaybackOnAnotherPageShowsItsGroupsPageStack) {
    make_cue(1, {{1, 255}});
    on_pb1({{1, step_wait_for_go}}, "Loaded");
    CueStack* next = make_stack(2, {{1, step_wait_for_go}, {1, step_wait_for_go}, {1, step_wait_for_go}});
    std::snprintf(next->name, sizeof next->name, "Next");
    playback_state.loaded_page[0] = 1;
    current_pages[0] = 2;
    // This stack is on the page but in no playback slot, so its name can reach the legend only
    // through the page table.
    page_table[2].stacks[0] = next;
    struct Case {
        bool shown;
        uint16_t page;
        const char *name, *status;
        uint16_t mode;
    } const cases[] = {
        {false, 2, "Loaded", "(1) ", 2},
        {true, 2, "Next", "(3) ", 2},
        {true, 3, "", "", 0},          // nothing on the group's page
        {true, 1, "Loaded", "(1) ", 2},   // the loaded page is the group's: no change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown ? "shown " : "") + std::to_string(c.page));
        show_current_page_stacks = c.shown;
        current_pages[0] = c.page;
        playback_legend l;
        build_playback_legend(0, l);
        EXPECT_STREQ(l.title, "PB1");
        EXPECT_STREQ(l.name, c.name);
        EXPECT_STREQ(l.status_text, c.status);
        // A stack shown from the page has not been loaded, so it has no step line; the loaded
        // stack keeps its 1.00.
        EXPECT_STREQ(l.step_text, c.shown && c.page != 1 ? "" : "1.00");
        EXPECT_EQ(l.legend_mode, c.mode);
    }
    show_current_page_stacks = false;
    page_table[2].stacks[0] = nullptr;
    current_pages[0] = 1;
}

TEST_F(PlaybackLegendTest, HeldOffLegendsLeaveTheKeysAsTheyWere) {
    on_pb1({{1, step_wait_for_go}});
    // A known dark lamp to start from. The same update is called twice, so the change after the
    // second call shows that the block held back the first.
    set_key_lamp(0, 0);
    legend_updates_blocked = true;
    update_playback_legend(0);
    EXPECT_EQ(key_lamp_state(0), 0);
    legend_updates_blocked = false;
    update_playback_legend(0);
    EXPECT_NE(key_lamp_state(0), 0) << "the flash key shows its loaded stack";
}

TEST_F(PlaybackLegendTest, TheCompactConsolesExecKeysShowTheirBanksItems) {
    playback_options.console_type = 2;
    CueStack* s = make_stack(3, {{1, step_wait_for_go}});
    page_table[2].stacks[34 + 4] = s;   // page 2, the fifth exec key's playback
    clear_halvard_banks();
    halvard_macro_bank_type = 2;   // playbacks
    // Indexed by the bank type just set. Pages count from 0 here, so 1 means page 2, where the
    // stack was placed.
    halvard_macro_bank_page[2] = 1;
    // 7 is none of the values expected below, so a key that reads 0 was really written and not
    // merely left alone.
    for (int i = 0; i < 12; ++i) set_key_lamp(256 + i, 7);
    mark_playbacks_dirty_now();
    refresh_dirty_legends();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(key_lamp_state(256 + i), i == 4 ? 2 : 0) << i;
    add_swap_mode = true;
    mark_playbacks_dirty_now();
    refresh_dirty_legends();
    EXPECT_EQ(key_lamp_state(256 + 4), 1) << "a swapping flash";
    add_swap_mode = false;
    playback_options.console_type = 0;
    // Set to 7 again so that an untouched lamp can be told from one rewritten with its old value.
    set_key_lamp(256 + 4, 7);
    mark_playbacks_dirty_now();
    refresh_dirty_legends();
    EXPECT_EQ(key_lamp_state(256 + 4), 7) << "other consoles have no exec keys";
    page_table[2].stacks[34 + 4] = nullptr;
    clear_halvard_banks();
}

}  // namespace
}  // namespace playback_test
