#include "shell_fixture.h"
#include "core/input/setup_options.h"

#include "core/input/board_test.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/faders.h"
#include "core/input/key_codes.h"
#include "core/input/key_sources.h"

namespace {


struct Faders : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        desk_locked = false;
    }
    void TearDown() override {
        desk_locked = false;
        ShellFixture::TearDown();
    }
};

}  // namespace

TEST_F(Faders, PlaybackAndWingFadersMoveTheirSurfaceFaders) {
    handle_main_fader(3, 120);
    EXPECT_TRUE(called("set_fader_touch_state(3,120,0,0)"));
    handle_wing_fader(1, 14, 77);
    EXPECT_TRUE(called("set_fader_touch_state(48,77,0,0)"));   // 10 + 24 + 14
}

TEST_F(Faders, FaultyHalvesAndALockedDeskMoveNothing) {
    set_setup_value(opt_faulty_faders, 1u << (1 + 2 * 1 + 1));   // wing 2's faders 13-24
    handle_wing_fader(1, 14, 77);
    handle_wing_fader(1, 3, 20);
    EXPECT_FALSE(called("set_fader_touch_state(48,77,0,0)"));
    EXPECT_TRUE(called("set_fader_touch_state(37,20,0,0)"));
    set_setup_value(opt_faulty_faders, 1);
    handle_main_fader(0, 9);
    EXPECT_FALSE(called("set_fader_touch_state(0,9,0,0)"));
    set_setup_value(opt_faulty_faders, 0);
    desk_locked = true;
    handle_main_fader(0, 9);
    EXPECT_FALSE(called("set_fader_touch_state(0,9,0,0)"));
    EXPECT_EQ(messages().back(), "E:Desk is locked");
}

TEST_F(Faders, EncoderATurnsButton400AndSwappedDirectionNegates) {
    handle_encoder(7, 3);
    EXPECT_TRUE(called("add_soft_button_turn(400,3,0,0)"));
    EXPECT_TRUE(called("post_window_message(400,273,305,0)"));
    EXPECT_EQ(last_encoder, 0);
    set_setup_value(opt_swap_encoder_direction, 1);
    handle_encoder(7, 3);
    EXPECT_TRUE(called("add_soft_button_turn(400,-3,0,0)"));
    clear_recent_hook_calls();
    handle_wing_encoder(0, 2, 5);
    EXPECT_FALSE(called("add_soft_button_turn(400,5,0,0)"));
}

// On a console in remote control the encoder turns the worked console's button instead.
TEST_F(Faders, AnEncoderInRemoteControlTurnsTheWorkedConsolesButton) {
    set_subsystem_hook(SubsystemHook::forward_button_value_to_linked_console, [](const HookArgs&) { return 1; });
    handle_encoder(7, 3);
    EXPECT_TRUE(called("forward_button_value_to_linked_console(400,3,0,0)"));
    EXPECT_FALSE(called("add_soft_button_turn(400,3,0,0)"));
    EXPECT_FALSE(called("post_window_message(400,273,305,0)"));
    set_subsystem_hook(SubsystemHook::forward_button_value_to_linked_console, nullptr);
}

// Forwarding comes first: the worked console hears the turn as made, whatever this desk's board
// test, lock or direction setting, on the encoder's own button number.
TEST_F(Faders, AForwardedEncoderTurnGoesOverBeforeAnythingHere) {
    set_subsystem_hook(SubsystemHook::forward_button_value_to_linked_console, [](const HookArgs&) { return 1; });
    set_setup_value(opt_swap_encoder_direction, 1);
    desk_locked = true;
    set_board_test(true);
    struct Case {
        uint32_t id;
        const char* forwarded;
    };
    for (const Case& c : {Case{0, "forward_button_value_to_linked_console(407,3,0,0)"},
                          Case{7, "forward_button_value_to_linked_console(400,3,0,0)"},
                          Case{9, "forward_button_value_to_linked_console(409,3,0,0)"}}) {
        clear_recent_hook_calls();
        clear_recent_command_line_messages();
        handle_encoder(c.id, 3);
        EXPECT_TRUE(called(c.forwarded)) << c.id;
        EXPECT_TRUE(messages().empty()) << c.id << ": neither a board test report nor the lock";
    }
    set_board_test(false);
    desk_locked = false;
    set_subsystem_hook(SubsystemHook::forward_button_value_to_linked_console, nullptr);
}

// The Halvard panel's intensity wheel turns the selected heads' intensity as "Intensity wheel"
// says; on another panel encoder 12 does nothing.
TEST_F(Faders, TheIntensityWheelFollowsItsSetting) {
    static int panel_mode;
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return panel_mode; });
    struct Case {
        int mode;
        uint32_t setting;
        bool alt, turns;
    };
    const Case cases[] = {
        {16, 0, false, true},  {18, 0, false, true}, {16, 1, false, false}, {16, 2, false, false},
        {16, 2, true, true},   {16, 4, false, false}, {0, 0, false, false},
    };
    for (const Case& c : cases) {
        panel_mode = c.mode;
        set_setup_value(opt_intensity_wheel, c.setting);
        set_key_down(key_alt, c.alt ? 1 : 0);
        clear_recent_hook_calls();
        handle_encoder(12, -3);
        EXPECT_EQ(called("adjust_selected_heads_attribute(0,-3,1,0)"), c.turns) << c.mode << " " << c.setting << " " << c.alt;
        EXPECT_EQ(called("mark_data_windows_dirty"), c.turns) << c.mode << " " << c.setting;
    }
    set_key_down(key_alt, 0);
    set_subsystem_hook(SubsystemHook::panel_mode, nullptr);
}

// Started as the wand, the program's own panel keys and main faders go to the console it works
// with and act on nothing here.
TEST_F(Faders, TheWandSendsItsKeysAndFadersAway) {
    start_flags.wand = 1;
    handle_main_fader(3, 120);
    EXPECT_TRUE(called("wand_send_fader(3,120,0,0)"));
    EXPECT_FALSE(called("set_fader_touch_state(3,120,0,0)"));
    handle_board_key(11, 1, 0);
    EXPECT_TRUE(called("wand_send_key(11,1,0,0)"));
    handle_board_key(11, 0, 0);
    EXPECT_TRUE(called("wand_send_key(11,0,0,0)"));
    start_flags.wand = 0;
    clear_recent_hook_calls();
    handle_main_fader(3, 120);
    EXPECT_FALSE(called("wand_send_fader(3,120,0,0)"));
    EXPECT_TRUE(called("set_fader_touch_state(3,120,0,0)"));
}

// With the console linked, faders go to the worked console; a wing driven by DMX input has no
// faders to pass on, and a wand sends its faders to its own receiver first.
TEST_F(Faders, ForwardedFadersSkipDmxWingsAndLeaveTheWandItsOwn) {
    set_subsystem_hook(SubsystemHook::forward_key_to_linked_console, [](const HookArgs&) { return 1; });
    handle_wing_fader(1, 4, 99);
    EXPECT_TRUE(called("forward_key_to_linked_console(7,4,99,1)"));
    EXPECT_FALSE(called("set_fader_touch_state(38,99,0,0)"));
    clear_recent_hook_calls();
    const uint32_t word = wing_setup_word[2];
    wing_setup_word[2] = 0x04;
    handle_wing_fader(2, 4, 99);
    EXPECT_FALSE(called("forward_key_to_linked_console(7,4,99,2)"));
    EXPECT_FALSE(called("set_fader_touch_state(62,99,0,0)"));
    wing_setup_word[2] = word;
    start_flags.wand = 1;
    handle_main_fader(3, 120);
    EXPECT_TRUE(called("wand_send_fader(3,120,0,0)"));
    EXPECT_FALSE(called("forward_key_to_linked_console(5,3,120,0)"));
    start_flags.wand = 0;
    set_subsystem_hook(SubsystemHook::forward_key_to_linked_console, nullptr);
}
