// The front panel's service chords (LEFT, RIGHT and DOWN held), CTRL + DBO, the help for a key
// while HELP is held, and the panel's extra buttons.
#include "shell_fixture.h"
#include "core/input/setup_options.h"

#include <cstring>

#include "core/input/board_test.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/key_sources.h"
#include "core/input/power_on_keys.h"

namespace {

using H = SubsystemHook;


// These two live outside the fixture so that the hook's lambda, which captures nothing, can reach
// them.
std::string loaded_show;
int load_result = 1;

// Fixture for the chords: it replaces the show loader with a recorder whose result the test picks,
// and clears board test mode and the show name around each test so that neither carries over.
struct ServiceChords : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        reset_board_test_state();
        loaded_show.clear();
        load_result = 1;
        set_subsystem_hook(H::load_show_file, [](const HookArgs& a) {
            // A null text is turned into an empty string first, since a std::string must not be
            // assigned from a null pointer.
            loaded_show = a.text ? a.text : "";
            return load_result;
        });
    }
    void TearDown() override {
        reset_board_test_state();
        current_show_name[0] = 0;
        ShellFixture::TearDown();
    }
    // Marks the three keys as down directly in the key state instead of sending presses through
    // the board handler. They stay down until a test releases them or resets the input state, so
    // several taps can follow one call.
    static void hold_left_right_down() {
        for (uint32_t code : {key_left, key_right, key_down_arrow}) set_key_down(code, 1);
    }
    // The front-panel button of a key code, pressed and released.
    static void tap(uint32_t code) {
        // The board handler takes a button index, not a key code, so the code is mapped back
        // first. Press and release both go through the handler, because some actions happen on the
        // press and others on the release.
        const uint32_t index = board_key_for_code(code);
        handle_board_key(index, 1, 0);
        handle_board_key(index, 0, 0);
    }
};

}  // namespace

TEST_F(ServiceChords, OneAndTwoMoveTheAddressIntoTheirNetKeepingItsLastByte) {
    set_setup_value(opt_ip_address, 192 | 168u << 8 | 1u << 16 | 77u << 24);
    set_setup_value(opt_gateway_address, 192 | 168u << 8 | 1u << 16 | 1u << 24);
    hold_left_right_down();
    tap('1');
    // The net's first number replaces 192, the two middle numbers become 0 and the 77 in the top
    // byte stays, giving 10.0.0.77.
    EXPECT_EQ(setup_value(opt_ip_address), 10 | 77u << 24);
    // 255 in the lowest byte alone is the mask 255.0.0.0.
    EXPECT_EQ(setup_value(opt_subnet_mask), 255u);
    // The gateway moves in the same way but keeps its own last number, giving 10.0.0.1.
    EXPECT_EQ(setup_value(opt_gateway_address), 10 | 1u << 24);
    EXPECT_TRUE(called("engine_post_settings"));
    EXPECT_EQ(messages().back(), "Set IP address 10.0.0.77");
    EXPECT_STREQ(command_line_text, "") << "the chord's key is not typed";
    tap('2');
    EXPECT_EQ(setup_value(opt_ip_address), 2 | 77u << 24);
    EXPECT_EQ(setup_value(opt_gateway_address), 10 | 1u << 24) << "the 2 net keeps the gateway";
    EXPECT_EQ(messages().back(), "Set IP address 2.0.0.77");
}

TEST_F(ServiceChords, TheChordsKeysDoTheirServiceAndOnlyWithAllThreeHeld) {
    // A null message or call means that the row does not check it.
    struct Case {
        uint32_t code;
        const char* message;
        const char* call;
    };
    const Case cases[] = {
        {key_backspace, "Reset USB touch monitors", "reset_touch_monitors"},
        {key_update, nullptr, "request_software_update(1,0,0,0)"},
        {211, nullptr, "request_head_library_update"},   // PATCH
        {key_record, "E:No product detected", nullptr},
    };
    for (const Case& c : cases) {
        // Needed on each pass, because the previous one ended with DOWN released.
        hold_left_right_down();
        clear_recent_hook_calls();
        clear_recent_command_line_messages();
        tap(c.code);
        if (c.message) {
            EXPECT_EQ(messages().back(), c.message) << c.code;
        }
        if (c.call) {
            EXPECT_TRUE(called(c.call)) << c.code;
        }
        set_key_down(key_down_arrow, 0);   // without DOWN the key is an ordinary key
        // The first tap's call has to be forgotten, or the check that the ordinary key does not
        // make it would fail.
        clear_recent_hook_calls();
        tap(c.code);
        if (c.call) {
            EXPECT_FALSE(called(c.call)) << c.code;
        }
    }
    EXPECT_TRUE(board_test_active) << "RECORD entered board test mode";
    // RECORD's board test mode outlasts the loop, and it has to be off before REMOVE can be tried
    // as a service chord. DOWN was released as well, so the chord is held again next.
    reset_board_test_state();
    hold_left_right_down();
    tap(key_remove);
    // The option is stored the other way round from its messages: 1 is touch disabled and 0 is
    // touch enabled, and each tap flips it.
    EXPECT_EQ(setup_value(opt_touch_screen), 1u);
    EXPECT_EQ(messages().back(), "Disabled touch") << "the release does not reach REMOVE's command";
    EXPECT_FALSE(command_mode_active());
    tap(key_remove);
    EXPECT_EQ(setup_value(opt_touch_screen), 0u);
    EXPECT_EQ(messages().back(), "Enabled touch");
}

TEST_F(ServiceChords, BlindReloadsTheShowFromItsShwFileAndSaysSoOnlyWhenItLoaded) {
    // The current name ends in .sbk, and the reload has to swap the ending: gig.sbk is loaded as
    // gig.shw, which becomes the current name once the load succeeds.
    std::snprintf(current_show_name, sizeof current_show_name, "show/gig.sbk");
    hold_left_right_down();
    tap(key_blind);
    EXPECT_EQ(loaded_show, "show/gig.shw");
    EXPECT_STREQ(current_show_name, "show/gig.shw");
    EXPECT_TRUE(called("reset_all_faders"));
    EXPECT_EQ(messages().back(), "Reloaded show file from .shw");

    std::snprintf(current_show_name, sizeof current_show_name, "show/other.sbk");
    // The loader now reports failure. It is still asked for the .shw name, but the current name
    // may change only after a successful load.
    load_result = 0;
    tap(key_blind);
    EXPECT_EQ(loaded_show, "show/other.shw");
    EXPECT_STREQ(current_show_name, "show/other.sbk") << "a failed load keeps the old name";
    EXPECT_EQ(messages().back(), "E:Show file not reloaded from .shw");

    current_show_name[0] = 0;
    // Otherwise the name left by the failed load, show/other.shw, would look like a new load.
    loaded_show.clear();
    tap(key_blind);
    EXPECT_EQ(loaded_show, "") << "no show, nothing loaded";
}

TEST_F(ServiceChords, ClearRestartsAndDboOrCtrlDboQuits) {
    struct Case {
        bool chord, ctrl;
        uint32_t code;
        // The restart value is compared only in rows that quit.
        bool quits, restart;
    };
    const Case cases[] = {
        {true, false, key_clear, true, true},
        {true, false, key_dbo, true, false},
        {false, true, key_dbo, true, false},
        {false, false, key_dbo, false, false},
    };
    for (const Case& c : cases) {
        // Each row begins without a shutdown under way and without keys held, so an earlier row's
        // quit or chord cannot decide the result of the next.
        reset_core_startup_state();
        reset_input_state();
        if (c.chord) hold_left_right_down();
        if (c.ctrl) set_key_down(key_ctrl, 1);
        clear_recent_command_line_messages();
        // Only the press is sent before the messages are read, which shows that quitting does not
        // wait for the release. The Close comms message is taken as the sign that the shutdown
        // began.
        handle_board_key(board_key_for_code(c.code), 1, 0);
        const auto said = messages();
        const bool quitting = std::find(said.begin(), said.end(), "Close comms") != said.end();
        EXPECT_EQ(quitting, c.quits) << c.code << (c.ctrl ? " with CTRL" : "");
        if (c.quits) {
            EXPECT_EQ(shutdown_reset, c.restart) << c.code;
        }
        handle_board_key(board_key_for_code(c.code), 0, 0);
    }
    reset_core_startup_state();
}

// The help request carries the key's code: 55 is the character 7. The press must not ask for it
// yet, and once HELP is let go the same button types its digit again.
TEST_F(ServiceChords, WhileHelpIsHeldAKeyShowsItsHelpOnItsRelease) {
    set_key_down(key_help, 1);
    handle_board_key(board_key_for_code('7'), 1, 0);
    EXPECT_FALSE(called("show_help_for_key(19,55,0,0)"));
    handle_board_key(board_key_for_code('7'), 0, 0);
    EXPECT_TRUE(called("show_help_for_key(19,55,0,0)"));
    EXPECT_STREQ(command_line_text, "") << "the key itself does nothing";
    set_key_down(key_help, 0);
    handle_board_key(board_key_for_code('7'), 1, 0);
    handle_board_key(board_key_for_code('7'), 0, 0);
    EXPECT_STREQ(command_line_text, "7");
}

TEST_F(ServiceChords, ThePanelsExtraButtonsOpenSetupViewsOrMakeATestShowOnThePress) {
    struct Case {
        uint32_t index;
        const char* calls;
    };
    const Case cases[] = {
        {301, "set_window_view(4,0,0,0) post_window_message(4,273,302,0) post_window_message(4,273,303,208)"},
        {302, "set_window_view(4,0,0,0) post_window_message(4,273,302,0) post_window_message(4,273,303,204)"},
        {303, "create_test_show"},
        {304, ""},
    };
    for (const Case& c : cases) {
        clear_recent_hook_calls();
        // The release is sent first and then the press. The joined list holds the calls of both in
        // order, so an action that also ran on the release would show up twice.
        handle_panel_extra_key(c.index, 0);
        handle_panel_extra_key(c.index, 1);
        std::string calls;
        for (const std::string& call : recent_hook_calls()) calls += (calls.empty() ? "" : " ") + call;
        EXPECT_EQ(calls, c.calls) << c.index;
    }
    // This is a global that the test sets back itself a few lines down; board test mode, switched
    // on after that, is left to the fixture's teardown.
    remote_control_active = true;
    clear_recent_hook_calls();
    handle_panel_extra_key(303, 1);
    EXPECT_FALSE(called("create_test_show")) << "a panel that works another console leaves this one alone";
    remote_control_active = false;
    set_board_test(true);
    clear_recent_hook_calls();
    handle_panel_extra_key(303, 1);
    EXPECT_FALSE(called("create_test_show")) << "board test mode only reports";
}
