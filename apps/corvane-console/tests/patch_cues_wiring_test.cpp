// The connected console opens the PATCH and CUE STACK windows from their front-panel keys, as the
// board poll queues them, and the engine's patch-test refresh is the programmer's.
#include "apps/corvane-console/console_wiring.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_hooks.h"
#include "console/windows/window_keys.h"
#include "core/input/command_keys.h"
#include "core/show/fx_table.h"
#include "core/engine/fx_layout.h"
#include "core/engine/engine_copy_frees.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_command.h"
#include "core/show/selection.h"
#include "core/programmer/active_values.h"
#include "core/programmer/clear_locate.h"
#include "core/input/command_line_messages.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_input_stats.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_drain.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/input/key_codes.h"
#include "core/heads/builtin_heads.h"
#include "core/input/base_task.h"
#include "core/input/input_events.h"
#include "core/input/key_layouts.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/playback_clock.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/patching.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/cue_stack_state.h"
#include "console/cues/fx_editor_window.h"
#include "console/cues/exec_grid_edit.h"
#include "console/cues/execute_window.h"
#include "console/cues/exec_item_actions.h"
#include "core/programmer/stack_tests.h"
#include "core/show/object_store.h"
#include "core/show/groups.h"
#include "core/show/head_icons.h"
#include "core/heads/gel_table.h"
#include "console/cues/group_window.h"
#include "core/show/programmer_seam.h"
#include "console/patch/prog_info.h"
#include "console/setup/file_manager.h"
#include "console/windows/dialog_answers.h"
#include "console/windows/popup_geometry.h"
#include "console/windows/select_dialog.h"
#include "core/files/fx_records.h"
#include "core/programmer/fx_waves.h"
#include "core/services/data_paths.h"
#include "console/patch/cue_window.h"
#include "console/patch/patch_box.h"
#include "console/patch/playback_window.h"
#include "apps/corvane-console/tests/connected_console.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "core/show/show_hooks.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

#include <gtest/gtest.h>
#include "core/input/key_macros.h"
#include "core/files/small_show_records.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr uint32_t programmer_key = 208;
constexpr uint32_t patch_key = 211, cue_stack_key = 213, cue_key = 197, playbacks_key = 212, timeline_key = 227;

class PatchCuesWiring : public ::testing::Test {
protected:
    void SetUp() override {
        start_connected_console();
        init_window_records();
        clear_window_messages();
        command_line_text[0] = 0;
        // The console has started: its start mode no longer closes and opens windows in a pass.
        startup_phase = 3;
        // An earlier test may leave the programmer's list pointing into a patch it freed; the
        // windows read it for their reference head.
        reset_programmer_channels();
    }
    void TearDown() override {
        for (int id : {2, 3, 12, 14, 17, 22, 26}) {
            delete window_widget(id);
            set_window_widget(id, nullptr);
        }
        init_window_records();
        // The screen quarters the closed windows held are free for the next test's windows.
        reset_window_manager();
        clear_window_messages();
        reset_input_events();
        reset_subsystem_hooks();
        engine::reset_engine_hooks();
        reset_setup_values();
        command_line_text[0] = 0;
    }
    // Stack 3 of one step (cue id 1) playing cue 7 "Warm".
    static CueStack* make_warm_stack() {
        Cue* cue = new_cue(7, 0, 0);
        std::snprintf(cue->name, sizeof cue->name, "%s", "Warm");
        cue_table[7] = cue;
        CueStack* stack = new_cue_stack(3);
        stack->steps = new_cue_steps(1);
        stack->step_count = 1;
        stack->steps[0].cue_number = 7;
        stack->steps[0].cue_id = 1;
        return stack;
    }
    static void free_warm_stack(CueStack* stack) {
        free_cue_steps(stack->steps, 1);
        free_cue_stack(stack);
        free_cue(cue_table[7]);
        cue_table[7] = nullptr;
    }
    // The key pressed and released on the front panel, then one base-task pass.
    static void press_panel_key(uint32_t code) {
        for (uint16_t state : {uint16_t(1), uint16_t(0)}) {
            InputEvent e{};
            e.type = input_board_key;
            e.w[0] = uint16_t(board_key_for_code(code));
            e.w[1] = state;
            ASSERT_EQ(post_input_event(e), 1);
        }
        run_base_task();
        run_base_task();
    }
};

TEST_F(PatchCuesWiring, ThePatchKeyOpensThePatchWindow) {
    ASSERT_EQ(window_widget(3), nullptr);
    press_panel_key(patch_key);
    ASSERT_NE(qobject_cast<PatchBoxs*>(window_widget(3)), nullptr);
    EXPECT_STREQ(console_window(3)->type_name, "PATCH");
    EXPECT_TRUE(window_is_shown(3));
}

TEST_F(PatchCuesWiring, ThePlaybacksKeyOpensThePlaybackWindowOnThePlaybackRows) {
    for (uint32_t& m : wing_setup_word) m = wing_groups_empty;
    wing_setup_word[0] = 0;
    press_panel_key(playbacks_key);
    ASSERT_NE(window_widget(playback_window_id), nullptr);
    EXPECT_STREQ(console_window(playback_window_id)->type_name, "PLAYBACKS");
    redraw_window_now(playback_window_id);
    EXPECT_STREQ(console_window(playback_window_id)->title, "PLAYBACKS (Page 1: )");
    // PB1 first, W1-13 (playback 22) opening the second row, W1-1 (playback 10) the third.
    EXPECT_EQ(playback_window_item_playback(0), 0u);
    EXPECT_EQ(playback_window_item_playback(12), 22u);
    EXPECT_EQ(playback_window_item_playback(24), 10u);
    for (uint32_t& m : wing_setup_word) m = 0;
}

TEST_F(PatchCuesWiring, TheCueStackKeyOpensWindowFourteenAndWithTwoTypedTheInfoWindow) {
    press_panel_key(cue_stack_key);
    ASSERT_NE(window_widget(14), nullptr);
    EXPECT_STREQ(console_window(14)->type_name, "CUE STACK");
    redraw_window_now(14);
    EXPECT_STREQ(console_window(14)->title, "CUE STACK");

    set_command_line_text("2");
    press_panel_key(cue_stack_key);
    ASSERT_NE(window_widget(26), nullptr);
    redraw_window_now(26);
    EXPECT_STREQ(console_window(26)->title, "CUE STACK INFO");
}

TEST_F(PatchCuesWiring, TheProgrammerKeyOpensTheProgWindowWhoseRecOptionsOpenRecordOptions) {
    press_panel_key(programmer_key);
    ASSERT_NE(window_widget(2), nullptr);
    EXPECT_STREQ(console_window(2)->type_name, "PROG");
    redraw_window_now(2);
    EXPECT_EQ(std::string(console_window(2)->title).rfind("PROG (", 0), 0u) << console_window(2)->title;
    post_window_message(2, message_command, command_soft_button, 208);   // REC OPTIONS
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    ASSERT_NE(window_widget(22), nullptr);
    EXPECT_STREQ(console_window(22)->type_name, "RECORD OPTIONS");
    redraw_window_now(22);
    EXPECT_STREQ(console_window(22)->title, "RECORD OPTIONS");
}

TEST_F(PatchCuesWiring, TheCueKeyOpensTheCueWindowOnTheSelectedPlaybacksCue) {
    CueStack* stack = make_warm_stack();
    selected_playback = 0;
    playback_state.stack[0] = stack;
    press_panel_key(cue_key);
    ASSERT_NE(window_widget(12), nullptr);
    EXPECT_STREQ(console_window(12)->type_name, "CUE");
    redraw_window_now(12);
    EXPECT_STREQ(console_window(12)->title, "CUE (Q7: Warm used in CS3 Cue id 1.00)");
    // Its soft buttons reach it on the connected console: CHOOSE CUE locks it to the shown cue.
    post_window_message(12, message_command, command_soft_button, 206);
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    EXPECT_EQ(cue_window_state().locked, 1);
    // Selecting a playback ends a choice of cue: the window follows the console again.
    ASSERT_EQ(cue_window_show_cue(7, nullptr, 0, 0), 1);
    playback_hooks().cue_window_end_choose();
    EXPECT_EQ(cue_window_state().locked, 0);
    playback_state.stack[0] = nullptr;
    free_warm_stack(stack);
}

// With a playback's SELECT held, the COLOUR key opens the CUE window on the colour fade of the
// playback's cue instead of the COLOUR window.
TEST_F(PatchCuesWiring, ColourWithAPlaybackSelectedOpensTheCueWindowOnTheColourFade) {
    CueStack* stack = make_warm_stack();
    // A cue with a level, so that its times have rows.
    free_cue(cue_table[7]);
    cue_table[7] = new_cue(7, 1, 0);
    cue_table[7]->entries[0].channel = 1;
    cue_table[7]->entries[0].level = 200;
    selected_playback = 0;
    playback_state.stack[0] = stack;
    select_held_playback = 0;
    press_panel_key(key_colour);
    select_held_playback = no_select_held;
    ASSERT_NE(window_widget(12), nullptr);
    EXPECT_TRUE(window_is_shown(12));
    EXPECT_EQ(window_widget(9), nullptr) << "the COLOUR window stays closed";
    EXPECT_EQ(cue_window_state().view, cue_view_simple_times);
    const ConsoleWindow* w = console_window(12);
    EXPECT_EQ(w->cursor, 4 * w->columns + 2);   // the general Colour time's fade
    playback_state.stack[0] = nullptr;
    free_warm_stack(stack);
}

TEST_F(PatchCuesWiring, ViewCueOnACueStackStepOpensTheCueWindowOnThatStepsCue) {
    CueStack* stack = make_warm_stack();
    cue_stack_table[3] = stack;
    press_panel_key(cue_stack_key);
    ASSERT_EQ(cue_stack_window_show_stack(14, 3), 1);
    redraw_window_now(14);
    console_window(14)->cursor = 1;   // the first step's cue id
    post_window_message(14, message_command, command_soft_button, 204);
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    ASSERT_NE(window_widget(12), nullptr);
    redraw_window_now(12);
    EXPECT_STREQ(console_window(12)->title, "CUE (Q7: Warm used in CS3 Cue id 1.00)");
    EXPECT_EQ(cue_window_state().stack, stack);
    cue_window_state() = CueWindowState{};
    cue_stack_table[3] = nullptr;
    free_warm_stack(stack);
}

TEST_F(PatchCuesWiring, TheEnginesTestRefreshAsksTheProgrammersPatchTests) {
    console_settings = ConsoleSettings{};
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    EXPECT_FALSE(engine::engine_hooks().channels_under_test());
    ASSERT_EQ(start_channel_test(5), 5u);
    EXPECT_TRUE(engine::engine_hooks().channels_under_test());
    stop_patch_test();
    EXPECT_FALSE(engine::engine_hooks().channels_under_test());
}

}  // namespace

TEST_F(PatchCuesWiring, TheTimelineKeyOpensTheTimeLineOnTheSelectedPlaybacksStack) {
    CueStack* stack = make_warm_stack();
    playback_state.stack[selected_playback] = stack;
    press_panel_key(timeline_key);
    ASSERT_NE(window_widget(31), nullptr);
    EXPECT_STREQ(console_window(31)->type_name, "TIMELINE");
    redraw_window_now(31);
    EXPECT_STREQ(console_window(31)->title, "TIME LINE");
    EXPECT_EQ(console_window(31)->rows, 1u);   // one row per step: the sheet
    playback_state.stack[selected_playback] = nullptr;
    delete window_widget(31);
    set_window_widget(31, nullptr);
    free_warm_stack(stack);
}

TEST_F(PatchCuesWiring, TheMacroWindowOpensOnItsMacroList) {
    post_window_message(20, message_command, command_open, 0);
    drain_window_messages();
    ASSERT_NE(window_widget(20), nullptr);
    EXPECT_STREQ(console_window(20)->type_name, "MACROS");
    redraw_window_now(20);
    EXPECT_STREQ(console_window(20)->title, "MACRO");
    delete window_widget(20);
    set_window_widget(20, nullptr);
}

// A renumbered key macro takes the automations that play it along.
TEST_F(PatchCuesWiring, ARenumberedKeyMacroKeepsTheAutomationsThatPlayIt) {
    key_macro_table[3] = new_key_macro(1);
    key_macro_table[3]->number = 3;
    Automation plays{}, other{};
    plays.id = 1, plays.action_type = 30, plays.action_params[0] = 3;
    other.id = 2, other.action_type = 31, other.action_params[0] = 3;   // another action with the same parameter
    plays.next = &other;
    Automation* kept = automation_list;
    automation_list = &plays;
    ASSERT_EQ(renumber_key_macro(3, 30), 1);
    EXPECT_EQ(plays.action_params[0], 30u);
    EXPECT_EQ(other.action_params[0], 3u);
    automation_list = kept;
    free_key_macro(key_macro_table[30]);
    key_macro_table[30] = nullptr;
}

// MOVE of a macro in the MACROS window: linked consoles are told once that the old number is
// gone, and the macro comes back under the new one.
TEST_F(PatchCuesWiring, AMacroMovedInItsWindowIsAnnouncedGoneOnce) {
    post_window_message(20, message_command, command_open, 0);
    drain_window_messages();
    ASSERT_NE(window_widget(20), nullptr);
    redraw_window_now(20);
    key_macro_table[3] = new_key_macro(1);
    key_macro_table[3]->number = 3;
    static std::vector<uint32_t> announced;
    announced.clear();
    const auto kept = show_hooks().send_remove_key_macro;
    show_hooks().send_remove_key_macro = [](uint32_t n) { announced.push_back(n); return 1; };
    set_operation_source_window(20);
    command_mode = mode_move;
    window_item_operation(20, 2, 29);
    command_mode = 0;
    show_hooks().send_remove_key_macro = kept;
    EXPECT_EQ(announced, std::vector<uint32_t>{3});
    ASSERT_NE(key_macro(30), nullptr);
    EXPECT_EQ(key_macro(3), nullptr);
    free_key_macro(key_macro_table[30]);
    key_macro_table[30] = nullptr;
    delete window_widget(20);
    set_window_widget(20, nullptr);
}

TEST_F(PatchCuesWiring, TheFxEditorOpensAskingForAWave) {
    post_window_message(29, message_command, command_open, 0);
    drain_window_messages();
    ASSERT_NE(window_widget(29), nullptr);
    EXPECT_STREQ(console_window(29)->type_name, "FX EDITOR");
    redraw_window_now(29);
    EXPECT_STREQ(console_window(29)->title, "FX EDITOR");
    delete window_widget(29);
    set_window_widget(29, nullptr);
}

// UPDATE's "Update Cues?" is the PROG window's question: the window opens in its channel times
// view to wait for it, and the dialog's answer, an Enter there, writes the programmer into the
// running cue (DONE) or nothing (CANCEL). Either way the window waits no more.
TEST_F(PatchCuesWiring, TheUpdateChoiceIsAnsweredInTheProgWindow) {
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    drain_engine_queue();
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    CueStack* stack = make_warm_stack();
    free_cue(cue_table[7]);
    cue_table[7] = new_cue(7, 1, 0);
    ASSERT_NE(cue_table[7], nullptr);
    cue_table[7]->entries[0] = CueEntry{1, 10, 0, 0};
    selected_playback = 0;
    playback_state.stack[0] = stack;
    struct Answer {
        const char* what;
        int key;
        int level;
    } answers[] = {{"DONE", 'Y', 99}, {"CANCEL", dialog_key_cancel, 10}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.what);
        cue_table[7]->entries[0].level = 10;
        set_channel_programmer_value(1, 99, nullptr);
        set_key_down(key_shift, 1);
        press_panel_key(key_update);
        set_key_down(key_shift, 0);
        drain_engine_queue();
        // The engine's answer: playback 0 drives channel 1 from its first step, at level 10.
        const uint32_t readback = 10u << 8;
        const uint16_t step = 0;
        ASSERT_NE(engine::engine_event_handlers().programmer_capture, nullptr);
        engine::engine_event_handlers().programmer_capture(1, &readback, &step, 1);
        ASSERT_TRUE(select_dialog_open());
        EXPECT_EQ(select_dialog_state.target, 2);
        EXPECT_STREQ(select_dialog_state.prompt, "Update Cues?");
        ASSERT_NE(window_widget(2), nullptr) << "the PROG window opens to take the answer";
        EXPECT_TRUE(window_is_shown(2));
        EXPECT_EQ(prog_info_state_of(2).view, prog_view_advanced_times);
        EXPECT_EQ(prog_info_state_of(2).pending, prog_pending_update_choice);
        select_dialog_command(command_key, dialog_key_pressed_bit | a.key);
        for (int pass = 0; pass < 4; ++pass) drain_window_messages();
        EXPECT_FALSE(select_dialog_open());
        EXPECT_EQ(cue_table[7]->entries[0].level, a.level);
        EXPECT_EQ(prog_info_state_of(2).pending, prog_pending_none);
        clear_programmer(0, false);
        drain_engine_queue();
    }
    playback_state.stack[0] = nullptr;
    free_warm_stack(stack);
    unpatch_head(1, true);
    rebuild_patch_indexes();
    drain_engine_queue();
    free_programmer();
}

// ADD FX in the PROG window with an unedited wave shown in the FX EDITOR: the editor follows the
// wave just added. One that holds unsaved edits keeps showing its own.
TEST_F(PatchCuesWiring, TheFxEditorFollowsTheWaveAddedInTheProgWindowUnlessItHoldsEdits) {
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    drain_engine_queue();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    set_show_folder_setting(dir.path() + "/show");
    const std::string fx_folder = (dir.path() + "/show/fx").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fx_folder)));
    FxWave* older = create_fx_wave("Older", 1, 1, 2);
    FxWave* pulse = create_fx_wave("Pulse", 1, 1, 2);
    ASSERT_TRUE(older && pulse);
    older->attributes[0] = pulse->attributes[0] = 0;
    ASSERT_TRUE(save_wave_file((fx_folder + "/Pulse.wve").c_str(), pulse));
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    post_window_message(fx_editor_window_id, message_command, command_open, 0);
    drain_window_messages();
    ASSERT_NE(window_widget(fx_editor_window_id), nullptr);
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "unedited");
        select_head(1);
        choose_fx_wave(older);
        fx_editor_detach_fx(1);
        redraw_window_now(fx_editor_window_id);
        ASSERT_STREQ(console_window(fx_editor_window_id)->title, "FX EDITOR (User FX: Older)");
        // An edit the editor has not saved: a step removed.
        if (edited) console_window(fx_editor_window_id)->callbacks.removeItem(fx_editor_window_id, 0);
        post_window_message(2, message_command, command_open, 0);
        post_window_message(2, message_command, command_soft_button, 206);   // ADD FX
        for (int pass = 0; pass < 4; ++pass) drain_window_messages();
        set_command_line_text((fx_folder + "/Pulse.wve").c_str());   // the chooser's answer
        post_window_message(2, message_command, command_key, window_key_press | 13);
        for (int pass = 0; pass < 4; ++pass) drain_window_messages();
        EXPECT_EQ(current_command_line_message().text, "Added FX");
        redraw_window_now(fx_editor_window_id);
        EXPECT_STREQ(console_window(fx_editor_window_id)->title,
                     edited ? "FX EDITOR (User FX: Older)" : "FX EDITOR (User FX: Pulse)");
        clear_programmer(0, false);
        drain_engine_queue();
    }
    for (int id : {fx_editor_window_id, FILE_MANAGER_WINDOW}) {
        delete window_widget(id);
        set_window_widget(id, nullptr);
    }
    choose_fx_wave(nullptr);
    deselect_all_heads();
    unpatch_head(1, true);
    rebuild_patch_indexes();
    drain_engine_queue();
    free_programmer();
    clear_fx_tables();
    set_show_folder_setting(QString());
}

TEST_F(PatchCuesWiring, TheWindowKeysOpenTheStoreWindows) {
    struct Case {
        uint32_t key;
        int window;
        const char* type;
    };
    // The FX key is also an attribute key of the programmer, which earlier tests leave in use:
    // window 24 opens through its open command.
    for (const Case& c : {Case{192, 5, "GROUP"}, Case{203, 15, "PAGE"}, Case{205, 16, "CUE STORE"},
                          Case{204, 13, "CUE STACK STORE"}, Case{0, 24, "FX"}}) {
        if (c.key) press_panel_key(c.key);
        else post_window_message(c.window, message_command, command_open, 0), drain_window_messages();
        ASSERT_NE(window_widget(c.window), nullptr) << c.type;
        EXPECT_STREQ(console_window(c.window)->type_name, c.type);
        EXPECT_TRUE(window_is_shown(c.window)) << c.type;
        delete window_widget(c.window);
        set_window_widget(c.window, nullptr);
    }
}

TEST_F(PatchCuesWiring, GoOnAPlaybackInTimecodeRecordModeTimesItsStepAndReleaseEndsTheMode) {
    CueStack* stack = make_warm_stack();
    stack->steps[0].step_flags = 0x10000;   // a timecode step
    stack->option_word_1 |= 0x20000000;     // on the console's timecode
    cue_stack_table[3] = stack;
    playback_state.stack[0] = stack;
    press_panel_key(cue_stack_key);
    ASSERT_EQ(cue_stack_window_show_stack(14, 3), 1);
    redraw_window_now(14);
    set_key_down(key_shift, 1);
    post_window_message(14, message_command, command_soft_button, 207);
    drain_window_messages();
    set_key_down(key_shift, 0);
    PlaybackHooks& h = playback_hooks();
    ASSERT_TRUE(h.stack_timecode_recording(stack));
    engine::current_timecode_published = 777;
    playback_state.current_step[0] = 0;
    h.stack_timecode_store_step(0);
    EXPECT_EQ(stack->steps[0].trigger_time, 777u);
    h.stop_stack_timecode_recording(stack);
    EXPECT_FALSE(h.stack_timecode_recording(stack));
    drain_engine_queue();
    engine::current_timecode_published = 0;
    playback_state.stack[0] = nullptr;
    cue_stack_table[3] = nullptr;
    free_warm_stack(stack);
}

// SNAP touched on a busking page whose block holds a tested chase: in the connected console the
// chase's fades that followed their delays take the new crossfade too, so every attribute snaps.
TEST_F(PatchCuesWiring, ASnapCellSnapsEveryFadeOfTheBlocksTestedChase) {
    reset_execute_windows();   // no question or preload left open by another test
    command_mode = 0;
    CueStack* stack = make_warm_stack();
    stack->steps[0].step_flags = step_follows_chase;
    stack->chase_step_ms = 1500;
    stack->chase_crossfade = 128;
    cue_stack_table[3] = stack;
    ASSERT_EQ(test_cue_stack(3, 256, false), 1);
    stack->chase_flags = 0x1f;   // every fade filled its step after its delay
    exec_grid_table[1] = new_exec_grid(1, 1, 2);   // one row of two cells
    add_exec_item(1, 0, 2, 2, "CS3", 1);   // the cue stack item of stack 3, link 1
    add_exec_item(1, 1, 18, 2, "Snap", 1);   // FX parameter Snap, link 1
    send_window_message(execute_window_id, message_command, command_open, 0);
    set_exec_window_page(execute_window_id, 1);
    set_execute_view(execute_window_id, exec_view_execute);
    redraw_window_now(execute_window_id);
    exec_item_press(execute_window_id, 1, 1);   // as a touch, a key or OSC presses the cell
    drain_window_messages();
    EXPECT_EQ(stack->chase_crossfade, 0);
    EXPECT_EQ(stack->pos_fade, stack->chase_xfade_ticks);
    EXPECT_EQ(stack->int_in_fade, stack->chase_xfade_ticks);
    reset_test_state();
    drain_engine_queue();
    engine::release_all_engine_cues();   // the copies the tested chase handed the engine
    drain_engine_queue();
    free_exec_grid(exec_grid_table[1]);
    exec_grid_table[1] = nullptr;
    // The test playback may keep the stack in its slot: nothing may point at it once freed.
    for (uint16_t p = 0; p < playback_count; ++p)
        if (playback_state.stack[p] == stack) playback_state.stack[p] = nullptr;
    for (uint32_t page = 0; page <= max_page_number; ++page)
        for (CueStack*& slot : page_table[page].stacks)
            if (slot == stack) slot = nullptr;
    cue_stack_table[3] = nullptr;
    free_warm_stack(stack);
}

// Button 407 on two stacks, each on its own playback's clock: each stack starts again from the
// time its own clock stopped at, not from the time the other one stopped at.
TEST_F(PatchCuesWiring, EachCueStackShownStartsItsClockAgainFromItsOwnStopTime) {
    CueStack* a = make_warm_stack();
    CueStack* b = new_cue_stack(4);
    b->steps = new_cue_steps(1);
    b->step_count = 1;
    b->steps[0].cue_number = 7;
    b->steps[0].cue_id = 1;
    for (CueStack* s : {a, b}) {
        s->steps[0].step_flags = 0x10000;   // a timecode step on the playback's own clock
        s->stack_flags |= 0x80;
        cue_stack_table[s->number] = s;
    }
    engine::engine_clock_seconds = 5000;
    engine::engine_clock_hundredths = 0;
    for (uint16_t p : {uint16_t(0), uint16_t(1)}) {
        playback_state.stack[p] = p == 0 ? a : b;
        playback_state.active[p] = 1;
        playback_state.start_seconds[p] = 5000;
        playback_state.start_hundredths[p] = 0;
    }
    press_panel_key(cue_stack_key);
    const auto press_407_on = [](uint32_t stack, uint32_t seconds) {
        ASSERT_EQ(cue_stack_window_show_stack(14, stack), 1);
        redraw_window_now(14);
        engine::engine_clock_seconds = seconds;
        post_window_message(14, message_command, command_soft_button, 407);
        drain_window_messages();
    };
    press_407_on(3, 5010);   // A stops at 10 s
    press_407_on(4, 5040);   // B stops at 40 s
    ASSERT_TRUE(a->stack_flags & 0x1000);
    ASSERT_TRUE(b->stack_flags & 0x1000);
    press_407_on(3, 5100);   // A runs on from its own 10 s
    EXPECT_FALSE(a->stack_flags & 0x1000);
    EXPECT_EQ(playback_elapsed_time(0), 1000);
    press_407_on(4, 5100);
    EXPECT_EQ(playback_elapsed_time(1), 4000);
    drain_engine_queue();
    for (uint16_t p : {uint16_t(0), uint16_t(1)}) {
        playback_state.stack[p] = nullptr;
        playback_state.active[p] = 0;
        playback_state.start_seconds[p] = 0;
        playback_state.time_offset_seconds[p] = playback_state.time_offset_hundredths[p] = 0;
    }
    engine::engine_clock_seconds = 0;
    cue_stack_table[3] = cue_stack_table[4] = nullptr;
    free_cue_steps(b->steps, 1);
    free_cue_stack(b);
    free_warm_stack(a);
}

// CAPTURE INPUT (SHIFT and REC OPTIONS) asks the engine for the DMX input and its input check;
// the engine answers both, and at the check's end the input of the selected heads is in the
// programmer, except a channel whose input flickered between 0 and full (nothing drives it).
TEST_F(PatchCuesWiring, CaptureInputOnTheProgWindowGrabsTheSelectedHeadsInput) {
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    drain_engine_queue();
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Dim"), 1);
    ASSERT_EQ(patch_personality_at(2, 2, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    select_head(1);
    select_head(2);
    press_panel_key(programmer_key);
    ASSERT_NE(window_widget(2), nullptr);
    set_key_down(key_shift, 1);
    post_window_message(2, message_command, command_soft_button, 208);
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    set_key_down(key_shift, 0);
    EXPECT_EQ(current_command_line_message().text, "Capturing input to programmer for selected heads.");
    ASSERT_TRUE(input_capture_pending);
    // The engine: its input holds 200 on channel 1 throughout, channel 2 flickers.
    engine::engine_init();
    engine::es.engine_channel_buffers.dmx_input[0] = 200;
    engine::drain_engine_commands();
    for (uint32_t step = 0; step < engine::input_check_steps; ++step) {
        engine::es.engine_channel_buffers.dmx_input[1] = step & 1 ? 255 : 0;
        engine::run_dmx_test();
    }
    engine::process_engine_events();
    EXPECT_EQ(current_command_line_message().text, "Grabbed input to programmer");
    EXPECT_TRUE(channel_slot_table[1].selection_flags & prog_in_programmer);
    EXPECT_EQ(channel_slot_table[1].value, 200);
    EXPECT_FALSE(channel_slot_table[2].selection_flags & prog_in_programmer);
    engine::es.engine_channel_buffers.dmx_input[0] = engine::es.engine_channel_buffers.dmx_input[1] = 0;
    drain_engine_queue();
    deselect_all_heads();
    clear_programmer(0, false);
    unpatch_head(1, true);
    unpatch_head(2, true);
    rebuild_patch_indexes();
    drain_engine_queue();
    free_programmer();
}

// The CUE window on the connected console: VIEW FX lays out the playing cue's FX, and a speed typed
// on the all-FX row with Enter changes the cue's FX and sends them to the playback in the engine.
TEST_F(PatchCuesWiring, TheCueWindowsFxViewShowsTheCuesFxAndSetSendsThemToTheEngine) {
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    drain_engine_queue();
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    CueStack* stack = make_warm_stack();
    static FxWave wave{};
    std::snprintf(wave.name, sizeof wave.name, "%s", "Circle");
    wave.attribs = 1;
    FxInstance* fx = new_fx_instance(1, 0, 0, 0);
    fx->wave = &wave;
    fx->channels[0] = FxChannelEntry{1, 1000, 0, 100, 0, 0};
    fx->period_ms = 1000;
    cue_table[7]->fx_list = fx;
    cue_table[7]->fx_count = 1;
    selected_playback = 0;
    playback_state.stack[0] = stack;
    press_panel_key(cue_key);
    ASSERT_NE(window_widget(12), nullptr);
    post_window_message(12, message_command, command_soft_button, 202);   // VIEW FX
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    redraw_window_now(12);
    ConsoleWindow* w = console_window(12);
    ASSERT_EQ(w->rows, 4u) << "the all-FX row, then the FX's blank, wave and parameter rows";
    WindowCell cell{};
    w->callbacks.itemText(12, 2 * w->columns, &cell);
    EXPECT_STREQ(cell.text2, "Circle");
    drain_engine_queue();
    w->cursor = 2;   // the all-FX row's speed
    set_command_line_text("2");
    command_mode = mode_set;
    post_window_message(12, message_command, command_key, window_key_press | 13);
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    command_mode = 0;
    EXPECT_EQ(fx->period_ms, 2000u);
    bool sent = false;
    for (engine::EngineCommand c;;) {
        engine::take_engine_command(c);
        if (!c.type) break;
        if (c.type != engine::cmd_cue_fx_update) continue;
        sent = engine::low16(c.args[0]) == 0 && engine::high16(c.args[0]) == 7;
        auto* copy = engine::get_pointer<FxInstance>(c, 2);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->period_ms, 2000u) << "the engine gets the changed FX";
        engine::free_fx_instance_list(copy);
    }
    EXPECT_TRUE(sent);
    cue_window_state() = CueWindowState{};
    playback_state.stack[0] = nullptr;
    free_warm_stack(stack);
    unpatch_head(1, true);
    rebuild_patch_indexes();
    drain_engine_queue();
    free_programmer();
}

// SELECT of a stored FX in the FX window puts it in the programmer; the PROG window, open on its FX
// view, puts its cursor on that FX's parameters.
TEST_F(PatchCuesWiring, AnFxTakenFromTheFxStoreComesIntoViewInTheProgWindow) {
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    drain_engine_queue();
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Dim"), 1);
    ASSERT_EQ(patch_personality_at(2, 2, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    FxInstance* held = new_fx_instance(1, 0, 0, 0);
    held->channels[0] = FxChannelEntry{1, 1000, 0, 100, 0, 0};
    programmer_cue->fx_list = held;
    programmer_cue->fx_count = 1;
    Fx* stored = new_fx(2, 0, 0);
    stored->cue_number = 9;
    fx_table[2] = stored;
    cue_table[9] = new_cue(9, 1, 0);
    cue_table[9]->entries[0] = {2, 255, 0, 0};
    FxInstance* body = new_fx_instance(1, 0, 0, 0);
    body->channels[0] = FxChannelEntry{2, 1000, 0, 100, 0, 0};
    cue_table[9]->fx_list = body;
    cue_table[9]->fx_count = 1;
    press_panel_key(programmer_key);
    ASSERT_NE(window_widget(2), nullptr);
    post_window_message(2, message_command, command_soft_button, 202);   // VIEW FX
    post_window_message(24, message_command, command_open, 0);
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    ASSERT_NE(window_widget(24), nullptr);
    redraw_window_now(24);
    console_window(24)->cursor = 1;   // stored FX 2
    command_mode = 0;
    post_window_message(24, message_command, command_key, window_key_press | 13);
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    ASSERT_EQ(programmer_cue->fx_count, 2u);
    redraw_window_now(2);
    const ConsoleWindow* w = console_window(2);
    // The all-FX row, then blank, name and parameters per FX: the new FX's parameters are row 6.
    EXPECT_EQ(w->cursor / w->columns, 6u);
    delete window_widget(24);
    set_window_widget(24, nullptr);
    prog_info_state_of(2) = ProgInfoState{};
    fx_table[2] = nullptr;
    free_fx(stored);
    free_cue(cue_table[9]);
    cue_table[9] = nullptr;
    unpatch_head(1, true);
    unpatch_head(2, true);
    rebuild_patch_indexes();
    drain_engine_queue();
    free_programmer();
}

// The CUE window's FX encoder buttons work on the cue's FX, the first FX count of its list, and a
// crossfade typed for encoder button 406 keeps its fraction of a per cent.
TEST_F(PatchCuesWiring, TheCueWindowsFxEncoderButtonsChangeTheCuesFxOnlyAndTakeATypedFractionalCrossfade) {
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    drain_engine_queue();
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    CueStack* stack = make_warm_stack();
    static FxWave wave{};
    std::snprintf(wave.name, sizeof wave.name, "%s", "Circle");
    wave.attribs = 1;
    FxInstance* fx = new_fx_instance(1, 0, 0, 0);
    FxInstance* beyond = new_fx_instance(1, 0, 0, 0);   // linked past the cue's FX count
    for (FxInstance* f : {fx, beyond}) {
        f->wave = &wave;
        f->channels[0] = FxChannelEntry{1, 1000, 0, 100, 0, 0};
        f->period_ms = 1000;
    }
    fx->next = beyond;
    cue_table[7]->fx_list = fx;
    cue_table[7]->fx_count = 1;
    selected_playback = 0;
    playback_state.stack[0] = stack;
    press_panel_key(cue_key);
    ASSERT_NE(window_widget(12), nullptr);
    post_window_message(12, message_command, command_soft_button, 202);   // VIEW FX
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    redraw_window_now(12);
    struct Press {
        const char* typed;
        uint16_t xfade;   // tenths of a per cent
    } presses[] = {{"12.5", 125}, {"40", 400}, {"150", 1000}};
    for (const Press& p : presses) {
        set_command_line_text(p.typed);
        command_mode = mode_set;
        post_window_message(12, message_command, command_soft_button, 406);
        for (int pass = 0; pass < 4; ++pass) drain_window_messages();
        EXPECT_EQ(fx->xfade, p.xfade) << p.typed;
        EXPECT_EQ(command_mode & mode_set, 0) << "the typed value is used up";
    }
    EXPECT_EQ(beyond->xfade, 0u) << "not an FX of the cue";
    drain_engine_queue();
    fx->next = nullptr;
    engine::free_fx_instance_list(beyond);
    cue_window_state() = CueWindowState{};
    playback_state.stack[0] = nullptr;
    command_mode = 0;
    free_warm_stack(stack);
    unpatch_head(1, true);
    rebuild_patch_indexes();
    drain_engine_queue();
    free_programmer();
}

// In Simple console mode the PATCH key opens the Heads view with the placement columns, and VIEW
// CHANS keeps it there.
TEST_F(PatchCuesWiring, InSimpleConsoleModeThePatchWindowKeepsToItsHeadsViewWithPlacementColumns) {
    set_setup_value(setup_option_id("Console mode (advanced settings)"), 1);
    press_panel_key(patch_key);
    ASSERT_NE(window_widget(3), nullptr);
    post_window_message(3, message_command, command_soft_button, 201);
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    redraw_window_now(3);
    EXPECT_EQ(console_window(3)->view & 0xff, 1);
    EXPECT_STREQ(console_window(3)->column_titles[8], "X Pos");
    EXPECT_STREQ(console_window(3)->column_titles[13], "Z Rot");
    set_setup_value(setup_option_id("Console mode (advanced settings)"), 0);
}

TEST_F(PatchCuesWiring, ViewCueStackOnAPlaybackCellOpensTheCueStackWindowOnItsStack) {
    CueStack* stack = make_warm_stack();
    cue_stack_table[3] = stack;
    page_table[1].stacks[0] = stack;
    press_panel_key(playbacks_key);
    redraw_window_now(playback_window_id);
    console_window(playback_window_id)->cursor = 0;   // PB1
    post_window_message(playback_window_id, message_command, command_soft_button, 204);
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    ASSERT_NE(window_widget(14), nullptr);
    EXPECT_TRUE(window_is_shown(14));
    EXPECT_EQ(cue_stack_window_state(14).locked_stack, 3);
    page_table[1].stacks[0] = nullptr;
    cue_stack_table[3] = nullptr;
    reset_cue_stack_windows();
    free_warm_stack(stack);
}

// The GROUP window's cells show a gelled dimmer by its gel and another head by its icon, a group by
// its icon unless its first head is a gelled dimmer and the icon a head icon, and a group's kept
// element choice after its head count.
TEST_F(PatchCuesWiring, TheGroupWindowsCellsShowGelsIconsAndTheKeptElementChoice) {
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    drain_engine_queue();
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Dim"), 1);
    ASSERT_EQ(patch_personality_at(2, 2, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    channel_slot_table[1].gel = 106;
    const uint32_t head_icon = head_icon_id(2), own_icon = 0x22000005;
    ASSERT_EQ(head_icon >> 24, 0x21u) << "a dimmer has a head icon";
    enum Picture { none, gel, icon };
    auto expect_picture = [](const WindowCell& c, Picture p, uint32_t media, const std::string& where) {
        EXPECT_EQ((c.cell_flags & cell_colour_dot) != 0, p == gel) << where;
        EXPECT_EQ((c.cell_flags & cell_picture) != 0, p == icon) << where;
        if (p != none) {
            EXPECT_EQ(c.media, media) << where;
        }
    };
    const struct {
        uint32_t head;
        std::vector<uint32_t> elements;
        uint32_t icon;
        const char* count;
        Picture picture;
        uint32_t media;
    } groups[] = {{1, {}, 0, "1", gel, gel_colour_rgb(106)},
                  {1, {}, head_icon, "1", gel, gel_colour_rgb(106)},
                  {1, {}, own_icon, "1", icon, own_icon},
                  {2, {0, 1, 1}, head_icon, "1.all", icon, head_icon},
                  {2, {0, 1}, 0, "1.", none, 0},
                  {2, {0, 1, 0, 1}, 0, "1.", none, 0}};
    const uint32_t group_count = sizeof groups / sizeof groups[0];
    for (uint32_t g = 1; g <= group_count; ++g) {
        Group* group = new_group(uint16_t(g), 1);
        ASSERT_NE(group, nullptr);
        group->members[0] = groups[g - 1].head;
        group->icon = groups[g - 1].icon;
        const std::vector<uint32_t>& e = groups[g - 1].elements;
        if (!e.empty()) {
            group->subselection = static_cast<uint32_t*>(std::malloc(e.size() * sizeof(uint32_t)));
            std::copy(e.begin(), e.end(), group->subselection);
            group->subselection_count = uint32_t(e.size());
        }
        group_table[g] = group;
    }
    post_window_message(group_window_id, message_command, command_open, 0);
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    ASSERT_NE(window_widget(group_window_id), nullptr);
    redraw_window_now(group_window_id);
    for (uint32_t g = 1; g <= group_count; ++g) {
        WindowCell c{};
        group_window_item_text(group_window_id, g - 1, &c);
        const std::string where = "group " + std::to_string(g);
        EXPECT_STREQ(c.text3, groups[g - 1].count) << where;
        expect_picture(c, groups[g - 1].picture, groups[g - 1].media, where);
    }
    post_window_message(group_window_id, message_command, command_soft_button, 201);   // VIEW HEADS
    for (int pass = 0; pass < 4; ++pass) drain_window_messages();
    redraw_window_now(group_window_id);
    for (uint32_t head : {1u, 2u}) {
        WindowCell c{};
        group_window_item_text(group_window_id, head - 1, &c);
        expect_picture(c, head == 1 ? gel : icon, head == 1 ? gel_colour_rgb(106) : head_icon,
                       "head " + std::to_string(head));
    }
    for (uint32_t g = 1; g <= group_count; ++g) delete_group(g);
    delete window_widget(group_window_id);
    set_window_widget(group_window_id, nullptr);
    channel_slot_table[1].gel = 0;
    unpatch_head(1, true);
    unpatch_head(2, true);
    rebuild_patch_indexes();
    drain_engine_queue();
    free_programmer();
}
