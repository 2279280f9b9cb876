// The CUE STACK windows through their messages: the cue list with its "End" row, window 26's
// title and column order, cue id edits, the options view and tap timing on the injected tick.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>
#include <cstdlib>
#include <string>

#include "core/programmer/playback_control.h"
#include "core/engine/engine_clock.h"
#include "core/input/cue_timecode.h"
#include "core/show/cue_table.h"
#include "core/files/fx_records.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/show_import.h"
#include "core/files/show_save.h"
#include "core/show/fx_table.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/programmer/masters.h"
#include "core/programmer/playback_clock.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/test_stacks.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/playback_buttons.h"
#include "core/programmer/playback_commands.h"
#include "core/engine/control_surface.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tap_tempo.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/cue_stack_options.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_tc_record.h"
#include "console/cues/cue_stack_steps.h"
#include "console/cues/cue_stack_timecode.h"
#include "core/input/subsystem_hooks.h"
#include "console/cues/cue_stack_timings.h"
#include "core/files/transcript.h"
#include "console/cues/cue_stack_window.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/encoder_order.h"
#include "console/windows/tests/pixel_checks.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_records.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_types.h"
#include "console/windows/window_widgets.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_keys.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "console/cues/cue_stack_buttons.h"
#include "core/engine/time_conversions.h"
#include "core/input/key_macros.h"
#include "core/input/setup_options.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/shell_state.h"
#include "core/show/object_store.h"
#include "core/show/show_hooks.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
#include "core/services/data_paths.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

constexpr int csw = cue_stack_window_id;
constexpr int info = cue_stack_info_window_id;
constexpr uint16_t stack_number = 5;

class CueStackWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        reset_cue_stack_windows();
        register_window_type(csw, &cue_stack_window_init);
        register_window_type(info, &cue_stack_window_init);
        last_tap_period_ms = 0;
        engine::engine_tick = 1000;
    }
    void TearDown() override {
        clear_cue_tables();   // the stacks with their steps
        clear_page_table();   // and the pages that held them
        WindowHarness::TearDown();
    }
    // A stack of n steps with ids 1, 2, 3... in the stack table.
    CueStack* make_stack(uint16_t n) {
        return put_ring_stack(stack_number, std::vector<uint16_t>(n, 0));
    }
    // A stack of n steps, step i playing cue i + 1 (each in the cue table), shown in window 14
    // with its rows drawn.
    CueStack* make_shown_stack_of_cues(uint16_t n) {
        CueStack* s = make_stack(n);
        for (uint16_t i = 0; i < n; ++i) {
            make_cue(uint16_t(i + 1), "");
            s->steps[i].cue_number = uint16_t(i + 1);
        }
        show(csw, s);
        title(csw);
        return s;
    }
    // A cue of that number and name in the cue table.
    static Cue* make_cue(uint16_t n, const char* name) {
        cue_table[n] = new_cue(n, 0, 0);
        std::snprintf(cue_table[n]->name, sizeof cue_table[n]->name, "%s", name);
        return cue_table[n];
    }
    void show(int id, CueStack* s) {
        open_window(id);
        ASSERT_EQ(cue_stack_window_show_stack(id, s->number), 1);
    }
    // Opens the tab whose page holds the first option of this name (as a click on the tab
    // does) and gives the option's row on it.
    uint32_t option_row(const char* name) {
        for (uint32_t id = 0; id < cue_stack_option_ids; ++id) {
            if (std::string(cue_stack_option(id).name) != name) continue;
            for (uint32_t page = 0; page < cue_stack_option_pages; ++page)
                if (id >= cue_stack_page_first(page) && id < cue_stack_page_end(page)) {
                    post_window_message(csw, message_command, command_column_header, int32_t(page));
                    deliver();
                    return id - cue_stack_page_first(page);
                }
        }
        ADD_FAILURE() << "no option " << name;
        return 0;
    }
    // SET typed text on a cell, with the Enter the keys give.
    void set_cell(int id, uint32_t row, uint32_t column, const char* text) {
        ConsoleWindow* w = console_window(id);
        title(id);
        w->cursor = row * w->columns + column;
        type_text(text);
        command_mode = mode_set;
        press_enter(id);
    }
};

TEST_F(CueStackWindow, ThreeStepsShowFourRowsEndingWithTheReleaseTime) {
    CueStack* s = make_stack(3);
    show(csw, s);
    EXPECT_EQ(title(csw), "CUE STACK (CS5)");
    EXPECT_EQ(console_window(csw)->rows, 4u);
    EXPECT_EQ(cell(csw, 0, 1), "1.00");
    EXPECT_EQ(cell(csw, 2, 1), "3.00");
    EXPECT_EQ(cell(csw, 3, 0), "End (0.00s)");
    for (uint32_t column = 1; column < cue_list_columns; ++column) EXPECT_EQ(cell(csw, 3, column), "") << column;
    s->option_word_6 = 100;   // release time in ticks
    EXPECT_EQ(cell(csw, 3, 0), "End (3.00s)");
}

TEST_F(CueStackWindow, TheCurrentStepOfAnActivePlaybackSaysWhatItWaitsFor) {
    CueStack* s = make_stack(2);
    show(csw, s);
    struct Case {
        uint32_t trigger;
        bool active;
        const char* status;
    };
    const Case cases[] = {
        {0, true, "*  Wait Go"},           {0x40000, true, "*  Wait Rem"}, {0x20000, true, "*  Wait Sch"},
        {step_timecode, true, "*  Wait TC"}, {0x40000, false, "*  "},
    };
    playback_state.stack[3] = s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        s->steps[0].step_flags = c.trigger;
        playback_state.active[3] = c.active ? 1 : 0;
        EXPECT_EQ(cell(csw, 0, 0), c.status);
    }
    s->steps[0].start_tick = 5;
    EXPECT_EQ(cell(csw, 0, 0), "*  Complete");
    playback_state.stack[3] = nullptr;
    playback_state.active[3] = 0;
}

// The Status column follows the window's playback: a fading step's progress (held or running,
// at the playback's rate), the wait left before the next step, a manual crossfade's level, a
// step waiting to move while dark, and the end of a stack that halts on its last step.
TEST_F(CueStackWindow, TheStatusColumnShowsFadeProgressWaitsAndManualCrossfades) {
    CueStack* s = make_shown_stack_of_cues(3);
    constexpr uint16_t p = 3;
    struct Case {
        const char* what;
        void (*arrange)(CueStack& s);
        uint32_t row;
        const char* status;
        int32_t colour;
    };
    // engine tick 1000; each cue's total fade 100 ticks (3 s); the playback running at normal speed
    // on its first step unless a case says otherwise.
    const Case cases[] = {
        {"running fade", [](CueStack& s) { s.steps[0].runtime_flags |= 1, s.steps[0].start_tick = 950; }, 0, "> R50%", 1},
        {"half speed", [](CueStack& s) {
             s.steps[0].runtime_flags |= 1, s.steps[0].start_tick = 975;
             playback_state.speed_rate[p] = 128;
         }, 0, "> R50%", 1},
        {"past the fade", [](CueStack& s) { s.steps[0].runtime_flags |= 1, s.steps[0].start_tick = 800; }, 0,
         "||  Complete   ", 1},
        {"held fade", [](CueStack& s) {
             s.steps[0].runtime_flags |= 1, s.steps[0].start_tick = 25;
             playback_state.step_running[p] = 0;
         }, 0, "||  H25%", 1},
        {"chase step", [](CueStack& s) {
             s.steps[0].step_flags |= 0x100, s.steps[0].runtime_flags |= 1, s.steps[0].start_tick = 990;
             s.chase_step_ms = 1000;   // 33 ticks
         }, 0, "> R30%", 1},
        {"faded, next waits", [](CueStack& s) { s.steps[0].start_tick = 950, s.steps[1].wait = 200; }, 1, "||  W1.50s", 3},
        {"current after its fade", [](CueStack& s) { s.steps[0].start_tick = 950; }, 0, "*  Complete", 5},
        {"next follows", [](CueStack& s) { s.steps[0].start_tick = 950, s.steps[1].step_flags |= 0x4000; }, 1, "||  ", 3},
        {"next on remote", [](CueStack& s) {
             s.steps[0].start_tick = 950, s.steps[1].step_flags |= 0x40000;
             playback_state.step_running[p] = 0;
         }, 1, "||  Wait Rem", 3},
        {"next on the playback's own timecode", [](CueStack& s) {
             s.steps[0].start_tick = 950, s.steps[1].step_flags |= step_timecode;
             playback_state.step_running[p] = 0;
             set_playback_internal_timecode(p, 500);
         }, 1, "0/00/05.00", 3},
        {"crossfade up", [](CueStack&) { playback_state.xfade_state[p] = 2, master_faders.crossfade_master_position = 128; },
         0, "*  M50%", 5},
        {"crossfade down", [](CueStack&) { playback_state.xfade_state[p] = 3, master_faders.crossfade_master_position = 128; },
         0, "*  M49%", 5},
        {"own fader crossfade", [](CueStack& s) {
             s.option_word_7 |= sb_fader_manual_xfade;
             playback_state.xfade_state[p] = 2, playback_state.fader_level[p] = 255;
         }, 0, "*  M100%", 5},
        {"split crossfade", [](CueStack&) {
             set_setup_value(opt_split_crossfade, 1);
             playback_state.xfade_state[p] = 2, master_faders.crossfade_in_level = 51;
         }, 0, "*  M20%", 5},
        {"crossfade at top", [](CueStack&) { playback_state.xfade_state[p] = 4; }, 0, "*  M100%", 5},
        {"move when dark", [](CueStack& s) {
             s.option_word_1 |= sa_move_when_dark;
             s.steps[0].start_tick = 950;
             playback_state.mwd_pending[p] = 1;
         }, 0, "*  MWD", 1},
        {"halt at the last step", [](CueStack& s) {
             s.option_word_1 |= sa_halt_at_last_step;
             playback_state.current_step[p] = s.current_step = 2;
         }, 2, "   (End)", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint16_t i = 0; i < 3; ++i) {
            s->steps[i].runtime_flags = 0, s->steps[i].start_tick = 0, s->steps[i].wait = 0;
            s->steps[i].step_flags &= ~(0x100u | 0x4000u | 0x40000u | step_timecode);
            cue_table[i + 1]->longest_total = 100;
        }
        s->option_word_1 &= ~(sa_move_when_dark | sa_halt_at_last_step);
        s->option_word_7 &= ~sb_fader_manual_xfade;
        set_setup_value(opt_split_crossfade, 0);
        master_faders = MasterFaders{};
        playback_state.stack[p] = s;
        playback_state.active[p] = 1;
        playback_state.step_running[p] = 1;
        playback_state.current_step[p] = s->current_step = 0;
        playback_state.speed_rate[p] = 256;
        playback_state.xfade_state[p] = 0;
        playback_state.mwd_pending[p] = 0;
        playback_state.fader_level[p] = 0;
        set_playback_internal_timecode(p, 0);
        c.arrange(*s);
        EXPECT_EQ(cell(csw, c.row, 0), c.status);
        EXPECT_EQ(cell_state(csw, c.row, 0), c.colour);
    }
    set_setup_value(opt_split_crossfade, 0);
    master_faders = MasterFaders{};
    playback_state.stack[p] = nullptr;
    playback_state.active[p] = playback_state.step_running[p] = playback_state.xfade_state[p] = 0;
    playback_state.mwd_pending[p] = 0;
    playback_state.speed_rate[p] = 256;
}

TEST_F(CueStackWindow, AStackWithoutStepsShowsNoRowsAndNoStackShowsTheBaseTitle) {
    open_window(csw);
    EXPECT_EQ(title(csw), "CUE STACK");
    EXPECT_EQ(console_window(csw)->rows, 0u);
    CueStack* s = make_stack(0);
    ASSERT_EQ(cue_stack_window_show_stack(csw, s->number), 1);
    std::snprintf(s->name, sizeof s->name, "%s", "Opening");
    EXPECT_EQ(title(csw), "CUE STACK (CS5: Opening)");
    EXPECT_EQ(console_window(csw)->rows, 0u);
}

TEST_F(CueStackWindow, WindowTwentySixIsTheInfoWindowWithItsColumnOrder) {
    CueStack* s = make_stack(1);
    show(info, s);
    show(csw, s);
    EXPECT_EQ(title(info), "CUE STACK INFO (CS5)");
    const char* const info_order[] = {"Status", "Cue id", "Cue text", "Comment", "Wait", "Halt", "Delay", "Fade"};
    const char* const default_order[] = {"Status", "Cue id", "Cue text", "Wait", "Halt", "Delay", "Fade", "Cue"};
    for (int k = 0; k < 8; ++k) {
        EXPECT_STREQ(console_window(info)->column_titles[k], info_order[k]) << k;
        EXPECT_STREQ(console_window(csw)->column_titles[k], default_order[k]) << k;
    }
    EXPECT_EQ(console_window(info)->column_widths[3], 300);
}

TEST_F(CueStackWindow, ACueIdBetweenItsNeighboursIsSetInPlaceAnotherAsksToMove) {
    CueStack* s = make_stack(3);
    for (uint16_t c : {6, 7, 8}) make_cue(c, "");
    for (uint16_t i = 0; i < 3; ++i) s->steps[i].cue_number = uint16_t(6 + i);
    show(csw, s);
    const uint32_t reported = show_link_calls.cue_stack_changed;
    set_cell(csw, 1, 1, "2.5");
    EXPECT_FLOAT_EQ(s->steps[1].cue_id, 2.5f);
    EXPECT_EQ(confirm_dialog_state.open, 0);
    EXPECT_EQ(show_link_calls.cue_stack_changed, reported + 1);

    set_cell(csw, 1, 1, "3.5");
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Move Cue within Cue Stack?");
    EXPECT_FLOAT_EQ(s->steps[1].cue_id, 2.5f);
    answer(csw, "Y");
    ASSERT_EQ(s->step_count, 3);
    EXPECT_FLOAT_EQ(s->steps[2].cue_id, 3.5f);
    EXPECT_EQ(s->steps[2].cue_number, 7);
    EXPECT_FLOAT_EQ(s->steps[1].cue_id, 3.0f);
    EXPECT_EQ(s->steps[1].cue_number, 8);
}

// SET on the Cue id of chosen rows renumbers the run from the typed id: by 1, or by 0.1 or 0.01
// where a larger step would reach the next step's id; a run whose ids do not fit asks first,
// then moves to where the typed id orders it and raises the later ids the new ones reach.
TEST_F(CueStackWindow, AChosenRunOfCueIdsIsRenumberedFromTheTypedId) {
    struct Case {
        std::vector<float> ids;
        uint32_t first_row, last_row;
        const char* typed;
        bool asks;
        std::vector<uint16_t> cues_after;   // the cue of each step, in order
        std::vector<float> ids_after;
    };
    const Case cases[] = {
        {{0.1f, 0.2f, 0.3f, 0.4f, 1.5f}, 0, 3, "1", false, {1, 2, 3, 4, 5}, {1, 1.1f, 1.2f, 1.3f, 1.5f}},
        {{1, 2, 3, 10}, 1, 2, "5", false, {1, 2, 3, 4}, {1, 5, 6, 10}},
        {{1, 2, 3, 4, 5}, 0, 1, "4", true, {3, 1, 2, 4, 5}, {3, 4, 4.01f, 4.02f, 5}},
        {{1, 2, 3, 4, 5}, 3, 4, "1.5", true, {1, 4, 5, 2, 3}, {1, 1.5f, 1.6f, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        clear_cue_tables();
        CueStack* s = make_shown_stack_of_cues(uint16_t(c.ids.size()));
        for (size_t i = 0; i < c.ids.size(); ++i) s->steps[i].cue_id = c.ids[i];
        ConsoleWindow* w = console_window(csw);
        for (const char* reply : {"N", "Y"}) {
            if (!c.asks && reply[0] == 'N') continue;
            w->range_anchor = c.first_row * w->columns + 1;
            w->range_end = c.last_row * w->columns + 1;
            w->state |= window_selection;
            set_cell(csw, c.last_row, 1, c.typed);
            EXPECT_EQ(confirm_dialog_state.open != 0, c.asks);
            if (c.asks) {
                EXPECT_STREQ(confirm_dialog_state.question, "Move Cues within Cue Stack?");
                answer(csw, reply);
            }
            if (reply[0] == 'N') {
                for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_FLOAT_EQ(s->steps[i].cue_id, c.ids[i]) << i;
                continue;
            }
        }
        ASSERT_EQ(s->step_count, c.cues_after.size());
        for (size_t i = 0; i < c.cues_after.size(); ++i) {
            EXPECT_EQ(s->steps[i].cue_number, c.cues_after[i]) << i;
            EXPECT_TRUE(cue_id_equal(s->steps[i].cue_id, c.ids_after[i])) << i << " " << s->steps[i].cue_id;
        }
    }
}

// SET on the cue list's cells: each column changes its step or the step's cue.
TEST_F(CueStackWindow, SetOnTheCueListCellsChangesTheStepAndItsCue) {
    CueStack* s = make_shown_stack_of_cues(3);
    Cue* cue = cue_table[1];
    struct Case {
        uint32_t row, column;
        const char* typed;
        const char* shown;   // the cell afterwards
    };
    const Case cases[] = {
        {0, 3, "2.5", "2.50s"},  {0, 3, "", "Follow"},   {0, 3, "1", "1.00s"},     {1, 4, "1", "Yes"},
        {1, 4, "2", "Tc"},       {2, 4, "2", "Tc"},      {2, 4, "4", "Sch"},       {2, 4, "0", "No"},
        {0, 2, "Intro", "Intro"}, {0, 7, "Warm", "Q1 Warm"}, {0, 9, "", "Chase"}, {0, 9, "1", "Cue"},
        {0, 11, "1", "Yes"},     {0, 11, "", "No"},      {0, 14, "hold it", "hold it"}, {0, 15, "/sounds/a.wav", "a.wav"},
        {3, 0, "3", "End (3.00s)"},
        // Track letters: typed, then counted on by empty SETs with H lowest.
        {0, 10, "hf", "H  F"},   {0, 10, "", "  LF"},    {0, 10, "", "HLF"},       {0, 10, "", "      "},
        {0, 17, "1", "Yes"},     {0, 17, "", "No"},      {0, 12, "1", "Yes"},      {0, 8, "1", "1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.row) + "," + std::to_string(c.column));
        set_cell(csw, c.row, c.column, c.typed);
        EXPECT_EQ(cell(csw, c.row, c.column), c.shown);
    }
    EXPECT_EQ(s->steps[0].wait, 33u);
    EXPECT_EQ(s->steps[1].trigger_time, 100u);   // a second in: no timecode step before it
    EXPECT_STREQ(cue->name, "Warm");
    EXPECT_STREQ(s->steps[0].text, "Intro");

    set_cell(csw, 1, 3, "+1.50");   // a timecode step's time moves on
    EXPECT_EQ(s->steps[1].trigger_time, 250u);
    set_cell(csw, 0, 5, "2");
    for (uint16_t t : {cue->int_in_delay, cue->int_out_delay, cue->pos_delay, cue->colour_delay, cue->beam_delay})
        EXPECT_EQ(t, 66);
    set_cell(csw, 0, 6, "1/3");
    EXPECT_EQ(cue->int_in_fade, 33);
    EXPECT_EQ(cue->int_out_fade, 99);
    EXPECT_EQ(cue->pos_fade, 0);
}

// SET without typed text asks by the cell's kind: choices with the current one marked, or a prompt.
TEST_F(CueStackWindow, AnEmptySetAsksByTheCellsKind) {
    CueStack* s = make_shown_stack_of_cues(2);
    s->steps[1].step_flags |= step_timecode;
    std::snprintf(s->steps[0].text, sizeof s->steps[0].text, "%s", "Intro");
    struct Case {
        uint32_t row, column;
        const char* prompt;
        int choices;   // 0: a keyboard
        int current;
    };
    for (const Case& c : {Case{0, 4, "Set halt type", 5, 0}, Case{0, 9, "Set timing type", 2, 1},
                          Case{0, 3, "Set wait time (enter to follow)", 0, 0},
                          Case{1, 3, "Set TC: hh/mm/ss.ff (+ or - to offset)", 0, 0}, Case{0, 2, "Set name", 0, 0},
                          Case{0, 12, "Set Cue Only", 2, 0}, Case{0, 17, "Set zero old htp", 2, 0}}) {
        SCOPED_TRACE(c.prompt);
        close_select_dialog();
        keyboard_dialog_state = KeyboardDialogState{};
        reset_command_state();   // a fresh SET: it asks first
        set_cell(csw, c.row, c.column, "");
        if (c.choices) {
            ASSERT_EQ(select_dialog_state.open, 1);
            EXPECT_STREQ(select_dialog_state.prompt, c.prompt);
            EXPECT_EQ(select_dialog_state.count, c.choices);
            EXPECT_EQ(select_dialog_state.cursor, c.current);
        } else {
            ASSERT_EQ(keyboard_dialog_state.open, 1);
            EXPECT_STREQ(keyboard_dialog_state.prompt, c.prompt);
        }
    }
    close_select_dialog();
}

// Priority and Move when dark only take effect when the stack is loaded again: on an active
// playback the operator is told to reactivate it; other options just change.
TEST_F(CueStackWindow, OptionsThatNeedTheStackReloadedSaySoOnAnActivePlayback) {
    const struct {
        const char* option;
        const char* typed;
        bool active;
        bool told;
    } cases[] = {
        {"Move when dark", "1", true, true},   {"Playback priority", "2", true, true},
        {"Move when dark", "0", false, false}, {"Halt at last step", "1", true, false},
    };
    CueStack* s = make_stack(2);
    playback_state.stack[3] = s;
    show(csw, s);
    post_window_message(csw, message_command, command_layout_value, cue_view_options);
    deliver();
    for (const auto& c : cases) {
        playback_state.active[3] = c.active ? 1 : 0;
        clear_command_line_message();
        s->stack_flags &= ~stack_reload_when_released;
        set_cell(csw, option_row(c.option), 1, c.typed);
        EXPECT_EQ(message() == "Reactivate playback for option to take effect", c.told) << c.option << " " << message();
        EXPECT_EQ((s->stack_flags & stack_reload_when_released) != 0, c.told) << c.option;
    }
    playback_state.active[3] = 0;
    playback_state.stack[3] = nullptr;
}

// What the first button of a loaded playback does follows "Flash always swaps" as soon as it is set.
TEST_F(CueStackWindow, FlashAlwaysSwapsSetsTheLoadedPlaybacksFirstButton) {
    CueStack* s = make_stack(2);
    playback_state.stack[3] = s;
    uint32_t& first_button = engine::control_surface().fader_buttons[3][0].function;
    first_button = button_code_flash_or_swap;
    show(csw, s);
    post_window_message(csw, message_command, command_layout_value, cue_view_options);
    deliver();
    set_cell(csw, option_row("Flash always swaps"), 1, "1");
    EXPECT_EQ(first_button, uint32_t(button_code_swap));
    set_cell(csw, option_row("Flash always swaps"), 1, "0");
    EXPECT_EQ(first_button, uint32_t(button_code_flash_or_swap));
    playback_state.stack[3] = nullptr;
}

// Help in the cue list names the window; in the options the option on the cursor's row.
TEST_F(CueStackWindow, HelpNamesTheOptionUnderTheCursor) {
    CueStack* s = make_stack(2);
    show(csw, s);
    char topic[200] = "";
    const auto help = [&] {
        console_window(csw)->callbacks.helpTopic(csw, topic);
        return std::string(topic);
    };
    title(csw);
    EXPECT_EQ(help(), "Cue stack");
    post_window_message(csw, message_command, command_layout_value, cue_view_options);
    deliver();
    const uint32_t row = option_row("Release time");
    title(csw);
    console_window(csw)->cursor = row * console_window(csw)->columns + 1;
    EXPECT_EQ(help(), "Release time");
    // The defaults need no shown stack.
    cue_stack_window_state(csw).shown = nullptr;
    post_window_message(csw, message_command, command_layout_value, cue_view_defaults);
    deliver();
    const uint32_t fx_row = option_row("In fade (obsolete use Step Times)");
    title(csw);
    console_window(csw)->cursor = fx_row * console_window(csw)->columns + 2;
    EXPECT_EQ(help(), "In fade (obsolete use Step Times)");
}

// An empty SET on an option asks for it by name, with its choices and the one it holds marked.
TEST_F(CueStackWindow, AnEmptySetOnAnOptionAsksWithItsChoices) {
    CueStack* s = make_stack(2);
    s->option_word_1 = sa_priority_bit;
    s->option_word_7 = sb_priority_mid_high;   // "Mid"
    s->option_word_9 = 0xf00;                  // release attributes "All"
    show(csw, s);
    const StackDefaults saved = stack_defaults;
    stack_defaults.multi.option_a = sa_fader_releases;
    struct Case {
        uint16_t view;
        const char* option;
        uint32_t column;
        const char* prompt;
        int choices;   // 0: a keyboard
        int current;
    };
    for (const Case& c : {Case{cue_view_options, "Playback priority", 1, "Set \"Playback priority\"", 5, 1},
                          Case{cue_view_options, "Masters affect level", 1, "Set \"Masters affect level\"", 2, 0},
                          Case{cue_view_options, "Release attributes", 1, "Set \"Release attributes\"", 9, 8},
                          Case{cue_view_options, "Speed", 1, "Set \"Speed\"", 0, 0},
                          Case{cue_view_defaults, "Fader releases stack", 2, "Set \"Fader releases stack\"", 2, 1},
                          Case{cue_view_defaults, "Fader releases stack", 1, "Set \"Fader releases stack\"", 2, 0}}) {
        SCOPED_TRACE(c.prompt);
        post_window_message(csw, message_command, command_layout_value, c.view);
        deliver();
        const uint32_t row = option_row(c.option);
        close_select_dialog();
        keyboard_dialog_state = KeyboardDialogState{};
        reset_command_state();
        set_cell(csw, row, c.column, "");
        if (c.choices) {
            ASSERT_EQ(select_dialog_state.open, 1);
            EXPECT_STREQ(select_dialog_state.prompt, c.prompt);
            EXPECT_EQ(select_dialog_state.count, c.choices);
            EXPECT_EQ(select_dialog_state.cursor, c.current);
        } else {
            ASSERT_EQ(keyboard_dialog_state.open, 1);
            EXPECT_STREQ(keyboard_dialog_state.prompt, c.prompt);
        }
    }
    close_select_dialog();
    stack_defaults = saved;
    // The chosen entry is what the option then holds.
    post_window_message(csw, message_command, command_layout_value, cue_view_options);
    deliver();
    const uint32_t row = option_row("Release attributes");
    reset_command_state();
    set_cell(csw, row, 1, "");
    ASSERT_EQ(select_dialog_state.open, 1);
    answer(csw, "1280");
    EXPECT_EQ(s->option_word_9 & 0xf00, 1280u);
    EXPECT_EQ(cell(csw, row, 1), "Int+Col");
}

TEST_F(CueStackWindow, AFadeBelowTheCuesOwnChannelTimesAsksBeforeDeletingThem) {
    CueStack* s = make_stack(1);
    Cue* cue = new_cue(1, 1, 1);
    cue->entries[0] = {1, 255, 0, 0};
    cue->channel_times[0] = {0, 200, 1};
    cue->int_in_fade = 100;
    recalc_cue_max_times(cue);
    cue_table[1] = cue;
    s->steps[0].cue_number = 1;
    show(csw, s);
    set_cell(csw, 0, 6, "1");
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Cue has complex times.  Delete complex times?");
    answer(csw, "Y");
    EXPECT_EQ(cue->channel_times[0].flags & 1, 0u);
    EXPECT_EQ(cue->longest_fade, 33);
}

TEST_F(CueStackWindow, AMoveNotConfirmedLeavesTheStep) {
    CueStack* s = make_stack(3);
    show(csw, s);
    set_cell(csw, 0, 1, "9");
    ASSERT_EQ(confirm_dialog_state.open, 1);
    answer(csw, "N");
    EXPECT_FLOAT_EQ(s->steps[0].cue_id, 1.0f);
    EXPECT_FLOAT_EQ(s->steps[2].cue_id, 3.0f);
}

TEST_F(CueStackWindow, IncludeBringsTheRowsCueIntoTheProgrammer) {
    allocate_programmer();
    CueStack* s = make_shown_stack_of_cues(3);
    const uint32_t columns = console_window(csw)->columns;
    update_pending = UpdatePending{};
    apply_mode(csw, mode_include, 3 * columns);   // the release row below the steps: no cue
    EXPECT_EQ(update_pending.cue_stack, 0);
    apply_mode(csw, mode_include, 1 * columns);
    EXPECT_EQ(message(), "Included Cue from Cue Stack into programmer");
    EXPECT_EQ(update_pending.cue_stack, s->number);
    EXPECT_EQ(update_pending.step, 1);
    EXPECT_EQ(update_pending.stack_playback, 65535);
    update_pending = UpdatePending{};
    free_programmer();
}

TEST_F(CueStackWindow, PriorityAndCrossfadeOptionsKeepTheirBits) {
    CueStack* s = make_stack(2);
    s->option_word_1 = sa_priority_bit | sa_fader_activates;
    s->option_word_7 = sb_priority_mid_high;
    show(csw, s);
    post_window_message(csw, message_command, command_layout_value, cue_view_options);
    deliver();
    const uint32_t priority = option_row("Playback priority");
    EXPECT_EQ(cell(csw, priority, 0), "Playback priority");
    EXPECT_EQ(cell(csw, priority, 1), "Mid");
    set_cell(csw, priority, 1, "3");
    EXPECT_EQ(s->option_word_1, uint32_t(sa_fader_activates));
    EXPECT_EQ(s->option_word_7, uint32_t(sb_priority_programmer));
    EXPECT_EQ(cell(csw, priority, 1), "Programmer");
    set_cell(csw, priority, 1, "4");
    set_cell(csw, priority, 1, "");   // empty SET steps on: Above Programmer wraps to Normal
    EXPECT_EQ(cell(csw, priority, 1), "Normal");
    EXPECT_EQ(s->option_word_1, uint32_t(sa_fader_activates));
    EXPECT_EQ(s->option_word_7, 0u);

    const uint32_t xfade = option_row("Xfade");
    EXPECT_EQ(cell(csw, xfade, 0), "Xfade");
    set_cell(csw, xfade, 1, "150");
    EXPECT_EQ(s->chase_crossfade, 256);
    EXPECT_EQ(cell(csw, xfade, 1), "100%");
    set_cell(csw, xfade, 1, "50");
    EXPECT_EQ(cell(csw, xfade, 1), "50%");
}

// The defaults view edits what new stacks take: its own option words for single-cue and
// multi-cue stacks, one chase timing for both, and nothing for per-stack settings.
TEST_F(CueStackWindow, TheDefaultsViewSetsTheSingleAndMultiCueDefaults) {
    const struct {
        const char* option;
        uint32_t column;
        const char* typed;
        const char* single;
        const char* multi;
    } cases[] = {
        {"Fader activates stack", 1, "1", "Yes", "No"},
        {"Fader releases stack", 2, "1", "No", "Yes"},
        {"Playback priority", 2, "3", "Normal", "Programmer"},
        {"Xfade", 1, "50", "50%", "50%"},
        {"Speed", 2, "2", "2.00s", "2.00s"},
        {"Rate Divisor", 1, "3", "", ""},
        {"FX in delay", 1, "1", "1.00s", "1.00s"},
        {"FX out delay", 2, "0.5", "0.50s", "0.50s"},
        {"Release attributes", 1, "768", "Int+Pos", "0"},
        {"Release attributes", 2, "3840", "0", "All"},
        {"Repeat type", 1, "5", "Normal", "Normal"},
        {"Repeat type", 2, "", "Bounce", "Bounce"},
    };
    const StackDefaults saved = stack_defaults;
    const GlobalStackDefaults saved_global = global_stack_defaults;
    open_window(csw);
    post_window_message(csw, message_command, command_layout_value, cue_view_defaults);
    deliver();
    for (const auto& c : cases) {
        stack_defaults = StackDefaults{};
        global_stack_defaults = GlobalStackDefaults{};
        const uint32_t row = option_row(c.option);
        EXPECT_EQ(cell(csw, row, 0), c.option);
        set_cell(csw, row, c.column, c.typed);
        EXPECT_EQ(cell(csw, row, 1), c.single) << c.option;
        EXPECT_EQ(cell(csw, row, 2), c.multi) << c.option;
    }
    // The refused Rate Divisor left the defaults alone; the cells show what the defaults hold.
    EXPECT_EQ(stack_defaults.single.option_a, 0u);
    EXPECT_EQ(global_stack_defaults.chase_step_ms, 1000u);
    stack_defaults = StackDefaults{};
    set_cell(csw, option_row("Fader activates stack"), 1, "1");
    EXPECT_EQ(stack_defaults.single.option_a, uint32_t(sa_fader_activates));
    EXPECT_EQ(stack_defaults.multi.option_a, 0u);
    set_cell(csw, option_row("Playback priority"), 2, "3");
    EXPECT_EQ(stack_defaults.multi.option_b, uint32_t(sb_priority_programmer));
    EXPECT_EQ(stack_defaults.single.option_b, 0u);
    set_cell(csw, option_row("Xfade"), 2, "50");
    EXPECT_EQ(global_stack_defaults.default_words[0], 128);
    // The chase times follow the new Xfade: each fade is the crossfade, each delay the rest of the step.
    const uint16_t step = uint16_t(engine_ms_to_ticks(global_stack_defaults.chase_step_ms)), xfade = uint16_t(step * 128 >> 8);
    for (int k = 0; k < 10; k += 2) {
        EXPECT_EQ(global_stack_defaults.times[k + 1], xfade) << "fade " << k;
        EXPECT_EQ(global_stack_defaults.times[k], step - xfade) << "delay " << k;
    }
    // A refused number is still taken: a repeat type above "Rnd" leaves the type as it was.
    {
        ConsoleWindow* w = console_window(csw);
        const uint32_t row = option_row("Repeat type");
        const std::string before = cell(csw, row, 1);
        title(csw);
        type_text("7");
        EXPECT_EQ(w->callbacks.setItem(csw, row * w->columns + 1), item_op_done);
        EXPECT_EQ(cell(csw, row, 1), before);
    }
    // The FX delays are default step times like the rest: new cues take them.
    const ProgrammerOptions saved_times = programmer_options;
    set_cell(csw, option_row("FX in delay"), 1, "2");
    set_cell(csw, option_row("FX out delay"), 1, "3");
    Cue fresh{};
    copy_default_times_to_cue(&fresh);
    EXPECT_EQ(fresh.fx_in_delay, 66);
    EXPECT_EQ(fresh.fx_out_delay, 99);
    programmer_options = saved_times;
    stack_defaults = saved;
    global_stack_defaults = saved_global;
}

// A click on an option tab posts its page: the rows become that page's options, the options
// view of a stack stops at its own options, and the defaults view offers all twelve tabs.
TEST_F(CueStackWindow, EachOptionTabShowsItsOwnPage) {
    CueStack* s = make_stack(2);
    show(csw, s);
    const struct {
        uint16_t view;
        int page;
        uint32_t rows;
        uint32_t row;
        const char* name;
    } cases[] = {
        {cue_view_options, 0, 11, 0, "Fader activates stack"},
        {cue_view_options, 1, 16, 0, "Flash activates stack"},
        {cue_view_options, 1, 16, 2, ""},
        {cue_view_options, 2, 8, 3, "Group ID (0 is not used)"},
        {cue_view_options, 4, 12, 3, "Playback priority"},
        {cue_view_options, 5, 7, 1, "Speed"},
        {cue_view_options, 7, 9, 8, "Rate Divisor"},
        {cue_view_defaults, 8, 6, 0, "Step controlled as a chase"},
        {cue_view_defaults, 9, 15, 7, ""},
        {cue_view_defaults, 10, 3, 0, "Speed"},
        {cue_view_defaults, 11, 131, 0, "Fader action"},
        {cue_view_defaults, 11, 131, 130, "Out fade (obsolete use Step Times)"},
    };
    for (const auto& c : cases) {
        post_window_message(csw, message_command, command_layout_value, c.view);
        post_window_message(csw, message_command, command_column_header, c.page);
        deliver();
        title(csw);
        const ConsoleWindow* w = console_window(csw);
        EXPECT_EQ(w->rows, c.rows) << c.page;
        EXPECT_EQ(cell(csw, c.row, 0), c.name) << c.page;
        for (int k = 0; k < w->tab_count; ++k) EXPECT_EQ(w->tab_active[k] != 0, k == c.page) << c.page;
    }
    // The options view has eight tabs: page 9 of the defaults comes back as the first page.
    post_window_message(csw, message_command, command_layout_value, cue_view_defaults);
    post_window_message(csw, message_command, command_column_header, 9);
    post_window_message(csw, message_command, command_layout_value, cue_view_options);
    deliver();
    EXPECT_EQ(console_window(csw)->tab_count, 8);
    EXPECT_EQ(cell(csw, 0, 0), "Fader activates stack");
}

// SET on the rows of different pages reaches the stack's own words, each shown back as the
// option's choice text.
TEST_F(CueStackWindow, OptionsOnEveryPageSetTheirOwnStackWords) {
    CueStack* s = make_stack(2);
    s->chase_words[2] = 1;
    show(csw, s);
    post_window_message(csw, message_command, command_layout_value, cue_view_options);
    deliver();
    const struct {
        const char* option;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"Masters affect level", "1", "No"},
        {"Masters affect level", "", "Yes"},
        {"Release time", "2", "2.00s"},
        {"Release attributes", "1280", "Int+Col"},
        {"Direction", "1", "Backward"},
        {"Direction", "", "Forward"},
        {"Repeat type", "", "Bounce"},
        {"Repeat type", "7", "Bounce"},
        {"Audio channel", "", "63Hz left"},
        {"Audio channel", "14", "16KHz right"},
        {"Audio channel", "", "Energy"},
        {"Audio bumps GO", "1", "Yes"},
        {"Beam delay", "1.5", "1.50s"},
        {"Group attributes", "3", ""},
    };
    for (const auto& c : cases) {
        const uint32_t row = option_row(c.option);
        set_cell(csw, row, 1, c.typed);
        EXPECT_EQ(cell(csw, row, 1), c.shown) << c.option << " " << c.typed;
    }
    EXPECT_EQ(s->option_word_1, 0x80000000u);   // "Masters affect level" toggled back, "Audio bumps GO" on
    EXPECT_EQ(s->option_word_6, 66);
    EXPECT_EQ(s->option_word_9 & 0xf00, 1280u);
    EXPECT_EQ(s->beam_delay, 49);
    // Group attributes show only for a stack in a group.
    s->option_word_10 = 4;
    EXPECT_EQ(cell(csw, option_row("Group attributes"), 1), "Tilt");
}

// Taps 500 ms apart (16.67 ticks) on the injected tick; "Div by 3" makes the chase three times slower.
TEST_F(CueStackWindow, TapsWithDivByThreeGiveAThreeTimesLongerChase) {
    CueStack* s = make_stack(2);
    s->option_word_11 = 3;
    show(csw, s);
    const uint32_t taps[] = {1000, 1017, 1033, 1050};
    for (uint32_t at : taps) {
        engine::engine_tick = at;
        press_button(csw, 406);
    }
    EXPECT_EQ(s->chase_step_ms, 1500u);
    s->option_word_11 = 0;
    engine::engine_tick = 1067;
    press_button(csw, 406);
    EXPECT_EQ(s->chase_step_ms, 500u);
}

}  // namespace

namespace {

using CueStackButtons = CueStackWindow;

TEST_F(CueStackButtons, ATypedStackNumberOutsideTheTableIsRefused) {
    CueStack* s = make_stack(1);
    show(csw, s);
    type_text("2001");
    press_button(csw, 203);
    EXPECT_EQ(message(), "Invalid cue stack");
    type_text("5");
    press_button(csw, 203);
    EXPECT_EQ(message(), "Locked window to chosen cue stack");
    press_button(csw, 203);
    EXPECT_EQ(message(), "Window unlocked");
}

TEST_F(CueStackButtons, ChaseTimingAsksFirstAndWithNeverConfirmChangesAtOnce) {
    CueStack* s = make_stack(3);
    for (uint16_t i = 0; i < 3; ++i) s->steps[i].step_flags = step_wait_for_go;   // halted
    show(csw, s);
    press_button(csw, 208);
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Set all Cue Stack steps to chase timing?");
    answer(csw, "N");
    EXPECT_EQ(message(), "Not confirmed");
    EXPECT_EQ(s->steps[0].step_flags, uint32_t(step_wait_for_go));

    set_setup_value(45, 1);   // "Confirmation requests": "Never confirm"
    press_button(csw, 208);
    EXPECT_EQ(message(), "Cue Stack set to Chase timing");
    for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(s->steps[i].step_flags, uint32_t(step_follows_chase)) << i;
}

TEST_F(CueStackButtons, EncoderZeroInTheOptionsViewGoesToTheListInTheNextColumnMode) {
    CueStack* s = make_stack(1);
    show(csw, s);
    press_button(csw, 201);
    ASSERT_EQ(console_window(csw)->view & 0xff, cue_view_options);
    press_button(csw, 400);
    EXPECT_EQ(console_window(csw)->view & 0xff, cue_view_list);
    EXPECT_EQ(cue_stack_window_state(csw).column_mode, 1);
    title(csw);
    EXPECT_STREQ(console_window(csw)->column_titles[3], "Comment");
}

// Taking the soft buttons puts the wing encoders back in their own order, whatever layout the
// window before left.
TEST_F(CueStackButtons, TakingTheButtonsPutsTheEncoderOrderBack) {
    CueStack* s = make_stack(1);
    for (const int id : {csw, info}) {
        set_encoder_order({4, 5, 6, 7, 0, 1, 2, 3});
        show(id, s);
        post_window_message(id, message_focus);
        deliver();
        for (int k = 0; k < encoder_order_count; ++k) EXPECT_EQ(encoder_order_table[k], k) << id << " " << k;
    }
}

TEST_F(CueStackButtons, TheFindStepLookupGivesTheIndexOrTheInsertPlace) {
    CueStack* s = make_stack(3);
    show(csw, s);
    uint32_t index = 99;
    EXPECT_EQ(cue_stack_window_find_step(2.0f, &index, 1), 1);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(cue_stack_window_find_step(2.5f, &index, 1), 0);
    EXPECT_EQ(cue_stack_window_find_step(2.5f, &index, 0), 1);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(cue_stack_window_find_step(0.0f, &index, 0), 1);
    EXPECT_EQ(index, 3u);
}

}  // namespace

namespace {

TEST_F(CueStackButtons, TheListViewLabelsItsButtonsAndTheChaseEncoders) {
    CueStack* s = make_stack(2);
    s->steps[0].step_flags = step_follows_chase;
    s->chase_crossfade = 128;
    show(csw, s);
    press_button(csw, 200);
    EXPECT_EQ(button_label(200), "VIEW CUE STACK");
    EXPECT_EQ(button_label(203), "UNLOCK WINDOW");
    EXPECT_EQ(button_label(208), "CHASE TIMING");
    EXPECT_EQ(button_label(208, true), "AUTO ACTIVE");
    EXPECT_EQ(encoder_legend(400), "View|Mode|Default");
    EXPECT_EQ(encoder_legend(406), "Chase|Xfade|50%");
    EXPECT_EQ(encoder_legend(407), "Chase|Speed|1.00s    60 BPM");   // the speed display shows both
}

// The crossfade stays within 0-256; the speed moves against the turn, slowly near its value.
TEST_F(CueStackButtons, ChaseEncodersKeepTheirLimits) {
    CueStack* s = make_stack(2);
    s->steps[0].step_flags = step_follows_chase;
    s->chase_crossfade = 128;
    show(csw, s);
    turn_encoder(csw, 406, 300);
    EXPECT_EQ(s->chase_crossfade, 256);
    struct Case {
        uint32_t speed;
        int steps;
        uint32_t after;
    };
    for (const Case& c : {Case{250, 5, 249}, Case{1000, 2, 980}, Case{1000, 1, 999}, Case{1, 3, 1}}) {
        s->chase_step_ms = c.speed;
        turn_encoder(csw, 407, c.steps);
        EXPECT_EQ(s->chase_step_ms, c.after) << c.speed << " by " << c.steps;
    }
}

}  // namespace

namespace {

// The grabbed window: "CUE STACK (CS5)" in the caption and the first step's id in row 0.
TEST_F(CueStackWindow, AnOffscreenGrabShowsTheTitleAndTheFirstRow) {
    set_colour_scheme(5);   // the light colours with plain faces
    CueStack* s = make_stack(3);
    std::snprintf(s->steps[0].text, sizeof s->steps[0].text, "%s", "Opening");
    show(csw, s);
    const QImage image = grab(csw);
    ASSERT_FALSE(image.isNull());
    // The short title's glyphs stand at the caption's left; the caption is bare further right.
    EXPECT_GT(count_whitish(image, QRect(4, 3, 80, 16)), 20);
    EXPECT_EQ(count_whitish(image, QRect(200, 3, 150, 16)), 0);
    const QRgb text = scheme_colour(SchemeRole::cell_text).rgb() & 0xFFFFFFu;
    const QRect id = cell_rect(csw, 0, 1), name = cell_rect(csw, 0, 2), cue = cell_rect(csw, 0, 7);
    EXPECT_EQ(id.top(), 22 + 20);
    EXPECT_EQ(id.left(), 2 + 90);
    EXPECT_GT(count_near(image, id.adjusted(3, 3, -3, -3), text), 5);
    EXPECT_GT(count_near(image, name.adjusted(3, 3, -3, -3), text), 10);
    EXPECT_EQ(count_near(image, cue.adjusted(3, 3, -3, -3), text), 0);   // the step has no cue
}

// The current step's status on the focused cursor: the cell turns blue, its words stay black.
TEST_F(CueStackWindow, TheStatusUnderTheCursorReadsBlackOnBlue) {
    CueStack* s = make_stack(2);
    show(csw, s);
    // Playing on an active playback: the current step's status has its words ("Wait Go").
    playback_state.stack[0] = s;
    playback_state.active[0] = 1;
    for (int scheme : {5, 4}) {
        set_colour_scheme(scheme);
        title(csw);
        console_window(csw)->cursor = 0;
        ASSERT_EQ(cell(csw, 0, 0).substr(0, 3), "*  ");
        const QImage image = grab(csw);
        const QRect status = cell_rect(csw, 0, 0).adjusted(2, 2, -2, -2);
        ASSERT_EQ(rgb(image, status.left(), status.top()), 0x0000FFu) << scheme;
        EXPECT_GT(count_near(image, status, 0x000000), 10) << scheme;
        EXPECT_EQ(count_whitish(image, status), 0) << scheme;
    }
    playback_state.stack[0] = nullptr;
    playback_state.active[0] = 0;
}

}  // namespace

namespace {

TEST_F(CueStackButtons, RemoveCueAsksWithTheStepsIdAndRemovesItOnYes) {
    CueStack* s = make_stack(3);
    make_cue(8, "Blackout");
    s->steps[1].cue_number = 8;
    show(csw, s);
    title(csw);
    console_window(csw)->cursor = 1 * cue_list_columns + 1;
    press_button(csw, 211);
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Remove Cue id 2.00 Blackout.  Are you sure?");
    answer(csw, "Y");
    ASSERT_EQ(s->step_count, 2);
    EXPECT_FLOAT_EQ(s->steps[0].cue_id, 1.0f);
    EXPECT_FLOAT_EQ(s->steps[1].cue_id, 3.0f);
    EXPECT_EQ(cell(csw, 2, 0), "End (0.00s)");
}

TEST_F(CueStackButtons, RemoveNotConfirmedKeepsEveryStep) {
    CueStack* s = make_stack(3);
    show(csw, s);
    title(csw);
    console_window(csw)->cursor = 0;
    press_button(csw, 211);
    EXPECT_STREQ(confirm_dialog_state.question, "Remove Cue.  Are you sure?");
    answer(csw, "N");
    EXPECT_EQ(s->step_count, 3);
}

}  // namespace

namespace {

// The columns of the Default mode for a plain step, a chase step and a step sharing its cue.
TEST_F(CueStackWindow, TheCueListColumnsShowTheirStepFields) {
    CueStack* s = make_stack(3);
    Cue* warm = make_cue(4, "Warm");
    warm->longest_fade = warm->int_in_fade = warm->int_out_fade = 100;
    s->steps[0].cue_number = 4;
    s->steps[0].wait = 50;
    s->steps[0].step_flags = step_wait_for_go;
    s->steps[1].step_flags = step_follows_chase | 0x200;   // zero old FX is no halt
    s->steps[2].cue_number = 4;
    s->steps[2].next_step = 0;
    show(csw, s);
    struct Case {
        uint32_t row, column;
        const char* text;
    };
    const Case cases[] = {
        {0, 3, "1.50s"}, {0, 4, "Yes"},  {0, 6, " 3.00s"}, {0, 7, "Q4(L) Warm"}, {0, 8, "Next"}, {0, 9, "Cue"},
        {1, 3, "Chase"}, {1, 4, "No"},   {1, 9, "Chase"},  {1, 7, ""},           {2, 8, "1.00"}, {0, 11, "No"},
    };
    for (const Case& c : cases) EXPECT_EQ(cell(csw, c.row, c.column), c.text) << c.row << "," << c.column;
}

// "Hide Cue Store ids (Qids)": no cue numbers; a shared cue names the other step's id.
TEST_F(CueStackWindow, TheCueColumnHidesCueNumbersWhenQidsAreHidden) {
    CueStack* s = make_stack(3);
    make_cue(4, "Warm");
    make_cue(5, "Cold");
    s->steps[0].cue_number = 4;
    s->steps[1].cue_number = 5;
    s->steps[2].cue_number = 4;
    show(csw, s);
    set_setup_value(opt_hide_cue_store_ids, 1);
    EXPECT_EQ(cell(csw, 0, 7), "Lnk 3.00");
    EXPECT_EQ(cell(csw, 2, 7), "Lnk 1.00");
    EXPECT_EQ(cell(csw, 1, 7), "");
    set_setup_value(opt_hide_cue_store_ids, 0);
    EXPECT_EQ(cell(csw, 1, 7), "Q5 Cold");
}

}  // namespace

namespace {

// SHIFT with 208-211 runs the same functions in the options views as in the cue list, so the
// shifted legends must say so; 204-207 do other things there (a blank legend reads " ").
TEST_F(CueStackButtons, TheOptionViewsShowTheCueListsShiftedLegendsOnTwoHundredEightToEleven) {
    CueStack* s = make_stack(2);
    show(csw, s);
    struct Case {
        int button;
        const char* shifted;
    };
    const Case cases[] = {{204, "VIEW DEFAULTS"}, {205, " "},       {207, " "},         {208, "AUTO ACTIVE"},
                          {209, "GO/REL ACTIVE"}, {210, "MAKE FX"}, {211, "IMPORT CUE"}};
    for (const int view_button : {201, 204}) {   // options, then defaults
        press_button(csw, view_button);
        for (const Case& c : cases)
            EXPECT_EQ(button_label(c.button, true), c.shifted) << view_button << " " << c.button;
    }
}

// The options view shows the first eight option tabs, the defaults view all twelve; page 9 is
// kept only by the defaults view.
TEST_F(CueStackButtons, OptionViewsCarryTheirTabsAndKeepTheirPage) {
    CueStack* s = make_stack(1);
    show(csw, s);
    cue_stack_window_state(csw).options_page = 9;
    press_button(csw, 201);
    title(csw);
    ConsoleWindow* w = console_window(csw);
    EXPECT_EQ(w->tab_count, 8);
    EXPECT_STREQ(w->tab_texts[0], "Fader");
    EXPECT_STREQ(w->tab_texts[7], "Audio");
    EXPECT_EQ(cue_stack_window_state(csw).options_page, 0);
    EXPECT_EQ(w->tab_active[0], 1);
    cue_stack_window_state(csw).options_page = 9;
    press_button(csw, 204);   // the defaults view
    title(csw);
    EXPECT_EQ(title(csw), "CUE STACK (Defaults)");
    EXPECT_EQ(w->tab_count, 12);
    EXPECT_STREQ(w->tab_texts[11], "All");
    EXPECT_EQ(cue_stack_window_state(csw).options_page, 9);
    EXPECT_EQ(w->tab_active[9], 1);
}

}  // namespace

namespace {

TEST_F(CueStackButtons, MoveTakesTheStepToTheDestinationRowWithAnIdThatFits) {
    CueStack* s = make_shown_stack_of_cues(4);
    ConsoleWindow* w = console_window(csw);
    command_mode = mode_move;
    w->cursor = 0;                       // the first step
    press_enter(csw);
    w->cursor = 3 * cue_list_columns;    // before the last step
    press_enter(csw);
    command_mode = 0;
    ASSERT_EQ(s->step_count, 4);
    const uint16_t order[] = {2, 3, 1, 4};
    for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(s->steps[i].cue_number, order[i]) << i;
    for (uint16_t i = 1; i < 4; ++i) EXPECT_GT(s->steps[i].cue_id, s->steps[i - 1].cue_id) << i;
}

}  // namespace

namespace {

// Flags: "1" sets, other text clears, no text toggles; Speed is typed in seconds, at least 1 ms.
TEST_F(CueStackWindow, FlagOptionsAndTheSpeedTakeTheirTypedForms) {
    CueStack* s = make_stack(1);
    show(csw, s);
    post_window_message(csw, message_command, command_layout_value, cue_view_options);
    deliver();
    const uint32_t fader = option_row("Fader activates stack");
    EXPECT_EQ(cell(csw, fader, 1), "No");
    set_cell(csw, fader, 1, "1");
    EXPECT_EQ(s->option_word_1 & sa_fader_activates, uint32_t(sa_fader_activates));
    EXPECT_EQ(cell(csw, fader, 1), "Yes");
    set_cell(csw, fader, 1, "0");
    EXPECT_EQ(s->option_word_1 & sa_fader_activates, 0u);
    const uint32_t flash = option_row("Flash acts like fader");
    set_cell(csw, flash, 1, "");
    EXPECT_EQ(s->option_word_7 & sb_flash_like_fader, uint32_t(sb_flash_like_fader));
    const uint32_t speed = option_row("Speed");
    set_cell(csw, speed, 1, "2.5");
    EXPECT_EQ(s->chase_step_ms, 2500u);
    EXPECT_EQ(cell(csw, speed, 1), "2.50s");
    set_cell(csw, speed, 1, "0");
    EXPECT_EQ(s->chase_step_ms, 1u);
}

}  // namespace

namespace {

// The timecode side: a stack with one timecode step and one cue step, and key macros as tracks.
class CueStackTimecode : public CueStackWindow {
protected:
    void TearDown() override {
        for (KeyMacro*& m : key_macro_table) {
            free_key_macro(m);
            m = nullptr;
        }
        clear_key_macro_recorder();
        reset_show_hooks();
        set_key_down(key_shift, 0);
        CueStackWindow::TearDown();
    }
    CueStack* timecode_stack() {
        CueStack* s = make_stack(2);
        s->steps[0].step_flags = step_timecode;
        s->steps[0].trigger_time = 1050;   // 0/00/10.50
        s->steps[1].trigger_time = 1050;   // not a timecode step: never converted
        s->stack_flags |= 0x80;
        return s;
    }
    static KeyMacro* make_macro(uint16_t n, uint32_t timing, uint32_t time) {
        KeyMacro* m = new_key_macro(1);
        m->number = n;
        m->timing = timing;
        m->steps[0].time = time;
        key_macro_table[n] = m;
        return m;
    }
};

TEST_F(CueStackTimecode, SwitchingToExternalConvertsTimecodeStepsAndTracksToFramesAndBack) {
    CueStack* s = timecode_stack();
    KeyMacro* track = make_macro(40, macro_timing_clock, 1050);
    KeyMacro* ticks = make_macro(41, macro_timing_ticks, 1050);
    s->option_list[0] = 40;
    s->option_list[1] = 41;
    show(csw, s);
    press_button(csw, 200);   // the cue list, labelled
    EXPECT_EQ(encoder_legend(402), "TC|Internal|");
    press_button(csw, 402);
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Change timecode to external?");
    answer(csw, "N");
    EXPECT_EQ(message(), "Not confirmed");
    EXPECT_EQ(s->steps[0].trigger_time, 1050u);

    struct Expect {
        bool external;
        uint32_t step_time, track_time, track_timing;
        const char* legend;
    };
    // 50 hundredths are 12 frames at 25 per second; 12 frames are 48 hundredths.
    for (const Expect& e : {Expect{true, 1012, 1012, macro_timing_timecode, "TC|External|"},
                            Expect{false, 1048, 1048, macro_timing_clock, "TC|Internal|"}}) {
        SCOPED_TRACE(e.external);
        press_button(csw, 402);
        answer(csw, "Y");
        EXPECT_EQ(message(), "Changed timecode");
        EXPECT_EQ(stack_on_external_timecode(s), e.external);
        EXPECT_EQ(s->steps[0].trigger_time, e.step_time);
        EXPECT_EQ(s->steps[1].trigger_time, 1050u);
        EXPECT_EQ(track->steps[0].time, e.track_time);
        EXPECT_EQ(track->timing, e.track_timing);
        EXPECT_EQ(ticks->steps[0].time, 1050u);   // a tick-timed track keeps its times
        EXPECT_EQ(encoder_legend(402), e.legend);
    }
    // Asked for the clock it already follows, the stack keeps its step times.
    ASSERT_EQ(convert_stack_timecode(s, false), 1);
    EXPECT_EQ(s->steps[0].trigger_time, 1048u);
    EXPECT_EQ(convert_stack_timecode(nullptr, true), 0);
}

// On external timecode "/" in the Wait column brings the chosen run's first timecode step to the
// timecode now and moves the others by as much; a step made a timecode step takes the time now.
TEST_F(CueStackTimecode, SlashTakesTheTimecodeNowOnExternalTimecode) {
    set_subsystem_hook(SubsystemHook::published_timecode, [](const HookArgs&) { return 1000; });
    CueStack* s = make_stack(4);
    for (uint32_t i = 0; i < 3; ++i) {
        s->steps[i].step_flags = step_timecode;
        s->steps[i].trigger_time = 100 + 200 * i;
    }
    s->option_word_1 |= stack_external_timecode;
    s->stack_flags |= 0x80;
    show(csw, s);
    title(csw);
    ConsoleWindow* w = console_window(csw);
    w->range_anchor = 0 * w->columns + 3;
    w->range_end = 1 * w->columns + 3;
    w->state |= window_selection;
    set_cell(csw, 1, 3, "/");
    EXPECT_EQ(s->steps[0].trigger_time, 1000u);
    EXPECT_EQ(s->steps[1].trigger_time, 1200u);
    EXPECT_EQ(s->steps[2].trigger_time, 500u) << "not chosen";
    w->state &= ~window_selection;
    set_cell(csw, 3, 4, "2");   // Halt: Timecode
    EXPECT_TRUE(s->steps[3].step_flags & step_timecode);
    EXPECT_EQ(s->steps[3].trigger_time, 1000u);
    set_subsystem_hook(SubsystemHook::published_timecode, nullptr);
}

TEST_F(CueStackTimecode, TimecodeOnAndOffAsksUnlessShiftIsHeld) {
    CueStack* s = timecode_stack();
    show(csw, s);
    press_button(csw, 200);
    EXPECT_EQ(encoder_legend(403), "TC|On|");
    press_button(csw, 403);
    EXPECT_STREQ(confirm_dialog_state.question, "Turn timecode off for this Cue Stack?");
    answer(csw, "Y");
    EXPECT_EQ(message(), "Timecode turned off for this Cue Stack");
    EXPECT_EQ(s->option_word_7 & stack_timecode_off, stack_timecode_off);
    EXPECT_EQ(encoder_legend(403), "TC|Off|");
    set_key_down(key_shift, 1);
    press_button(csw, 403);
    EXPECT_EQ(message(), "Timecode turned on for this Cue Stack");
    EXPECT_EQ(s->option_word_7 & stack_timecode_off, 0u);
}

TEST_F(CueStackTimecode, AssigningATrackMacroTakesOnlyAnExistingMacroFromFortyToFiveHundred) {
    make_macro(40, macro_timing_clock, 0);
    make_macro(500, macro_timing_clock, 0);
    struct Case {
        const char* typed;
        const char* message;
        uint16_t slot;
    };
    for (const Case& c : {Case{"39", "Invalid Key Macro", 0}, Case{"501", "Invalid Key Macro", 0},
                          Case{"41", "Invalid Key Macro", 0}, Case{"4x", "Invalid Key Macro", 0},
                          Case{"40", "Assigned Key Macro to this TC Track", 40},
                          Case{"500", "Assigned Key Macro to this TC Track", 500}}) {
        SCOPED_TRACE(c.typed);
        CueStack* s = make_stack(1);
        show(csw, s);
        press_button(csw, 202);
        press_button(csw, 205);
        ASSERT_EQ(keyboard_dialog_state.open, 1);
        EXPECT_STREQ(keyboard_dialog_state.prompt, "Enter macro ID to assign to this TC track");
        answer(csw, c.typed);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(s->option_list[0], c.slot);
        clear_cue_tables();
    }
}

TEST_F(CueStackTimecode, RemovingATrackFreesItsMacroAndTellsTheLinkedConsoles) {
    static std::vector<uint32_t> announced;
    announced.clear();
    show_hooks().send_remove_key_macro = [](uint32_t n) { announced.push_back(n); return 1; };
    CueStack* s = make_stack(1);
    make_macro(42, macro_timing_clock, 0);
    s->option_list[1] = 42;
    show(csw, s);
    press_button(csw, 202);
    press_button(csw, 400);   // track 2
    EXPECT_EQ(encoder_legend(400), "TC|Track 2|M42");
    press_button(csw, 211);
    EXPECT_STREQ(confirm_dialog_state.question, "Remove track from Cue Stack?");
    answer(csw, "N");
    EXPECT_NE(key_macro_table[42], nullptr);
    press_button(csw, 211);
    answer(csw, "Y");
    EXPECT_EQ(key_macro_table[42], nullptr);
    EXPECT_EQ(s->option_list[1], 0);
    EXPECT_EQ(announced, std::vector<uint32_t>{42});
    EXPECT_EQ(encoder_legend(400), "TC|Track 2|");

    key_macro_recording = true;   // the track cannot change while a macro records
    press_button(csw, 400);
    EXPECT_EQ(message(), "Can not change macro whilst recording");
    EXPECT_EQ(cue_stack_window_state(csw).track, 1);
}

}  // namespace

namespace {

// Encoder 404 moves timecode times by the turned hundredths, and never below 0.
TEST_F(CueStackTimecode, EncoderFourOFourMovesTimecodeTimesAndStopsAtZero) {
    CueStack* s = timecode_stack();
    s->steps[0].trigger_time = 200;   // 0/00/02.00
    KeyMacro* track = make_macro(40, macro_timing_clock, 1050);
    s->option_list[0] = 40;
    show(csw, s);
    ConsoleWindow* w = console_window(csw);
    title(csw);
    w->cursor = 0 * w->columns + cue_column_wait;
    turn_encoder(csw, 404, -500);
    EXPECT_EQ(s->steps[0].trigger_time, 0u);
    turn_encoder(csw, 404, -10);   // already at 0: nothing
    EXPECT_EQ(s->steps[0].trigger_time, 0u);
    turn_encoder(csw, 404, 150);
    EXPECT_EQ(s->steps[0].trigger_time, 150u);

    press_button(csw, 202);
    title(csw);
    w->cursor = 0 * w->columns + 1;   // the Time of the track's first event
    turn_encoder(csw, 404, 5);
    EXPECT_EQ(track->steps[0].time, 1055u);
}

// In the timecode view another stack shown asks for a full redraw; the same stack again does not.
TEST_F(CueStackTimecode, AnotherStackInTheTimecodeViewRedrawsTheWholeWindow) {
    CueStack* s = make_stack(1);
    CueStack* other = put_ring_stack(uint16_t(stack_number + 1), {0});
    show(csw, s);
    press_button(csw, 202);
    title(csw);
    ConsoleWindow* w = console_window(csw);
    w->repaint_all = 0;
    cue_stack_draw_title(csw);
    EXPECT_EQ(w->repaint_all, 0);
    ASSERT_EQ(cue_stack_window_show_stack(csw, other->number), 1);
    w->repaint_all = 0;
    cue_stack_draw_title(csw);
    EXPECT_EQ(w->repaint_all, 1);
}

// The timecode view lists the selected track's events in the key macro columns.
TEST_F(CueStackTimecode, TheTimecodeViewListsTheTracksEventsAndRemRemovesOne) {
    CueStack* s = make_stack(1);
    KeyMacro* m = make_macro(40, macro_timing_clock, 1050);
    KeyMacro* grown = new_key_macro(3);
    grown->number = 40;
    grown->timing = macro_timing_clock;
    for (uint32_t i = 0; i < 3; ++i) grown->steps[i].time = 100 * (i + 1);
    free_key_macro(m);
    key_macro_table[40] = grown;
    s->option_list[0] = 40;
    show(csw, s);
    press_button(csw, 202);
    title(csw);
    ASSERT_EQ(console_window(csw)->rows, 3u);
    EXPECT_EQ(console_window(csw)->columns, timecode_view_columns);
    EXPECT_EQ(cell(csw, 0, 0), "1");
    EXPECT_EQ(cell(csw, 2, 0), "3");
    press_button(csw, 400);   // track 2 has no macro: no rows
    title(csw);
    EXPECT_EQ(console_window(csw)->rows, 0u);
    set_key_down(key_shift, 1);
    press_button(csw, 400);
    set_key_down(key_shift, 0);
    apply_mode(csw, mode_remove, 1 * timecode_view_columns + 3);
    EXPECT_EQ(key_macro_table[40]->step_count, 2u);
    EXPECT_EQ(key_macro_table[40]->steps[1].time, 300u);
}

}  // namespace

namespace {

// Timings read from a CSV file of the show folder and made into timecode steps.
class CueStackTimings : public CueStackTimecode {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_data_folder(dir.path());
        QDir(dir.path()).mkpath("show");
        CueStackTimecode::SetUp();
        clear_transcript();
        chooser_folders.clear();
        window_hooks().open_file_chooser = [](int, const char* folder, const char* filter, int) {
            chooser_folders.push_back(std::string(folder) + " " + filter);
            return 1;
        };
    }
    void TearDown() override {
        clear_transcript();
        reset_window_hooks();
        CueStackTimecode::TearDown();
        set_data_folder(QString());
    }
    static std::string show_folder() { return show_dir_path(); }
    // IMPORT TC TIMINGS with the chooser's answer.
    void import_file(const std::string& answer_text) {
        press_button(csw, 208);
        ASSERT_FALSE(chooser_folders.empty());
        answer(csw, answer_text.c_str());
    }
    QTemporaryDir dir;
    static inline std::vector<std::string> chooser_folders;
};

TEST_F(CueStackTimings, ThreeTimingsMadeIntoCuesOnAOneStepStackGiveFourTimecodeSteps) {
    std::ofstream(show_folder() + "/song.csv") << "Time,Name,Comment\n"
                                                  "0/00/05.00,Intro,\n"
                                                  "0/00/12.50,Verse,lights up\n"
                                                  "0/01/02.00,Chorus,\n";
    CueStack* s = make_stack(1);
    make_cue(1, "");
    s->steps[0].cue_number = 1;
    s->steps[0].step_flags = step_wait_for_go;
    show(csw, s);
    press_button(csw, 202);
    EXPECT_EQ(button_label(208), "IMPORT TC TIMINGS");
    EXPECT_EQ(button_label(209), "MAKE CUES");
    press_button(csw, 209);
    EXPECT_EQ(message(), "Timecode timings not loaded");
    EXPECT_EQ(s->step_count, 1);

    import_file(show_folder() + "/song.csv");
    EXPECT_EQ(chooser_folders[0], show_folder() + " .csv");
    EXPECT_EQ(message(), "Imported Timecode Cue timings");
    ASSERT_EQ(transcript_count, 3u);

    press_button(csw, 209);
    ASSERT_EQ(s->step_count, 4);
    for (uint16_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(s->steps[i].step_flags & step_timecode) << i;
        EXPECT_TRUE(s->steps[i].step_flags & step_follows_previous) << i;
        EXPECT_FALSE(s->steps[i].step_flags & step_wait_for_go) << i;
        EXPECT_NE(cue_table[s->steps[i].cue_number], nullptr) << i;
    }
    const char* const names[] = {"Intro", "Verse", "Chorus"};
    const uint32_t times[] = {500, 1250, 6200};
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(s->steps[i + 1].text, names[i]) << i;
        EXPECT_EQ(s->steps[i + 1].trigger_time, times[i]) << i;
    }
    ASSERT_NE(s->steps[2].comment_text, nullptr);
    EXPECT_STREQ(s->steps[2].comment_text, "lights up");
    EXPECT_EQ(s->steps[1].comment_text, nullptr);
    EXPECT_TRUE(s->stack_flags & 0x80);
    EXPECT_EQ(console_window(csw)->view & 0xff, cue_view_list);
}

// Without a stack the first timing records a new stack onto the selected playback.
TEST_F(CueStackTimings, MakeCuesWithoutAStackRecordsOneOntoTheSelectedPlayback) {
    std::ofstream(show_folder() + "/two.csv") << "Time,Name,Text\n1.00,One,\n2.00,Two,\n";
    for (uint16_t& page : current_pages) page = 1;
    open_window(csw);
    press_button(csw, 202);
    import_file("two.csv");
    ASSERT_EQ(transcript_count, 2u);
    ASSERT_EQ(cue_stack_window_state(csw).shown, nullptr);
    press_button(csw, 209);
    const uint32_t made = page_stack_number(1, selected_playback);
    ASSERT_NE(made, 0u);
    CueStack* s = cue_stack_table[made];
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->step_count, 2);
    EXPECT_STREQ(s->steps[0].text, "One");
    EXPECT_EQ(s->steps[1].trigger_time, 200u);
    EXPECT_TRUE(s->steps[0].step_flags & step_timecode);
    EXPECT_TRUE(s->steps[1].step_flags & step_timecode);
}

TEST_F(CueStackTimings, ATimingsFileOutsideTheShowFolderOrMissingIsRefusedAndKeepsTheTimings) {
    std::ofstream(show_folder() + "/good.csv") << "Time,Name,Text\n1.00,One,\n";
    std::ofstream(dir.path().toStdString() + "/outside.csv") << "Time,Name,Text\n2.00,Two,\n";
    CueStack* s = make_stack(1);
    show(csw, s);
    press_button(csw, 202);
    import_file("good.csv");
    ASSERT_EQ(transcript_count, 1u);
    for (const std::string& bad : {show_folder() + "/../outside.csv", std::string("missing.csv"), std::string("")}) {
        SCOPED_TRACE(bad);
        import_file(bad);
        EXPECT_EQ(message(), "Failed to Import Cue timings");
        ASSERT_EQ(transcript_count, 1u);
        EXPECT_STREQ(transcript_table[0].name, "One");
    }
}

// A file with its header alone is read: it leaves no timings, and MAKE CUES says so.
TEST_F(CueStackTimings, AHeaderOnlyFileEmptiesTheTimings) {
    std::ofstream(show_folder() + "/good.csv") << "Time,Name,Text\n1.00,One,\n";
    std::ofstream(show_folder() + "/empty.csv") << "Time,Name\n";
    CueStack* s = make_stack(1);
    show(csw, s);
    press_button(csw, 202);
    import_file("good.csv");
    ASSERT_EQ(transcript_count, 1u);
    import_file("empty.csv");
    EXPECT_EQ(message(), "Imported Timecode Cue timings");
    EXPECT_EQ(transcript_count, 0u);
    press_button(csw, 209);
    EXPECT_EQ(message(), "Timecode timings not loaded");
    EXPECT_EQ(s->step_count, 1);
}

}  // namespace

namespace {

// COPY and REC on the cue list.
using CueStackSteps = CueStackWindow;

TEST_F(CueStackSteps, CopyingTwoRowsAboveThemFollowsTheRowsTheFirstCopyPushedDown) {
    CueStack* s = make_shown_stack_of_cues(4);
    ConsoleWindow* w = console_window(csw);
    command_mode = mode_copy;
    w->range_anchor = 2 * cue_list_columns;   // rows 3 and 4
    w->range_end = 3 * cue_list_columns;
    w->state |= window_selection;
    w->cursor = w->range_end;
    press_enter(csw);
    w->cursor = 0;   // to row 1
    press_enter(csw);
    command_mode = 0;
    ASSERT_EQ(s->step_count, 6);
    const uint16_t order[] = {3, 4, 1, 2, 3, 4};
    for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(s->steps[i].cue_number, order[i]) << i;
    for (uint16_t i = 1; i < 6; ++i) EXPECT_GT(s->steps[i].cue_id, s->steps[i - 1].cue_id) << i;
    EXPECT_EQ(cue_table[5], nullptr);   // linked copies share their cues
}

TEST_F(CueStackSteps, AnUnlinkedCopyGetsACueOfItsOwn) {
    CueStack* s = make_stack(2);
    make_cue(1, "look");
    s->steps[0].cue_number = 1;
    std::snprintf(s->steps[0].text, sizeof s->steps[0].text, "%s", "opening");
    command_state.copy_unlinked = true;
    show(csw, s);
    title(csw);
    ConsoleWindow* w = console_window(csw);
    command_mode = mode_copy;
    w->cursor = 0;
    press_enter(csw);
    w->cursor = 2 * cue_list_columns;   // to the end row
    press_enter(csw);
    command_mode = 0;
    command_state.copy_unlinked = false;
    ASSERT_EQ(s->step_count, 3);
    const uint16_t copy = s->steps[2].cue_number;
    EXPECT_NE(copy, 1);
    ASSERT_NE(cue_table[copy], nullptr);
    EXPECT_STREQ(cue_table[copy]->name, "look");
    EXPECT_STREQ(s->steps[2].text, "opening");
}

// COPY from the window onto a playback: the chosen steps join the playback's stack with their
// texts, sharing their cues, or with cues of their own for an unlinked copy.
TEST_F(CueStackSteps, TheChosenStepsCopiedOntoAPlaybackKeepTheirTexts) {
    CueStack* s = make_shown_stack_of_cues(3);
    std::snprintf(s->steps[1].text, sizeof s->steps[1].text, "%s", "verse");
    std::snprintf(s->steps[2].text, sizeof s->steps[2].text, "%s", "chorus");
    ConsoleWindow* w = console_window(csw);
    w->range_anchor = 1 * cue_list_columns;
    w->range_end = 3 * cue_list_columns + 4;   // past the last step: clamped to it
    w->state |= window_selection;
    for (bool unlinked : {false, true}) {
        SCOPED_TRACE(unlinked ? "unlinked" : "linked");
        const uint16_t p = unlinked ? 6 : 5;
        command_state.copy_unlinked = unlinked;
        ASSERT_EQ(copy_selected_cues_to_playback(1, p), 1);
        command_state.copy_unlinked = false;
        const CueStack* to = page_table[1].stacks[p];
        ASSERT_NE(to, nullptr);
        ASSERT_EQ(to->step_count, 2);
        EXPECT_STREQ(to->steps[0].text, "verse");
        EXPECT_STREQ(to->steps[1].text, "chorus");
        if (unlinked) {
            EXPECT_NE(to->steps[0].cue_number, 2);
            ASSERT_NE(cue_table[to->steps[0].cue_number], nullptr);
        } else {
            EXPECT_EQ(to->steps[0].cue_number, 2);
            EXPECT_EQ(to->steps[1].cue_number, 3);
        }
        // The copy ended the choose that locked the window: the stack is shown and chosen again.
        show(csw, s);
        title(csw);
        w = console_window(csw);
        w->range_anchor = 1 * cue_list_columns;
        w->range_end = 3 * cue_list_columns + 4;
        w->state |= window_selection;
    }
    EXPECT_EQ(copy_selected_cues_to_playback(1, 202), 0);
    page_table[1].stacks[5] = page_table[1].stacks[6] = nullptr;
}

// COPY of chosen steps onto the playback that holds the shown stack: the pending COPY puts them
// at the End row, as a COPY within the window does (the steps keep their wait and flags), and ends.
TEST_F(CueStackSteps, CopyingOntoThePlaybackOfTheShownStackAppendsThroughThePendingCopy) {
    CueStack* s = make_shown_stack_of_cues(3);
    s->steps[0].wait = 250;
    s->steps[1].step_flags |= 0x4000;   // follow
    std::snprintf(s->steps[1].text, sizeof s->steps[1].text, "%s", "verse");
    page_table[1].stacks[5] = s;
    ConsoleWindow* w = console_window(csw);
    w->range_anchor = 0;
    w->range_end = 1 * cue_list_columns;
    w->state |= window_selection;
    command_mode = mode_copy;
    w->cursor = 0;
    press_enter(csw);   // the source: the chosen rows
    ASSERT_EQ(copy_selected_cues_to_playback(1, 5), 1);
    deliver();
    ASSERT_EQ(s->step_count, 5);
    EXPECT_EQ(s->steps[3].cue_number, 1);
    EXPECT_EQ(s->steps[4].cue_number, 2);
    EXPECT_EQ(s->steps[3].wait, 250u);
    EXPECT_TRUE(s->steps[4].step_flags & 0x4000);
    EXPECT_STREQ(s->steps[4].text, "verse");
    EXPECT_EQ(command_mode, 0) << "the COPY has ended";
    page_table[1].stacks[5] = nullptr;
}

// Under programmer tracking an unlinked copy onto a playback starts from the stack's whole state at
// the first chosen step; the rows after it are plain copies of their cues.
TEST_F(CueStackSteps, AnUnlinkedCopyOntoAPlaybackUnderTrackingStartsFromTheTrackedState) {
    make_shown_stack_of_cues(3);
    std::snprintf(cue_table[3]->name, sizeof cue_table[3]->name, "%s", "chorus");
    static uint32_t tracked_step;
    tracked_step = 99;
    const auto saved = show_hooks().build_tracked_cue;
    show_hooks().build_tracked_cue = [](const CueStack*, uint32_t step) {
        tracked_step = step;
        Cue* c = new_cue(0, 0, 0);
        std::snprintf(c->name, sizeof c->name, "%s", "tracked");
        return c;
    };
    ConsoleWindow* w = console_window(csw);
    w->range_anchor = 1 * cue_list_columns;
    w->range_end = 2 * cue_list_columns;
    w->state |= window_selection;
    command_state.copy_unlinked = 1;
    programmer_options.programmer_tracking = 1;
    const int done = copy_selected_cues_to_playback(1, 7);
    programmer_options.programmer_tracking = 0;
    command_state.copy_unlinked = 0;
    show_hooks().build_tracked_cue = saved;
    ASSERT_EQ(done, 1);
    const CueStack* to = page_table[1].stacks[7];
    ASSERT_NE(to, nullptr);
    ASSERT_EQ(to->step_count, 2);
    EXPECT_EQ(tracked_step, 1u) << "the state at the first chosen row";
    ASSERT_NE(cue_table[to->steps[0].cue_number], nullptr);
    EXPECT_STREQ(cue_table[to->steps[0].cue_number]->name, "tracked");
    EXPECT_NE(to->steps[1].cue_number, 3);
    ASSERT_NE(cue_table[to->steps[1].cue_number], nullptr);
    EXPECT_STREQ(cue_table[to->steps[1].cue_number]->name, "chorus");
    page_table[1].stacks[7] = nullptr;
}

TEST_F(CueStackSteps, RecordInsertsANewCueAtTheRowAndMergeRefusesAMarkCue) {
    CueStack* s = make_shown_stack_of_cues(3);
    apply_mode(csw, mode_record, 1 * cue_list_columns);
    ASSERT_EQ(s->step_count, 4);
    const uint16_t recorded = s->steps[1].cue_number;
    EXPECT_EQ(recorded, 4);
    EXPECT_NE(cue_table[4], nullptr);
    EXPECT_GT(s->steps[1].cue_id, 1.0f);
    EXPECT_LT(s->steps[1].cue_id, 2.0f);
    char expected[80];
    std::snprintf(expected, sizeof expected, "Recorded Cue id %2.2f on Cue Stack 5 ", double(s->steps[1].cue_id));
    EXPECT_EQ(message(), expected);

    s->steps[2].step_flags |= 0x8000;   // a mark cue
    record_mode = 1;
    apply_mode(csw, mode_record, 2 * cue_list_columns);
    record_mode = 0;
    EXPECT_EQ(message(), "Can not record into Mark Cue");
    EXPECT_EQ(s->step_count, 4);
}

// Enter in REC mode with a typed step: the window answers 0 when nothing was recorded.
TEST_F(CueStackSteps, EnterAnswersZeroWhenTheTypedStepRecordingFails) {
    make_shown_stack_of_cues(3);
    const struct {
        const char* typed;
        int answer;
    } cases[] = {{"2", 0}, {"2.5", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type_text(c.typed);
        command_mode = mode_record;
        EXPECT_EQ(cue_stack_window_proc(csw, message_command, command_key, int(window_key_press | 13)), c.answer);
        command_mode = 0;
    }
}

// Recording cues one after another: the first REC fixes the stack; REC with another stack shown
// records the fixed stack's next row.
TEST_F(CueStackSteps, RecordingManyCuesKeepsToTheFirstStack) {
    CueStack* s = make_shown_stack_of_cues(3);
    CueStack* other = put_ring_stack(6, {1});
    record_multi_step = true;
    apply_mode(csw, mode_record, 1 * cue_list_columns);
    EXPECT_EQ(s->step_count, 4);
    EXPECT_EQ(message(), "Press Record to record next Cue, <-- to end multi rec");
    show(csw, other);
    title(csw);
    apply_mode(csw, mode_record, 0);
    EXPECT_EQ(other->step_count, 1) << "the shown stack is not the one being recorded";
    ASSERT_EQ(s->step_count, 5);
    EXPECT_EQ(s->steps[2].cue_number, 5) << "the row after the first recording";
    EXPECT_EQ(message(), "Press Record to record next Cue, <-- to end multi rec");
    ConsoleWindow* w = console_window(csw);
    w->range_anchor = 0;
    w->range_end = cue_list_columns;
    w->state |= window_selection;
    apply_mode(csw, mode_record, 0);
    EXPECT_EQ(message(), "Cannot record multiple items when recording multiple Cues");
    EXPECT_EQ(s->step_count, 5);
    record_multi_step = false;
    multi_step_stack = 0;
}

// REC with a step id typed: record mode places a new cue at that id, merge changes the named
// step's cue; ids that cannot take the recording leave the stack as it was.
TEST_F(CueStackSteps, RecordWithATypedStepIdActsOnThatStep) {
    const struct {
        uint16_t mode;
        const char* typed;
        uint16_t steps_after;
        int at;   // the step that now holds the id, or -1
        uint16_t cue;   // its cue number
        const char* shown;
    } cases[] = {
        {0, "2.5", 4, 2, 4, "Recorded Cue id 2.50 on Cue Stack 5 "},
        {0, "0.5", 4, 0, 4, "Recorded Cue id 0.50 on Cue Stack 5 "},
        {0, "2", 3, -1, 0, "Cue id already exists"},
        {1, "2", 3, 1, 2, "Merged programmer with Cue id 2.00 on Cue Stack 5 "},
        {1, "7", 3, -1, 0, ""},
        {2, "2", 3, 1, 2, "Removed programmer from Cue id 2.00 on Cue Stack 5 : Press REC for next, <-- to exit"},
    };
    for (const auto& c : cases) {
        CueStack* s = make_shown_stack_of_cues(3);
        record_mode = c.mode;
        // Multi-cue recording tells how to go on.
        record_multi_step = c.mode == 2;
        console_window(csw)->cursor = 0;
        type_text(c.typed);
        command_mode = mode_record;
        press_enter(csw);
        record_mode = 0;
        record_multi_step = false;
        EXPECT_EQ(command_mode, 0) << c.typed;
        ASSERT_EQ(s->step_count, c.steps_after) << c.typed;
        EXPECT_EQ(message(), c.shown) << c.typed;
        if (c.at >= 0) {
            EXPECT_FLOAT_EQ(s->steps[c.at].cue_id, float(std::atof(c.typed))) << c.typed;
            EXPECT_EQ(s->steps[c.at].cue_number, c.cue) << c.typed;
        } else {
            EXPECT_STREQ(command_line_text, "") << c.typed;
        }
        for (uint16_t i = 1; i < s->step_count; ++i) EXPECT_GT(s->steps[i].cue_id, s->steps[i - 1].cue_id) << c.typed;
        clear_cue_tables();
        clear_message();
    }
}

// VIEW CUE hands the step's cue to the CUE window and opens it; the Delay and Fade columns ask
// for its times.
struct ShownCue {
    int calls = 0;
    uint16_t cue = 0, stack = 0, step = 0;
    int times = -1;
    int opened_before = 0;   // the CUE window's opens when the cue reached it
};
ShownCue shown_cue;
int cue_window_opens = 0;

TEST_F(CueStackSteps, ViewCueShowsTheStepsCueInTheCueWindow) {
    uint32_t delay_column = 0;
    while (cue_stack_column_kind(0, delay_column) != cue_column_delay) ++delay_column;
    const struct {
        uint32_t row, column;
        const char* typed;
        bool cueless;   // the target step has no cue
        int calls;
        uint16_t cue, step;
        int times;
        const char* shown;
    } cases[] = {
        {1, 1, "", false, 1, 2, 1, 0, ""},
        {2, delay_column, "", false, 1, 3, 2, 1, ""},
        {0, 1, "3", false, 1, 3, 2, 0, ""},
        {0, 1, "9", false, 0, 0, 0, -1, "Invalid cue id"},
        {3, 1, "", false, 0, 0, 0, -1, ""},   // the End row
        {1, 1, "", true, 0, 0, 0, -1, ""},
    };
    window_hooks().show_cue_in_cue_window = [](uint16_t cue, uint16_t stack, uint16_t step, int times) {
        shown_cue = {shown_cue.calls + 1, cue, stack, step, times, cue_window_opens};
        return 1;
    };
    register_window_type(12, [](int) { ++cue_window_opens; });
    for (const auto& c : cases) {
        CueStack* s = make_shown_stack_of_cues(3);
        if (c.cueless) s->steps[c.row].cue_number = 0;
        shown_cue = {};
        cue_window_opens = 0;
        delete window_widget(12);   // each case opens it afresh
        set_window_widget(12, nullptr);
        console_window(csw)->cursor = c.row * cue_list_columns + c.column;
        type_text(c.typed);
        post_window_message(csw, message_command, command_soft_button, 204);
        deliver_posted_to(csw);
        EXPECT_EQ(shown_cue.calls, c.calls) << c.row << c.typed;
        EXPECT_EQ(shown_cue.cue, c.cue) << c.row << c.typed;
        EXPECT_EQ(shown_cue.step, c.step) << c.row << c.typed;
        EXPECT_EQ(shown_cue.times, c.times) << c.row << c.typed;
        EXPECT_EQ(shown_cue.stack, c.calls ? stack_number : 0) << c.row << c.typed;
        EXPECT_EQ(shown_cue.opened_before, c.calls) << c.row << c.typed;
        EXPECT_EQ(message(), c.shown) << c.row << c.typed;
        clear_window_messages();
        clear_cue_tables();
        clear_message();
        type_text("");
    }
    window_hooks().show_cue_in_cue_window = nullptr;
}

}  // namespace

namespace {

// The halt flag is the "Step halts before executing" bit; zero old FX (0x200) is another option.
TEST_F(CueStackWindow, TheHaltColumnNamesTheStepsTrigger) {
    const struct {
        uint32_t flags;
        const char* text;
    } cases[] = {{0, "No"}, {step_wait_for_go, "Yes"}, {0x200, "No"}, {step_timecode, "Tc"},
                 {step_trigger_c, "Rem"}, {step_trigger_b, "Sch"}};
    CueStack* s = make_stack(6);
    for (uint16_t i = 0; i < 6; ++i) s->steps[i].step_flags = cases[i].flags;
    show(csw, s);
    for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(cell(csw, i, 4), cases[i].text) << i;
}

// A scheduled step's Wait cell shows the time of day it waits for, as typed into it.
TEST_F(CueStackWindow, AScheduledStepsWaitShowsItsTimeOfDay) {
    CueStack* s = make_stack(2);
    s->steps[0].step_flags = step_trigger_b;
    s->steps[0].wait = 66;   // a wait time left from before is not what it waits for
    s->steps[1].step_flags = step_trigger_c;
    show(csw, s);
    EXPECT_EQ(cell(csw, 1, 3), "") << "a remote step waits for no time";
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"18/30/00", "18/30/00"}, {"*/15/00", "*/15/00"}, {"S+0/10/00", "S+00/10/00"}};
    for (const auto& c : cases) {
        set_cell(csw, 0, 3, c.typed);
        EXPECT_EQ(cell(csw, 0, 3), c.shown) << c.typed;
    }
}

// A slave out of step with its master edits no cell of the cue list: the master's stack stays
// the one both consoles hold.
TEST_F(CueStackWindow, ASlaveOutOfStepChangesNoCueListCell) {
    CueStack* s = make_shown_stack_of_cues(2);
    set_subsystem_hook(SubsystemHook::check_sync_allowed, [](const HookArgs&) { return 0; });
    set_cell(csw, 0, 1, "1.5");   // Cue id
    set_cell(csw, 0, 2, "Intro");   // Cue text
    set_cell(csw, 0, 3, "4");   // Wait
    set_cell(csw, 2, 0, "3");   // the End row's release time
    set_subsystem_hook(SubsystemHook::check_sync_allowed, nullptr);
    EXPECT_FLOAT_EQ(s->steps[0].cue_id, 1.0f);
    EXPECT_STREQ(s->steps[0].text, "");
    EXPECT_EQ(s->steps[0].wait, 0u);
    EXPECT_EQ(cell(csw, 2, 0), "End (0.00s)");
    set_cell(csw, 0, 2, "Intro");   // in step again
    EXPECT_STREQ(s->steps[0].text, "Intro");
}

TEST_F(CueStackWindow, CueTimingHaltsEveryStepButAMarkCueAndKeepsTheOtherOptions) {
    CueStack* s = make_stack(3);
    s->steps[0].step_flags = step_follows_chase;
    s->steps[1].step_flags = step_follows_chase | 0x8000;   // a mark cue
    s->steps[2].step_flags = step_follows_chase | 0x200;
    show(csw, s);
    press_button(csw, 209);
    EXPECT_STREQ(confirm_dialog_state.question, "Set all Cue Stack steps to individual cue timing?");
    answer(csw, "Y");
    EXPECT_EQ(message(), "Cue Stack set to individual Cue timing");
    EXPECT_EQ(s->steps[0].step_flags, uint32_t(step_wait_for_go));
    EXPECT_EQ(s->steps[1].step_flags, 0x8000u);
    EXPECT_EQ(s->steps[2].step_flags, uint32_t(step_wait_for_go | 0x200));
}

}  // namespace

namespace {

// The step buttons: MARK inserts a mark cue, GOTO and PRELOAD act on the playback's stack.
TEST_F(CueStackSteps, MarkOnTheFirstRowInsertsAHaltedFollowingMarkCue) {
    CueStack* empty = make_stack(0);
    show(csw, empty);
    press_button(csw, 207);
    EXPECT_EQ(message(), "No steps to insert mark for");
    clear_cue_tables();

    CueStack* s = make_shown_stack_of_cues(2);
    console_window(csw)->cursor = 0;
    press_button(csw, 207);
    ASSERT_EQ(s->step_count, 3);
    const CueStep& mark = s->steps[0];
    EXPECT_STREQ(mark.text, "mark cue");
    EXPECT_EQ(mark.step_flags, uint32_t(0x8000 | step_follows_previous | step_wait_for_go));
    ASSERT_NE(cue_table[mark.cue_number], nullptr);
    EXPECT_EQ(cue_table[mark.cue_number]->longest_fade, 99);
    EXPECT_EQ(cell(csw, 0, 3), "Mark");
    EXPECT_EQ(s->steps[1].cue_number, 1);
}

TEST_F(CueStackSteps, GotoAndPreloadNeedTheStackOnThePlaybackAndAStepOfTheTypedId) {
    CueStack* s = make_stack(3);
    show(csw, s);
    title(csw);
    console_window(csw)->cursor = 2 * cue_list_columns;
    EXPECT_EQ(cue_stack_goto_cue(csw, 2), 0);   // not on the window's playback
    playback_state.stack[cue_stack_window_state(csw).playback] = s;
    type_text("7");
    press_button(csw, 206);
    EXPECT_EQ(message(), "Invalid cue id");
    const uint16_t p = cue_stack_window_state(csw).playback;
    EXPECT_NE(playback_state.pending_step[p], 2);
    set_command_line_text("");   // the refused id stays typed
    press_button(csw, 206);
    EXPECT_EQ(message(), "Preloaded cue id 3.00 ");
    EXPECT_EQ(playback_state.pending_step[p], 2);
    playback_state.stack[p] = nullptr;
    playback_state.pending_step[p] = no_pending_step;
}

}  // namespace

namespace {

TEST_F(CueStackSteps, UnlinkGivesALinkedStepACueOfItsOwnAndRefusesAnUnlinkedOne) {
    CueStack* s = make_stack(3);
    make_cue(1, "shared");
    make_cue(2, "own");
    s->steps[0].cue_number = s->steps[1].cue_number = 1;
    s->steps[2].cue_number = 2;
    show(csw, s);
    title(csw);
    set_key_down(key_shift, 1);
    console_window(csw)->cursor = 1 * cue_list_columns;
    press_button(csw, 206);
    EXPECT_NE(s->steps[1].cue_number, 1);
    ASSERT_NE(cue_table[s->steps[1].cue_number], nullptr);
    EXPECT_STREQ(cue_table[s->steps[1].cue_number]->name, "shared");
    EXPECT_EQ(s->steps[0].cue_number, 1);
    console_window(csw)->cursor = 2 * cue_list_columns;
    press_button(csw, 206);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message(), "Cue is not linked");
    EXPECT_EQ(s->steps[2].cue_number, 2);
}

}  // namespace

// Timecode record mode: GO along with the timecode times the steps of the chosen run.
TEST_F(CueStackTimecode, RecordModeOverRowsThreeToFiveTimesTheStepsTheWindowsPlaybackRunsThere) {
    CueStack* s = make_stack(7);
    for (uint32_t i = 0; i < 7; ++i) {
        s->steps[i].step_flags = step_timecode;
        s->steps[i].trigger_time = 100 * (i + 1);
    }
    s->steps[4].step_flags = 0;   // not a timecode step: never timed
    s->option_word_1 |= stack_external_timecode;
    s->stack_flags |= 0x80;
    constexpr uint16_t playback = 3;
    playback_state.stack[playback] = s;
    show(csw, s);
    press_button(csw, 200);
    ConsoleWindow* w = console_window(csw);
    w->state |= window_selection;   // rows 3 to 5 chosen
    w->range_anchor = 5 * w->columns;
    w->range_end = 3 * w->columns + 2;

    set_key_down(key_shift, 1);
    press_button(csw, 207);
    set_key_down(key_shift, 0);
    drain_engine_queue();
    EXPECT_EQ(message(), "Timecode record mode");
    EXPECT_EQ(title(csw), "CUE STACK (CS5) TIMECODE RECORD");
    EXPECT_TRUE(cue_stack_tc_recording(s));
    EXPECT_FALSE(cue_stack_tc_recording(nullptr));
    for (uint32_t row : {3u, 5u}) EXPECT_EQ(cell(csw, row, cue_column_wait), "RECORD") << row;
    EXPECT_EQ(cell(csw, 2, cue_column_wait), "0/00/03.00");
    EXPECT_EQ(cell(csw, 6, cue_column_wait), "0/00/07.00");

    // The playback runs steps: the step before the run and the run's timecode steps take the
    // timecode now; the others keep their times.
    engine::current_timecode_published = 4321;
    struct Run {
        uint32_t step;
        int took;
        uint32_t time;
    };
    for (const Run& r : {Run{1, 0, 200}, Run{2, 1, 4321}, Run{4, 0, 500}, Run{6, 0, 700}, Run{9, 0, 0}}) {
        EXPECT_EQ(cue_stack_tc_record_step(playback, s, r.step), r.took) << r.step;
        if (r.step < s->step_count) {
            EXPECT_EQ(s->steps[r.step].trigger_time, r.time) << r.step;
        }
    }
    engine::current_timecode_published = 5000;
    EXPECT_EQ(cue_stack_tc_record_step(playback, s, 3), 1);
    EXPECT_EQ(s->steps[3].trigger_time, 5000u);
    EXPECT_EQ(cell(csw, 3, cue_column_wait), "0/00/50.00");
    EXPECT_EQ(cell(csw, 5, cue_column_wait), "RECORD");
    // A step back before the steps already timed no longer takes a time.
    EXPECT_EQ(cue_stack_tc_record_step(playback, s, 2), 0);

    // Releasing the playback ends the mode.
    EXPECT_EQ(cue_stack_end_tc_record(playback, s), 1);
    drain_engine_queue();
    EXPECT_EQ(message(), "Finished recording timecode");
    EXPECT_FALSE(cue_stack_tc_recording(s));
    EXPECT_EQ(title(csw), "CUE STACK (CS5)");
    EXPECT_EQ(cell(csw, 5, cue_column_wait), "0/00/06.00*");   // the recorded step 3 now triggers later
    EXPECT_EQ(cue_stack_end_tc_record(playback, s), 0);
    playback_state.stack[playback] = nullptr;
    engine::current_timecode_published = 0;
}

// Ending timecode record mode with its button reports the stack whose steps took times, as the
// release of the playback does.
TEST_F(CueStackTimecode, EndingRecordModeByItsButtonReportsTheTimedStack) {
    CueStack* s = make_stack(2);
    for (uint32_t i = 0; i < 2; ++i) s->steps[i].step_flags = step_timecode;
    s->option_word_1 |= stack_external_timecode;
    s->stack_flags |= 0x80;
    constexpr uint16_t playback = 3;
    playback_state.stack[playback] = s;
    show(csw, s);
    press_button(csw, 200);
    for (int press = 0; press < 2; ++press) {
        if (press == 1) {
            engine::current_timecode_published = 1234;
            ASSERT_EQ(cue_stack_tc_record_step(playback, s, 1), 1);
        }
        const uint32_t reported = show_link_calls.cue_stack_changed;
        set_key_down(key_shift, 1);
        press_button(csw, 207);
        set_key_down(key_shift, 0);
        drain_engine_queue();
        if (press == 1) {
            EXPECT_EQ(message(), "Finished recording timecode");
            EXPECT_GT(show_link_calls.cue_stack_changed, reported);
        }
    }
    EXPECT_EQ(s->steps[1].trigger_time, 1234u);
    playback_state.stack[playback] = nullptr;
    engine::current_timecode_published = 0;
}

TEST_F(CueStackTimecode, RecordModeNeedsTheStackOnTheWindowsPlaybackAndAnEarlierLaterStepIsStarred) {
    CueStack* s = timecode_stack();
    show(csw, s);
    set_key_down(key_shift, 1);
    press_button(csw, 207);
    set_key_down(key_shift, 0);
    EXPECT_FALSE(cue_stack_tc_recording(s));
    EXPECT_EQ(title(csw), "CUE STACK (CS5)");

    s->steps[1].step_flags = step_timecode;
    s->steps[1].trigger_time = 900;   // before the earlier step's 10.50
    title(csw);
    EXPECT_EQ(cell(csw, 0, cue_column_wait), "0/00/10.50");
    EXPECT_EQ(cell(csw, 1, cue_column_wait), "0/00/09.00*");
}

// GOTO onto a timecode step of a stack on its playback's own clock sets that clock to the step's
// time; onto a plain step it leaves the clock alone.
TEST_F(CueStackTimecode, GotoATimecodeStepSetsThePlaybacksOwnClockToItsTime) {
    engine::engine_clock_seconds = 5000;
    engine::engine_clock_hundredths = 0;
    CueStack* s = timecode_stack();
    const uint16_t playback = cue_stack_window_state(csw).playback;
    playback_state.stack[playback] = s;
    playback_state.active[playback] = 1;
    playback_state.start_seconds[playback] = 4990;   // running for 10 s
    playback_state.start_hundredths[playback] = 0;
    show(csw, s);
    title(csw);
    ASSERT_EQ(playback_elapsed_time(playback), 1000);
    ASSERT_EQ(cue_stack_goto_cue(csw, 1), 1);
    EXPECT_EQ(playback_elapsed_time(playback), 1000);   // a plain step
    ASSERT_EQ(cue_stack_goto_cue(csw, 0), 1);
    EXPECT_EQ(message(), "Jumped to specified cue id");
    EXPECT_EQ(playback_elapsed_time(playback), 1050);
}

// The clock buttons: on the console's timecode they drive the simulation and jump it; on the
// playback's own clock they restart it, set it to a typed time, and stop and start it.
TEST_F(CueStackTimecode, TheClockButtonsDriveTheSimulationOrThePlaybacksOwnClock) {
    engine::engine_clock_seconds = 5000;
    engine::engine_clock_hundredths = 0;
    CueStack* s = timecode_stack();
    constexpr uint16_t playback = 2;
    playback_state.stack[playback] = s;
    playback_state.active[playback] = 1;
    playback_state.start_seconds[playback] = 4990;   // running for 10 s
    playback_state.start_hundredths[playback] = 0;
    show(csw, s);
    press_button(csw, 200);
    EXPECT_EQ(button_label(406), "Restart ");
    EXPECT_EQ(button_label(407), "Set Int TC ");
    EXPECT_EQ(playback_elapsed_time(playback), 1000);

    press_button(csw, 406);
    EXPECT_EQ(message(), "Restarted internal timecode");
    EXPECT_EQ(playback_elapsed_time(playback), 0);
    type_text("1/00/00.00");   // one hour
    press_button(csw, 407);
    EXPECT_EQ(message(), "Changed timecode");
    EXPECT_EQ(playback_elapsed_time(playback), 360000);
    engine::engine_clock_seconds = 5002;
    press_button(csw, 407);   // stop at 1 h 2 s
    EXPECT_TRUE(s->stack_flags & 0x1000);
    engine::engine_clock_seconds = 5030;
    press_button(csw, 407);   // and on from there
    EXPECT_FALSE(s->stack_flags & 0x1000);
    EXPECT_EQ(playback_elapsed_time(playback), 360200);
    playback_state.active[playback] = 0;   // an inactive playback's clock is left alone
    EXPECT_EQ(cue_stack_timecode_button(csw, 406, false), 0);

    s->option_word_1 |= stack_external_timecode;
    engine::timecode_state = 0;
    press_button(csw, 406);
    EXPECT_EQ(engine::timecode_state.load(), 0x4);
    press_button(csw, 200);
    EXPECT_EQ(button_label(406), "On/Off ");
    EXPECT_EQ(button_label(407), "Start/Stop/ Set TC");
    press_button(csw, 407);
    EXPECT_EQ(engine::timecode_state.load(), 0xC);
    type_text("0/01/00.00");
    press_button(csw, 407);
    EXPECT_EQ(engine::timecode_value.load(), 6000);
    EXPECT_EQ(engine::timecode_state.load(), 0xE);   // the engine re-bases the simulation there
    type_text("*");
    engine::timecode_value = 0;
    press_button(csw, 407);
    EXPECT_EQ(engine::timecode_value.load(), 6000);

    engine::timecode_state = 0;
    engine::timecode_value = 0;
    engine::engine_clock_seconds = 0;
    playback_state.stack[playback] = nullptr;
    playback_state.start_seconds[playback] = 0;
    playback_state.time_offset_seconds[playback] = playback_state.time_offset_hundredths[playback] = 0;
    drain_engine_queue();
}

TEST_F(CueStackTimecode, RecordTrackNamesANewMacroFromFortyUpThenEndsAndLaterInsertsIntoIt) {
    make_macro(40, macro_timing_clock, 0);   // 40 taken: the track gets 41
    CueStack* s = timecode_stack();
    constexpr uint16_t playback = 1;
    playback_state.stack[playback] = s;
    playback_state.active[playback] = 1;
    playback_state.start_seconds[playback] = -30;   // its own clock at 30 s
    show(csw, s);
    press_button(csw, 202);   // the timecode view
    EXPECT_EQ(button_label(204), "RECORD TRACK");
    press_button(csw, 204);
    ASSERT_TRUE(key_macro_recording);
    EXPECT_EQ(current_key_macro, 41);
    EXPECT_EQ(s->option_list[0], 41);
    EXPECT_STREQ(key_macro_table[41]->name, "CS5 TRK1");
    EXPECT_EQ(key_macro_table[41]->timing, macro_timing_clock);
    EXPECT_EQ(message(), "Recording track - restarted PB");
    EXPECT_EQ(playback_elapsed_time(playback), 0);   // restarted with the track
    EXPECT_EQ(button_label(204), "END RECORD");

    press_button(csw, 204);
    EXPECT_FALSE(key_macro_recording);
    EXPECT_EQ(button_label(204), "INSERT IN TRACK");
    press_button(csw, 204);
    EXPECT_TRUE(key_macro_inserting);
    EXPECT_EQ(message(), "Inserting into track - restarted PB");
    finish_key_macro_recording(false);

    playback_state.stack[playback] = nullptr;
    playback_state.active[playback] = 0;
    playback_state.start_seconds[playback] = 0;
    playback_state.time_offset_seconds[playback] = playback_state.time_offset_hundredths[playback] = 0;
    drain_engine_queue();
}

namespace {

// MAKE FX: a wave of the shown stack written to the show's FX folder.
class CueStackMakeFx : public CueStackWindow {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_data_folder(dir.path());
        QDir(dir.path()).mkpath("show");   // the FX folder is made by the first wave
        CueStackWindow::SetUp();
        Personality* spot = make_type("Spot", {0, 4, 5});   // Int, Pan, Tilt
        patch(1, 1, spot);
        patch(11, 2, spot);
    }
    void TearDown() override {
        CueStackWindow::TearDown();
        set_data_folder(QString());
    }
    // Stack 5, step i playing a cue of the (channel, level) pairs of levels[i], shown in window 14.
    CueStack* shown_stack(const std::vector<std::vector<std::pair<uint32_t, uint8_t>>>& levels) {
        CueStack* s = make_shown_stack_of_cues(uint16_t(levels.size()));
        for (size_t i = 0; i < levels.size(); ++i) {
            free_cue(cue_table[i + 1]);
            Cue* c = cue_table[i + 1] = new_cue(uint16_t(i + 1), uint32_t(levels[i].size()), 0);
            for (size_t k = 0; k < levels[i].size(); ++k) c->entries[k] = CueEntry{levels[i][k].first, levels[i][k].second, 0, 0};
        }
        return s;
    }
    void make_fx(const char* name) {
        set_key_down(key_shift, 1);
        press_button(csw, 210);
        set_key_down(key_shift, 0);
        ASSERT_EQ(keyboard_dialog_state.open, 1);
        EXPECT_STREQ(keyboard_dialog_state.prompt, "Make FX from Cue Stack. Enter name, e.g. mycircle");
        answer(csw, name);
    }
    FxWave* saved(const char* name) {
        const std::string path = show_dir_path() + std::string("/fx/") + name + ".wve";
        FxWave* w = load_wave_file(path.c_str(), false);
        if (w) unlink_wave(w);
        return w;
    }
    QTemporaryDir dir;
};

// Two attributes are offered; ticking one asks whether the wave may play on any attribute.
TEST_F(CueStackMakeFx, TheTickedAttributeMakesASingleAttributeWaveOfEveryStep) {
    shown_stack({{{2, 10}, {3, 20}}, {{2, 30}, {13, 40}}, {{12, 50}}});
    EXPECT_EQ(button_label(210, true), "MAKE FX");
    make_fx("mycircle");
    ASSERT_EQ(select_dialog_state.open, 1);
    EXPECT_STREQ(select_dialog_state.prompt, "Select attributes");
    ASSERT_EQ(select_dialog_state.count, 2);
    ASSERT_NE(select_dialog_state.bitmap, nullptr);
    select_dialog_state.bitmap[0] |= 1u;   // the first, Pan
    answer(csw, "");                       // DONE
    ASSERT_EQ(confirm_dialog_state.open, 1);
    EXPECT_STREQ(confirm_dialog_state.question, "Make FX apply to any attribute?");
    answer(csw, "Y");
    EXPECT_EQ(message(), "Generated FX");
    EXPECT_FALSE(programmer_filter_on) << "the programmer filter is given back";
    FxWave* w = saved("mycircle");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->steps, 3);
    EXPECT_EQ(w->heads, 2);
    ASSERT_EQ(w->attribs, 1);
    EXPECT_EQ(w->attributes[0], 4u);
    EXPECT_TRUE(w->flags & 0x1) << "single attribute";
    EXPECT_EQ(w->samples[0 * 3 + 1], 30);   // head 1, step 2
    EXPECT_EQ(w->samples[1 * 3 + 2], 50);   // head 2, step 3
    free_fx_wave(w);
}

// A stack of one attribute asks at once; "N" keeps the wave on its own attribute, and a name that
// is no plain file name or a stack without FX channels makes nothing.
TEST_F(CueStackMakeFx, OneAttributeAsksAtOnceAndBadNamesOrChannelsMakeNothing) {
    CueStack* s = shown_stack({{{2, 10}}, {{12, 20}}});
    make_fx("sweep");
    ASSERT_EQ(confirm_dialog_state.open, 1);
    answer(csw, "N");
    EXPECT_EQ(message(), "Generated FX");
    FxWave* w = saved("sweep");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->flags & 0x1);
    free_fx_wave(w);

    make_fx("../escape");
    answer(csw, "Y");
    EXPECT_EQ(message(), "FX name must be a plain file name");
    EXPECT_FALSE(QFile::exists(dir.path() + "/show/escape.wve"));

    cue_table[1]->entries[0].channel = cue_table[2]->entries[0].channel = 500;   // unpatched
    make_fx("none");
    EXPECT_EQ(message(), "No attributes");
    EXPECT_EQ(saved("none"), nullptr);
    (void)s;
}

}  // namespace

namespace {

// SHIFT + REMOVE CUE (IMPORT CUE): the cue of the chosen row takes its namesake of a show file.
TEST_F(CueStackMakeFx, ImportCueUpdatesTheCueOfTheChosenRowFromAShowFile) {
    register_personality_records();
    register_patch_records();
    static std::string chooser;
    window_hooks().open_file_chooser = [](int, const char* folder, const char* filter, int) {
        chooser = std::string(folder) + " " + filter;
        return 1;
    };
    shown_stack({{{1, 200}}, {{1, 180}}});
    ASSERT_EQ(save_show_file((show_dir_path() + std::string("/other.shw")).c_str(), 0), 1);
    cue_table[1]->entries[0].level = 50;
    cue_table[2]->entries[0].level = 60;
    ConsoleWindow* w = console_window(csw);
    w->cursor = 1 * w->columns;   // the second step
    EXPECT_EQ(button_label(211, true), "IMPORT CUE");
    set_key_down(key_shift, 1);
    press_button(csw, 211);
    set_key_down(key_shift, 0);
    deliver();
    ASSERT_EQ(select_dialog_state.open, 1);
    EXPECT_STREQ(select_dialog_state.prompt, "Import Cue");
    answer(csw, "Y");   // DONE on Replace and All heads
    EXPECT_EQ(chooser, show_dir_path() + std::string(" .s"));
    answer(csw, "other.shw");
    EXPECT_EQ(message(), "Loaded Cue(s) from show");
    EXPECT_EQ(cue_table[1]->entries[0].level, 50);
    ASSERT_NE(cue_table[2], nullptr);
    ASSERT_EQ(cue_table[2]->entry_count, 1u);
    EXPECT_EQ(cue_table[2]->entries[0].level, 180);
    import_options = 0;
    reset_window_hooks();
}

}  // namespace

namespace {

// "Display Current Cue": the legend says On, the cursor goes to the current step when it is out
// of view, and later steps of the playback take the cursor along near the window's edge.
TEST_F(CueStackButtons, DisplayCurrentCueKeepsThePlaybacksStepInView) {
    CueStack* s = make_stack(60);
    show(csw, s);
    title(csw);
    ConsoleWindow* w = console_window(csw);
    ASSERT_GT(w->visible_rows, 3);
    ASSERT_LT(w->visible_rows, 55);
    playback_state.stack[0] = s;
    s->current_step = 55;
    cue_stack_windows_follow_step(0);   // off: the window stays where it is
    EXPECT_EQ(w->first_item, 0u);
    EXPECT_EQ(encoder_legend(401), "Display|Current Cue|Off");
    press_button(csw, 401);
    EXPECT_EQ(encoder_legend(401), "Display|Current Cue|On");
    EXPECT_EQ(w->cursor / w->columns, 55u);
    EXPECT_GT(w->first_item, 0u);
    s->current_step = 2;
    cue_stack_windows_follow_step(0);
    EXPECT_EQ(w->cursor / w->columns, 2u);
    EXPECT_EQ(w->first_item, 0u);
    press_button(csw, 401);
    EXPECT_EQ(encoder_legend(401), "Display|Current Cue|Off");
    playback_state.stack[0] = nullptr;
}

// A chase's encoders: direction and repeat type by press and by turn, the chase fade of the
// chosen attribute, and a typed speed in SET.
// With modifications switched off no button from 204 up changes the stack, the encoder buttons
// included: each says so and leaves the chase as it was.
TEST_F(CueStackButtons, WithoutTheModifyRightNoButtonFromTwoHundredFourChangesTheStack) {
    CueStack* s = make_stack(2);
    s->steps[0].step_flags = step_follows_chase;
    s->chase_words[2] = 1;
    s->chase_step_ms = 250;
    show(csw, s);
    press_button(csw, 200);
    console_settings.modifications_disabled = 1;
    for (int button : {204, 208, 211, 402, 403, 406, 407}) {
        post_command_line_message("", false);
        press_button(csw, button);
        EXPECT_EQ(message(), "Modification not allowed") << button;
    }
    console_settings.modifications_disabled = 0;
    EXPECT_EQ(s->chase_words[2], 1);
    EXPECT_EQ(s->chase_words[0], 0);
    EXPECT_EQ(s->chase_step_ms, 250u);
    EXPECT_EQ(s->step_count, 2);
}

// While a long S press holds the CUE window over this one, a turn only brings this window back and
// the playback selected before; the stack is not changed.
TEST_F(CueStackButtons, ATurnWhileTheHeldCueWindowIsUpOnlyReturnsFromIt) {
    CueStack* s = make_stack(2);
    s->steps[0].step_flags = step_follows_chase;
    s->chase_words[2] = 1;
    show(csw, s);
    static int ended = 0;
    ended = 0;
    set_subsystem_hook(SubsystemHook::end_window_hold, [](const HookArgs& a) {
        if (a.a == 12) ++ended;
        return 1;
    });
    select_playback(2);
    select_hold_previous_playback = 5;
    select_hold_window = 12;   // as a long S press on a one-step stack leaves it
    turn_encoder(csw, 402, 1);
    EXPECT_EQ(select_hold_window, 0);
    EXPECT_EQ(selected_playback, 5);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(s->chase_words[2], 1) << "the turn went no further";
    turn_encoder(csw, 402, 1);
    EXPECT_EQ(s->chase_words[2], 2);
    set_subsystem_hook(SubsystemHook::end_window_hold, nullptr);
}

TEST_F(CueStackButtons, ChaseEncodersTurnDirectionTypeFadesAndSpeed) {
    CueStack* s = make_stack(2);
    s->steps[0].step_flags = step_follows_chase;
    s->chase_words[2] = 1;
    s->chase_words[0] = 0;
    show(csw, s);
    press_button(csw, 200);
    EXPECT_EQ(encoder_legend(402), "Chase|Direction|Forward");
    EXPECT_EQ(button_label(402), " ");   // int/ext only for a stack with timecode
    press_button(csw, 402);
    EXPECT_EQ(s->chase_words[2], 2);
    title(csw);
    EXPECT_EQ(encoder_legend(402), "Chase|Direction|Backward");
    turn_encoder(csw, 402, 1);
    EXPECT_EQ(s->chase_words[2], 1);

    struct TypeTurn {
        int steps;
        const char* legend;
    };
    for (const TypeTurn& t : {TypeTurn{1, "Chase|Type|Bounce"}, TypeTurn{1, "Chase|Type|Rnd"}, TypeTurn{1, "Chase|Type|Normal"},
                              TypeTurn{-1, "Chase|Type|Rnd"}}) {
        turn_encoder(csw, 403, t.steps);
        title(csw);
        EXPECT_EQ(encoder_legend(403), t.legend) << t.steps;
    }

    s->pos_fade = 10;
    s->colour_fade = 20;
    EXPECT_EQ(encoder_legend(404).rfind("Position|Speed|", 0), 0u) << encoder_legend(404);
    press_button(csw, 404);
    EXPECT_EQ(cue_stack_window_state(csw).speed_attribute, 1);
    EXPECT_EQ(encoder_legend(404).rfind("Colour|Speed|", 0), 0u) << encoder_legend(404);
    turn_encoder(csw, 404, 5);
    EXPECT_EQ(s->colour_fade, 15);
    EXPECT_EQ(s->pos_fade, 10);
    turn_encoder(csw, 404, 50);   // never below 1
    EXPECT_EQ(s->colour_fade, 1);

    type_text("2");
    command_mode = mode_set;
    press_button(csw, 407);
    EXPECT_EQ(s->chase_step_ms, 2000u);
    EXPECT_EQ(message(), "");   // the typed text's message goes with the SET
    EXPECT_EQ(command_mode & mode_set, 0);
    press_button(csw, 407);
    EXPECT_EQ(s->chase_step_ms, 4000u);
}

// Each stack keeps the time its own clock stopped at (or was last set to): stopping one stack
// and then another does not make the first start again from the second's time, and a typed time
// is where a stopped clock starts again.
TEST_F(CueStackTimecode, EachStackKeepsItsOwnStoppedTimecode) {
    engine::engine_clock_seconds = 5000;
    engine::engine_clock_hundredths = 0;
    CueStack* a = timecode_stack();
    CueStack* b = put_ring_stack(6, {1});
    b->steps[0].step_flags = step_timecode;
    b->stack_flags |= 0x80;
    constexpr uint16_t pa = 2, pb = 3;
    for (auto [playback, stack] : {std::pair{pa, a}, std::pair{pb, b}}) {
        playback_state.stack[playback] = stack;
        playback_state.active[playback] = 1;
        playback_state.start_seconds[playback] = 5000;
        playback_state.start_hundredths[playback] = 0;
    }
    show(csw, a);
    cue_stack_window_state(csw).playback = pa;
    engine::engine_clock_seconds = 5010;
    press_button(csw, 407);   // A stops at 10 s
    ASSERT_TRUE(a->stack_flags & 0x1000);
    show(csw, b);
    cue_stack_window_state(csw).playback = pb;
    engine::engine_clock_seconds = 5040;
    press_button(csw, 407);   // B stops at 40 s
    ASSERT_TRUE(b->stack_flags & 0x1000);

    show(csw, a);
    cue_stack_window_state(csw).playback = pa;
    engine::engine_clock_seconds = 5100;
    press_button(csw, 407);   // A runs on from its own 10 s
    EXPECT_FALSE(a->stack_flags & 0x1000);
    EXPECT_EQ(playback_elapsed_time(pa), 1000);

    show(csw, b);
    cue_stack_window_state(csw).playback = pb;
    type_text("0/02/00.00");   // typed while stopped: B starts again from 2 min
    press_button(csw, 407);
    EXPECT_EQ(message(), "Changed timecode");
    engine::engine_clock_seconds = 5200;
    press_button(csw, 407);
    EXPECT_FALSE(b->stack_flags & 0x1000);
    EXPECT_EQ(playback_elapsed_time(pb), 12000);
    for (uint16_t playback : {pa, pb}) {
        playback_state.stack[playback] = nullptr;
        playback_state.active[playback] = 0;
        playback_state.start_seconds[playback] = 0;
        playback_state.time_offset_seconds[playback] = playback_state.time_offset_hundredths[playback] = 0;
    }
    engine::engine_clock_seconds = 0;
    drain_engine_queue();
}

// The clock's legends on a stack with timecode: the own clock of an inactive playback, and the
// external timecode's simulation.
TEST_F(CueStackButtons, TimecodeEncoderLegendsFollowTheClock) {
    CueStack* s = make_stack(2);
    s->steps[0].step_flags = step_timecode;
    s->steps[0].trigger_time = 6150;
    s->stack_flags |= 0x80;
    show(csw, s);
    press_button(csw, 200);
    EXPECT_EQ(encoder_legend(407), "PB|Inactive|");
    EXPECT_EQ(encoder_legend(406), "||");
    EXPECT_EQ(button_label(402), "int/ext ");
    ConsoleWindow* w = console_window(csw);
    w->cursor = 0 * w->columns + 3;   // the Wait cell of the timecode step
    post_window_message(csw, message_command, command_cursor_moved, 0);
    deliver();
    EXPECT_EQ(encoder_legend(404), "TC|0/01/01.50|");
    w->cursor = 1;
    title(csw);
    EXPECT_EQ(encoder_legend(404), "TC||");

    s->option_word_1 |= stack_external_timecode;
    engine::timecode_state.store(0x4);
    engine::timecode_value.store(360000 + 100);
    title(csw);
    EXPECT_EQ(encoder_legend(406), "TC SIM|On|");
    EXPECT_EQ(encoder_legend(407), "PB|Inactive|1/00/01.00");
    engine::timecode_state.store(0);
    engine::timecode_value.store(0);
}

}  // namespace

namespace {

// While the playback runs, the timecode view shows the event its clock has reached as running.
TEST_F(CueStackTimecode, TheEventTheClockHasReachedReadsAsRunning) {
    CueStack* s = make_stack(1);
    KeyMacro* m = new_key_macro(3);
    m->number = 42;
    m->timing = macro_timing_clock;
    for (uint32_t i = 0; i < 3; ++i) m->steps[i].time = 100 * (i + 1);
    key_macro_table[42] = m;
    s->option_list[0] = 42;
    playback_state.stack[0] = s;
    show(csw, s);
    press_button(csw, 202);
    title(csw);
    EXPECT_NE(cell_state(csw, 1, 1), 1);   // the playback is not active
    playback_state.active[0] = 1;
    set_playback_internal_timecode(0, 250);
    title(csw);
    EXPECT_NE(cell_state(csw, 0, 1), 1);
    EXPECT_EQ(cell_state(csw, 1, 1), 1);
    EXPECT_NE(cell_state(csw, 2, 1), 1);
    set_playback_internal_timecode(0, 0);
    playback_state.active[0] = 0;
    playback_state.stack[0] = nullptr;
}

}  // namespace

// A chase delay set in the options keeps that group's delay when the speed changes, its fade
// filling the rest of the step; the other groups fade over the crossfade at the step's end. A new
// Xfade places every delay anew.
TEST_F(CueStackWindow, AChaseDelaySetInTheOptionsKeepsItsDelayAcrossASpeedChange) {
    CueStack* s = make_stack(3);
    s->chase_step_ms = 1000;
    s->chase_crossfade = 128;
    show(csw, s);
    post_window_message(csw, message_command, command_layout_value, cue_view_options);
    deliver();
    set_cell(csw, option_row("HTP in delay"), 1, "0.3");
    EXPECT_EQ(s->chase_flags, 0x1u);
    const uint16_t kept = s->int_in_delay;
    ASSERT_GT(kept, 0);
    set_cell(csw, option_row("Speed"), 1, "2");
    push_cue_stack(s);
    const uint16_t step = uint16_t(engine_ms_to_ticks(2000)), xfade = uint16_t(step / 2);
    EXPECT_EQ(s->chase_step_ticks, step);
    EXPECT_EQ(s->chase_wait_ticks, uint16_t(step - xfade));
    EXPECT_EQ(s->int_in_delay, kept);
    EXPECT_EQ(s->int_in_fade, uint16_t(step - kept));
    EXPECT_EQ(s->int_out_delay, uint16_t(step - xfade));
    EXPECT_EQ(s->int_out_fade, xfade);

    set_cell(csw, option_row("Xfade"), 1, "100");
    push_cue_stack(s);
    EXPECT_EQ(s->chase_flags, 0u);
    EXPECT_EQ(s->int_in_delay, 0);
    EXPECT_EQ(s->int_out_fade, step);
}
