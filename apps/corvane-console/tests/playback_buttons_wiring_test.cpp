// The playback buttons of the front panel, pressed as the panel sends them (into the input ring,
// taken by the next base-task pass), on the connected console: what they do to the playbacks and
// to the DMX the engine puts out.
#include "apps/corvane-console/console_wiring.h"
#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/input_events.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/console_services.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/masters.h"
#include "core/programmer/page_changes.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tap_tempo.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/show/page_table.h"
#include "core/files/settings_record.h"
#include "core/output/universe_settings.h"
#include "core/show/cue_table.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/vis_settings_seam.h"
#include "core/input/shell_state.h"
#include "core/input/window_ids.h"
// After the core headers: Qt's keywords.
#include "console/cues/cue_stack_state.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_records.h"
#include "console/windows/item_operations.h"
#include "console/cues/execute_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace playback_test;

constexpr uint32_t flash_of(uint16_t p) { return key_flash_1 + p; }
constexpr uint32_t pause_of(uint16_t p) { return key_pause_1 + p; }
constexpr uint32_t go_of(uint16_t p) { return key_go_1 + p; }
constexpr uint32_t select_of(uint16_t p) { return key_select_1 + p; }

constexpr uint32_t tap_to_time_buttons = 79;   // "Tap to time buttons": 2 "S buttons"

std::vector<std::string> exec_presses;
int exec_item_answer = 1;
int record_exec_press(uint16_t p, uint16_t key, bool pressed) {
    exec_presses.push_back(std::to_string(p) + "," + std::to_string(key) + "," + std::to_string(pressed ? 1 : 0));
    return exec_item_answer;
}
std::vector<std::string> swap_messages;
std::vector<std::string> opened_windows;
int record_window_message(const HookArgs& a) {
    const bool cue_windows = a.a == window_cue || a.a == window_cue_stack;
    if (cue_windows && a.b == message_command && a.c == command_open) opened_windows.push_back(std::to_string(a.a));
    return 1;
}
std::vector<std::vector<uint8_t>> wing_messages;
int record_wing_row(const HookArgs& a) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(a.text);
    if (a.a == 4) wing_messages.emplace_back(bytes, bytes + a.out_size);
    return 1;
}

// The text of a legend message to wing position `position` (its 12 cells), or "" when none went.
std::string legend_cells_of(const char* text) {
    uint8_t cells[12];
    legend_cells(text, cells);
    std::string out;
    for (uint8_t c : cells) out += char(c & 0x7f);
    return out;
}
std::string legend_sent_to(uint32_t position) {
    std::string text;
    for (const auto& m : wing_messages)
        if (m.size() == 15 && m[0] == 0x3c && m[1] == (0x80 | position)) {
            text.clear();
            for (size_t i = 2; i < 14; ++i) text += char(m[i] & 0x7f);
        }
    return text;
}

class PlaybackButtons : public PlaybackFixture {
protected:
    void SetUp() override {
        // The base task's passes may show windows.
        widget_test_application();
        PlaybackFixture::SetUp();
        connect_console_program();
        for (auto& page : current_pages) page = 1;
        engine::reset_all_faders();
        patch(1, engine::ch_intensity);
        patch(2, engine::ch_intensity);
        make_cue(1, {{1, 255}, {2, 0}});
        make_cue(2, {{1, 0}, {2, 255}});
        make_cue(3, {{1, 100}, {2, 100}});
        exec_presses.clear();
        drain();
    }
    void TearDown() override {
        for (const uint32_t id : std::initializer_list<uint32_t>{opt_s_go_pause, opt_go_pause_exec_grid, opt_split_crossfade, opt_follows_last_touched,
                            tap_to_time_buttons, opt_playback_sync_type})
            set_setup_value(id, 0);
        reset_subsystem_hooks();
        reset_base_stage_functions();
        engine::engine_event_handlers() = engine::EngineEventHandlers{};
        PlaybackFixture::TearDown();
    }
    // Cues 1, 2 and 3 as steps waiting for GO, on page 1 of playback p, loaded.
    CueStack* three_steps(uint16_t number, uint16_t p, uint32_t a = 0, uint32_t b = 0) {
        CueStack* s = make_stack(number, {{1, step_wait_for_go}, {2, step_wait_for_go}, {3, step_wait_for_go}}, a, b);
        place(1, p, s);
        drain();
        return s;
    }
    CueStack* one_step(uint16_t number, uint16_t p, uint32_t a = 0, uint32_t b = 0) {
        CueStack* s = make_stack(number, {{1, step_wait_for_go}}, a, b);
        place(1, p, s);
        drain();
        return s;
    }
    // A key of the front panel, or of wing 1.
    static void key(uint32_t code, bool pressed, bool wing = false) {
        InputEvent e{};
        e.type = wing ? input_wing_key : input_board_key;
        if (wing) {
            uint32_t button = 0;
            while (button < 131 && wing_key_code(0, button, false) != code) ++button;
            e.w[0] = 0;
            e.w[1] = uint16_t(button);
            e.w[2] = pressed ? 1 : 0;
        } else {
            e.w[0] = uint16_t(board_key_for_code(code));
            e.w[1] = pressed ? 1 : 0;
        }
        ASSERT_EQ(post_input_event(e), 1);
        run_base_task();
    }
    static void tap(uint32_t code, bool wing = false) {
        key(code, true, wing);
        key(code, false, wing);
    }
    // Engine ticks enough for a step without fade to reach the output.
    void settle() { ticks(3); }
};

TEST_F(PlaybackButtons, GoActivatesAndStepsOnAndTheOutputFollows) {
    three_steps(10, 0);
    tap(go_of(0));
    settle();
    EXPECT_EQ(playback_state.active[0], 1);
    EXPECT_EQ(out(1), 255);
    tap(go_of(0));
    settle();
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(out(2), 255);
}

TEST_F(PlaybackButtons, SelectWithGoOrPauseStepsWithoutFadeOrPausesByTheOption) {
    struct Case {
        const char* what;
        uint32_t s_go_pause;
        uint16_t playback;
        bool pause_key;        // S + PAUSE instead of S + GO
        uint16_t step_after;   // the current step after the press, from step 1
        uint16_t control;      // the control code the engine was sent for it
    };
    // The step reached has finished its fade, so it is halted: a PAUSE on it goes back a step.
    const uint16_t without_fade = pc_jump | pc_without_fade, back = pc_jump | pc_back;
    const Case cases[] = {
        {"main playback, option No: S + GO goes to the next step without fade", 0, 0, false, 2, without_fade},
        {"main playback, option Wings: still the next step", 1, 0, false, 2, without_fade},
        {"wing playback, option Wings: S + GO is PAUSE", 1, 10, false, 0, back},
        {"main playback, option All Playbacks: S + GO is PAUSE", 2, 0, false, 0, back},
        {"S + PAUSE goes to the previous step without fade", 0, 0, true, 0, without_fade},
    };
    uint16_t number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_setup_value(opt_s_go_pause, c.s_go_pause);
        const uint16_t p = c.playback;
        three_steps(number++, p);
        const bool wing = p >= 10;
        tap(wing ? 360 : go_of(p), wing);
        tap(wing ? 360 : go_of(p), wing);
        settle();
        ASSERT_EQ(playback_state.current_step[p], 1);
        EXPECT_EQ(out(2), 255);
        const uint32_t select = wing ? 372 : select_of(p);
        const uint32_t button = c.pause_key ? (wing ? 468 : pause_of(p)) : (wing ? 360 : go_of(p));
        key(select, true, wing);
        key(button, true, wing);
        const std::vector<EngineCommand> controls = queued(engine::cmd_playback_control);
        key(button, false, wing);
        key(select, false, wing);
        EXPECT_EQ(playback_state.current_step[p], c.step_after);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(engine::low16(controls[0].args[0]), p);
        EXPECT_EQ(engine::high16(controls[0].args[0]), c.step_after);
        EXPECT_EQ(engine::low16(controls[0].args[1]), c.control);
        settle();
        // The steps taken without fade are on the wire at once.
        const uint8_t level_1[] = {255, 0, 100};
        EXPECT_EQ(out(1), level_1[c.step_after]);
        engine::engine_post_reset_all_playbacks();
        tick();
        clear_page_table();
        reset_playbacks_and_masters();
        drain();
    }
}

TEST_F(PlaybackButtons, FlashAndPauseKeysActivateAndReleaseByTheStacksOptions) {
    struct Press {
        uint32_t key;
        bool down;
        uint8_t level_1;   // channel 1 on the wire afterwards
        bool active;
    };
    struct Case {
        const char* what;
        uint32_t a, b;
        uint16_t fader;   // the fader's level before the first press
        std::vector<Press> presses;
    };
    const uint32_t flash = flash_of(2), pause = pause_of(2), go = go_of(2);
    const Case cases[] = {
        {"activates while held, released when let go", sa_flash_activates | sa_flash_releases, 0, 0,
         {{flash, true, 255, true}, {flash, false, 0, false}}},
        {"a fader that activated it keeps it after the flash", sa_fader_activates | sa_fader_releases | sa_fader_controls_htp |
             sa_flash_activates | sa_flash_releases, 0, 256,
         {{flash, true, 255, true}, {flash, false, 255, true}}},
        {"Flash toggles: on at the first press, off at the next", sa_flash_toggles, 0, 0,
         {{flash, true, 255, true}, {flash, false, 255, true}, {flash, true, 0, false}, {flash, false, 0, false}}},
        {"Pause releases", 0, sb_pause_releases, 0,
         {{go, true, 255, true}, {go, false, 255, true}, {pause, true, 0, false}, {pause, false, 0, false}}},
        {"Flash acts as Go/Pause: a GO on the press, nothing on the release", sa_flash_go_pause, 0, 0,
         {{flash, true, 255, true}, {flash, false, 255, true}, {flash, true, 0, true}}},
    };
    uint16_t number = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        three_steps(number++, 2, c.a, c.b);
        if (c.fader) set_playback_fader_level(2, c.fader);
        settle();
        int n = 0;
        for (const Press& press : c.presses) {
            SCOPED_TRACE(++n);
            key(press.key, press.down);
            settle();
            EXPECT_EQ(out(1), press.level_1);
            EXPECT_EQ(playback_state.active[2] != 0, press.active);
        }
        engine::engine_post_reset_all_playbacks();
        tick();
        clear_page_table();
        reset_playbacks_and_masters();
        drain();
    }
}

TEST_F(PlaybackButtons, WithTapToTimeOnTheSButtonsAPressTapsAndShiftSelects) {
    three_steps(50, 3);
    set_setup_value(tap_to_time_buttons, 2);
    run_base_task();
    selected_playback = 0;
    tap(select_of(3));
    EXPECT_EQ(playback_tap_records[3].count, 1);
    EXPECT_EQ(selected_playback, 0);
    EXPECT_EQ(current_command_line_message().text, "TAP (press SHIFT+S to select)");
    EXPECT_FALSE(current_command_line_message().error);
    key(key_shift, true);
    tap(select_of(3));
    key(key_shift, false);
    EXPECT_EQ(selected_playback, 3);
    EXPECT_EQ(playback_tap_records[3].count, 1);
}

// Tapping S after a pause of two beats starts a new tempo: the base task forgets the old taps of a
// running playback, so the pause is not timed as a beat.
TEST_F(PlaybackButtons, TapsOfARunningPlaybackPausedForTwoBeatsAreForgotten) {
    three_steps(50, 3);
    set_setup_value(tap_to_time_buttons, 2);
    run_base_task();
    tap(go_of(3));
    settle();
    ASSERT_TRUE(playback_state.active[3]);
    tap(select_of(3));
    ticks(20);
    tap(select_of(3));
    ASSERT_EQ(playback_tap_records[3].count, 2);
    ticks(30);   // one and a half beats: still tapping
    run_base_task();
    EXPECT_EQ(playback_tap_records[3].count, 2);
    ticks(30);
    run_base_task();
    EXPECT_EQ(playback_tap_records[3].count, 0);
    tap(select_of(3));
    EXPECT_EQ(playback_tap_records[3].count, 1);
    playback_tap_records[3] = TapTempo{};
}

TEST_F(PlaybackButtons, GoAndPauseOfMainPlaybacksRunExecGridOneWhereTheOptionsSay) {
    playback_hooks().exec_grid_playback_button = &record_exec_press;
    struct Case {
        const char* what;
        bool option;        // "Playback Go/Pause use Exec Grid 1"
        int steps;          // 0: no stack
        uint32_t b;
        uint16_t playback;
        uint32_t key;
        int answer;         // the grid: 1 it has the item, 0 not
        std::vector<std::string> presses;
        bool went;          // the playback went on
    };
    const Case cases[] = {
        {"empty playback with the option", true, 0, 0, 4, go_of(4), 1, {"4,8,1", "4,8,0"}, false},
        {"empty playback without it", false, 0, 0, 4, go_of(4), 1, {}, false},
        {"one step with the option: the grid's", true, 1, 0, 4, go_of(4), 1, {"4,8,1", "4,8,0"}, false},
        {"one step, the grid has no item: its own GO", true, 1, 0, 4, go_of(4), 0, {"4,8,1", "4,8,0"}, true},
        {"three steps with the option: its own GO", true, 3, 0, 4, go_of(4), 1, {}, true},
        {"three steps with Go uses Exec Grid 1", false, 3, sb_go_exec_grid, 4, go_of(4), 1, {"4,8,1", "4,8,0"}, false},
        {"PAUSE of one step with the option", true, 1, 0, 4, pause_of(4), 1, {"4,9,1", "4,9,0"}, false},
    };
    uint16_t number = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_setup_value(opt_go_pause_exec_grid, c.option ? 1 : 0);
        exec_item_answer = c.answer;
        exec_presses.clear();
        if (c.steps == 3) three_steps(number++, c.playback, 0, c.b);
        else if (c.steps == 1) one_step(number++, c.playback, 0, c.b);
        tap(c.key);
        EXPECT_EQ(exec_presses, c.presses);
        EXPECT_EQ(playback_state.active[c.playback] != 0, c.went);
        engine::engine_post_reset_all_playbacks();
        tick();
        clear_page_table();
        reset_playbacks_and_masters();
        drain();
    }
}

TEST_F(PlaybackButtons, UnderASplitCrossfadeTheGoAndPauseOfPb9AndPb10WorkTheSelectedPlaybacksCrossfade) {
    three_steps(70, 1);
    tap(go_of(1));
    selected_playback = 1;
    set_setup_value(opt_split_crossfade, 1);
    run_base_task();
    // PAUSE starts the crossfade, which the two halves (both down here) take on at once.
    tap(pause_of(9));
    EXPECT_NE(playback_state.xfade_state[1], xf_off);
    EXPECT_EQ(playback_state.stack[9], nullptr);
    tap(go_of(8));
    EXPECT_EQ(playback_state.xfade_state[1], xf_off);
    // Its own playback's GO is not run.
    EXPECT_EQ(playback_state.current_step[1], 0);
}

TEST_F(PlaybackButtons, ASwappingFlashSendsTheSwapStateUnderSwapSync) {
    swap_messages.clear();
    playback_hooks().sync_send_swop_mode = [](bool on) { swap_messages.push_back(on ? "mode on" : "mode off"); };
    playback_hooks().sync_send_swop = [](uint16_t p, bool on) {
        swap_messages.push_back(std::to_string(p) + (on ? " on" : " off"));
    };
    one_step(80, 5, sa_flash_activates | sa_flash_releases);
    set_setup_value(opt_playback_sync_type, 2);
    run_base_task();
    add_swap_mode = true;
    key(flash_of(5), true);
    settle();
    EXPECT_EQ(playback_state.swop[5], 1);
    EXPECT_EQ(out(1), 255);
    key(flash_of(5), false);
    settle();
    EXPECT_EQ(playback_state.swop[5], 0);
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(swap_messages, (std::vector<std::string>{"mode on", "5 on", "mode off", "5 off"}));
}

// The SWAP/ADD key is the mode the FLASH buttons read: while it is on a flash swaps, and the
// playback's flash lamp shows it.
TEST_F(PlaybackButtons, TheSwapAddKeyMakesTheFlashButtonsSwap) {
    one_step(80, 5, sa_flash_activates | sa_flash_releases);
    run_base_task();
    for (const bool swapping : {true, false}) {
        SCOPED_TRACE(swapping ? "SWAP/ADD on" : "SWAP/ADD off");
        key(key_swap_add, true);
        key(key_swap_add, false);
        EXPECT_EQ(add_swap_mode, swapping);
        key(flash_of(5), true);
        settle();
        EXPECT_EQ(playback_state.swop[5], swapping ? 1 : 0);
        EXPECT_EQ(out(1), 255);
        key(flash_of(5), false);
        settle();
        EXPECT_EQ(playback_state.swop[5], 0);
    }
}

TEST_F(PlaybackButtons, AStackThatAlwaysSwapsMakesItsFlashButtonASwapWhenItIsLoaded) {
    one_step(90, 6, sa_flash_always_swaps);
    EXPECT_EQ(engine::control_surface().fader_buttons[6][0].function, 2u);
    one_step(91, 6);
    EXPECT_EQ(engine::control_surface().fader_buttons[6][0].function, 12u);
}

TEST_F(PlaybackButtons, ASplitWingsKeysTakeTheStacksColourTagUnderPlaybackColTags) {
    // Wing 1 is fitted on USB row 4, split, beside a panel module; the base task's device scan
    // finds no such hardware, so it is fitted again before each press.
    auto fit_wing = [] {
        panel_hardware.rows[4].present = true;
        panel_hardware.rows[4].device_type = panel_wing;
        panel_hardware.rows[4].wing = 0;
        panel_hardware.wings[0].row = 4;
        wing_detected_state[0] = 1;
        wing_setup_word[0] = wing_split;
        clear_lamp_caches();
        set_wing_rgb(0, 0, 0x123456);   // any colour but the expected, so that the expected is a change
    };
    set_setup_value(opt_wings_and_interfaces, 2);
    set_subsystem_hook(SubsystemHook::panel_module_detected, [](const HookArgs&) { return 1; });
    set_subsystem_hook(SubsystemHook::write_usb_device, &record_wing_row);
    // The pass's device search would find no such wing and take it away before the press is read.
    set_subsystem_hook(SubsystemHook::search_usb_devices, [](const HookArgs&) { return 0; });
    struct Case {
        const char* what;
        uint32_t tags;   // "Playback col tags": 0 None, 1 Default, 2 User
        uint32_t a, b;
        uint8_t red, green, blue;   // the LED's bytes as sent
    };
    const Case cases[] = {
        {"Default, an Intensity Master is red", 1, sa_intensity_master, 0, 0xff, 0x80, 0x80},
        {"Default, a Speed Master is orange", 1, sa_speed_master, 0, 0xff, 0x80 | 0x52, 0x80},
        {"Default, a manual crossfade stack", 1, 0, sb_fader_manual_xfade, 0x80, 0x80 | 0x41, 0x80 | 0x41},
        {"Default, a plain stack is white", 1, 0, 0, 0xff, 0xff, 0xff},
        {"User: the default white", 2, sa_intensity_master, 0, 0xff, 0xff, 0xff},
        {"None: no colour", 0, sa_intensity_master, 0, 0x80, 0x80, 0x80},
    };
    uint16_t number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_setup_value(opt_playback_col_tags, c.tags);
        one_step(number++, 10, c.a, c.b);
        fit_wing();
        wing_messages.clear();
        tap(360, true);   // its GO
        std::vector<uint8_t> led;
        for (const auto& m : wing_messages)
            if (m.size() == 5 && m[0] == 0x14 && m[1] == 0x80) led = m;
        ASSERT_EQ(led.size(), 5u);
        EXPECT_EQ(led[2], c.red);
        EXPECT_EQ(led[3], c.green);
        EXPECT_EQ(led[4], c.blue);
        engine::engine_post_reset_all_playbacks();
        tick();
        clear_page_table();
        reset_playbacks_and_masters();
        drain();
    }
    set_setup_value(opt_playback_col_tags, 0);
    set_setup_value(opt_wings_and_interfaces, 0);
    wing_setup_word[0] = 0;
    clear_panel_hardware();
}

TEST_F(PlaybackButtons, SPressedTwiceWithinHalfASecondOpensTheCueStackWindowOnItsStack) {
    set_subsystem_hook(SubsystemHook::post_window_message, &record_window_message);
    struct Case {
        const char* what;
        uint16_t second;   // the playback of the second press
        int ticks_between;
        bool shift;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"twice at once: the cue stack window", 3, 0, false, {"14"}},
        {"twice within 16 ticks", 3, 16, false, {"14"}},
        {"17 ticks apart: too slow", 3, 17, false, {}},
        {"another playback's S", 4, 0, false, {}},
        {"SHIFT on the second: the cue window", 3, 0, true, {"12"}},
    };
    CueStack* s = three_steps(110, 3);
    three_steps(111, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ticks(20);   // apart from the case before
        opened_windows.clear();
        cue_stack_window_state(cue_stack_window_id).locked_stack = 0;
        tap(select_of(3));
        ticks(c.ticks_between);
        if (c.shift) key(key_shift, true);
        tap(select_of(c.second));
        if (c.shift) key(key_shift, false);
        EXPECT_EQ(opened_windows, c.opened);
        if (!c.opened.empty()) {
            EXPECT_EQ(cue_stack_window_state(cue_stack_window_id).locked_stack, s->number);
        }
    }
}

TEST_F(PlaybackButtons, SHeldLongLinksTheCueStackOrCueWindowToItsPlaybackUntilLetGo) {
    struct Case {
        const char* what;
        int steps;
        int held_ticks;
        uint16_t window;          // the window the long press linked, 0 none
        uint16_t selected_after;  // once S is let go
    };
    const Case cases[] = {
        {"three steps: the cue stack window", 3, 16, 14, 0},
        {"one step: the cue window", 1, 16, 12, 0},
        {"15 ticks is no long press: the press selects", 3, 15, 0, 3},
    };
    uint16_t number = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CueStack* s = c.steps == 3 ? three_steps(number++, 3) : one_step(number++, 3);
        selected_playback = 0;
        cue_stack_window_state(cue_stack_window_id).locked_stack = 0;
        key(select_of(3), true);
        ticks(c.held_ticks);
        run_base_task();
        EXPECT_EQ(select_hold_window, c.window);
        if (c.window) {
            EXPECT_EQ(selected_playback, 3);
            EXPECT_TRUE(console_window(c.window)->state & window_temporary) << "held open while S is held";
        }
        if (c.window == 14) {
            EXPECT_EQ(cue_stack_window_state(cue_stack_window_id).locked_stack, s->number);
        }
        key(select_of(3), false);
        EXPECT_EQ(selected_playback, c.selected_after);
        EXPECT_EQ(select_held_playback, no_select_held);
        EXPECT_EQ(select_hold_window, 0);
        if (c.window) {
            EXPECT_FALSE(console_window(c.window)->state & window_temporary) << "put away again when S is let go";
        }
        ticks(20);   // no double press with the next case
    }
}

// The commands queued for the visualiser's preview slot, as (type, step) for step controls.
std::vector<std::pair<uint16_t, uint16_t>> preview_commands(const std::vector<engine::EngineCommand>& cs) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (const engine::EngineCommand& c : cs)
        if (engine::low16(c.args[0]) == 208 &&
            (c.type == engine::cmd_load_playback || c.type == engine::cmd_activate_playback || c.type == engine::cmd_playback_control))
            out.emplace_back(c.type, c.type == engine::cmd_playback_control ? engine::high16(c.args[0]) : 0);
    return out;
}

// With the visualiser's preview on long S, S held a second shows that playback in the visualiser:
// slot 208 plays its stack at the step its next GO plays; letting go gives back the output source
// and the playback selected before.
TEST_F(PlaybackButtons, SHeldASecondShowsThePlaybacksNextGoInTheVisualiser) {
    using engine::cmd_activate_playback, engine::cmd_load_playback, engine::cmd_playback_control;
    three_steps(140, 3);
    vis_settings = VisSettings{};
    vis_settings.source_flags = vis_attached;
    set_setup_value(opt_visualiser, 4);   // preview on long S
    selected_playback = 0;
    key(select_of(3), true);
    ticks(20);
    run_base_task();
    EXPECT_EQ(vis_settings.source_state, 0) << "not yet a second";
    ticks(15);
    run_base_task();
    EXPECT_EQ(vis_settings.source_state, 2) << "the Playback source";
    EXPECT_EQ(selected_playback, 3);
    drain();
    run_base_task();
    using Command = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(preview_commands(queued()),
              (std::vector<Command>{{cmd_load_playback, 0}, {cmd_activate_playback, 0}, {cmd_playback_control, 0}}))
        << "an inactive playback's next GO plays its current step";
    EXPECT_TRUE(vis_settings.source_flags & vis_preview_running);
    drain();
    run_base_task();
    EXPECT_TRUE(preview_commands(queued()).empty()) << "nothing changed: nothing sent";
    key(select_of(3), false);
    EXPECT_EQ(vis_settings.source_state, 0);
    EXPECT_EQ(selected_playback, 0) << "the playback selected before";
    drain();
    run_base_task();
    EXPECT_FALSE(vis_settings.source_flags & vis_preview_running) << "the preview slot is released";

    // "Next GO" chosen as the source follows the selected playback; an active one shows its next step.
    vis_settings.source_state = 3;
    tap(go_of(3));
    drain();
    selected_playback = 3;
    run_base_task();
    const auto sent = preview_commands(queued());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (Command{cmd_playback_control, 1}));
    set_setup_value(opt_visualiser, 0);
    vis_settings = VisSettings{};
    drain();
}

// COPY from the EXECUTE window, then S: the cue stack item of the chosen cell goes onto the playback.
TEST_F(PlaybackButtons, ACueStackItemOfTheExecuteWindowCopiedOntoAPlaybackGoesOntoIt) {
    CueStack* s = make_stack(150, {{1, step_wait_for_go}});
    ExecGrid* grid = new_exec_grid(1, 2, 4);
    ExecGridItem* item = new_exec_grid_item(5);
    ASSERT_TRUE(grid && item);
    item->kind = exec_cue_stack;
    item->reference = s->number - 1;
    grid->cells[5] = item;
    exec_grid_table[1] = grid;
    set_exec_window_page(execute_window_id, 1);
    ConsoleWindow* w = console_window(execute_window_id);
    w->item_count = 8;
    w->range_anchor = 5;   // the cell COPY chose
    set_operation_source_window(execute_window_id);
    command_mode = uint16_t(mode_copy | mode_waiting | 0x200);
    tap(select_of(4));
    EXPECT_EQ(page_table[1].stacks[4], s);
    EXPECT_EQ(command_mode & 0xff, 0);
    set_operation_source_window(0);
    exec_grid_table[1] = nullptr;
    free_exec_grid(grid);
    page_table[1].stacks[4] = nullptr;
    drain();
}

TEST_F(PlaybackButtons, AWingShowingLegendsNamesItsStacksStepsAndThePageBanner) {
    // Wing 1 on USB row 4, fitted again before each pass (the device scan finds no hardware).
    auto fit_wing = [] {
        panel_hardware.rows[4].present = true;
        panel_hardware.rows[4].device_type = panel_wing;
        panel_hardware.rows[4].wing = 0;
        panel_hardware.wings[0].row = 4;
        wing_detected_state[0] = 1;
        update_wing_fitted_flags();   // as the wing's start does: set up and fitted, it shows legends
    };
    set_setup_value(opt_wings_and_interfaces, 2);
    set_subsystem_hook(SubsystemHook::write_usb_device, &record_wing_row);
    // The pass's device search would find no such wing and take it away before the press is read.
    set_subsystem_hook(SubsystemHook::search_usb_devices, [](const HookArgs&) { return 0; });
    CueStack* named = three_steps(130, 10);
    std::snprintf(named->name, sizeof named->name, "Intro");
    three_steps(131, 11);
    wing_setup_word[0] = 0x08;   // a Fendral/Caddon wing
    wing_messages.clear();
    for (uint32_t go : {360u, 361u}) {   // W1-1's and W1-2's GO
        fit_wing();
        tap(go, true);
    }
    // A named stack: its name in six, then the step; else the step and the next one.
    EXPECT_EQ(legend_sent_to(0), legend_cells_of("Intro 1.00"));
    EXPECT_EQ(legend_sent_to(1), legend_cells_of("1.00  2.00"));

    // A page key of the wing turns its half's page: its first position shows the page for a while.
    wing_messages.clear();
    const uint16_t group = page_group_of_playback(10);
    page_table[2].stacks[30] = named;   // page 2 is in use
    fit_wing();
    tap(group % 2 == 0 ? 397 : 399, true);
    EXPECT_EQ(current_pages[group], 2);
    EXPECT_EQ(legend_sent_to(0), legend_cells_of("Page  2"));
    wing_messages.clear();
    ticks(30);
    fit_wing();
    run_base_task();
    EXPECT_EQ(page_banner_until_tick, 0u);
    EXPECT_EQ(legend_sent_to(0), legend_cells_of("Intro 1.00")) << "active, it keeps its stack";
    set_setup_value(opt_wings_and_interfaces, 0);
    wing_setup_word[0] = 0;
    clear_panel_hardware();
}

}  // namespace

namespace {

// A step's zone commands switch SETUP's universes of that zone off and on again.
TEST_F(PlaybackButtons, AStepOfAZoneCommandSwitchesThatZonesUniversesOffAndOn) {
    UniverseTable& u = settings_record_state.universes;
    const UniverseTable saved = u;
    const auto saved_count = console_settings.universe_count;
    console_settings.universe_count = 3;
    for (int i = 0; i < 3; ++i) u.flags[i] |= universe_output_enabled;
    u.third[0] = 0;   // zone 1
    u.third[1] = 1;   // zone 2
    u.third[2] = 0;   // zone 1
    CueStack* s = three_steps(40, 0);
    s->steps[1].macro_text = dup_show_text("H6/1");
    s->steps[2].macro_text = dup_show_text("H5/1");
    tap(go_of(0));
    settle();
    tap(go_of(0));
    settle();
    EXPECT_EQ(u.flags[0] & universe_output_enabled, 0u);
    EXPECT_EQ(u.flags[2] & universe_output_enabled, 0u);
    EXPECT_NE(u.flags[1] & universe_output_enabled, 0u) << "zone 2 stays on";
    tap(go_of(0));
    settle();
    for (int i = 0; i < 3; ++i) EXPECT_NE(u.flags[i] & universe_output_enabled, 0u) << "universe " << i;
    console_settings.universe_count = saved_count;
    u = saved;
}

}  // namespace

namespace {

// With a panel module, the page soft buttons of a split wing name each half's page; a wing page
// key turns one half and its button follows.
std::string page_buttons[4];   // the last texts of soft buttons 600-603
int record_page_button(const HookArgs& a) {
    if (a.a >= 600 && a.a <= 603 && a.text) page_buttons[a.a - 600] = a.text;
    return 1;
}

TEST_F(PlaybackButtons, TheSplitWingsPageButtonsFollowItsPageKeys) {
    set_subsystem_hook(SubsystemHook::panel_module_detected, [](const HookArgs&) { return 1; });
    set_subsystem_hook(SubsystemHook::set_playback_soft_button, &record_page_button);
    wing_setup_word[0] = wing_split;
    std::snprintf(page_table[2].name, sizeof page_table[2].name, "%s", "Final encores!");
    one_step(41, 30);
    page_table[2].stacks[30] = page_table[1].stacks[30];   // page 2 is used
    tap(397, true);   // the upper half's next page
    EXPECT_EQ(current_pages[2], 2);
    EXPECT_EQ(current_pages[1], 1);
    EXPECT_EQ(page_buttons[2], "Fader\nPage 1\n\n\n");
    EXPECT_EQ(page_buttons[3], "Button\nPage 2\nFinal encores\n\n") << "the name cut to the button's width";
    EXPECT_EQ(page_buttons[0], "") << "only the compact console has the main page's button";
    wing_setup_word[0] = 0;
    page_table[2].name[0] = 0;
    page_table[2].stacks[30] = nullptr;
}

}  // namespace
