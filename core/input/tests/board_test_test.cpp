/*
 * Drives board test mode, in which keys, faders, encoders and wing buttons report themselves in a
 * message and mark board_test_results instead of acting. Input goes in through the handlers used
 * in normal running, or straight into record_board_test, and the tests then read the messages, the
 * table and the recorded hook calls. A shift chord with the right word on the command line turns
 * the mode on; while it is on, CTRL with certain keys picks a lamp pattern.
 */
#include "shell_fixture.h"

#include "core/input/board_test.h"
#include "core/input/engine_tick_source.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/faders.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/key_sources.h"

namespace {

// These are board key numbers, as handle_board_key takes them, not key codes; board_key_for_code
// translates from a code to a board key.
constexpr uint32_t left_shift = 79, right_shift = 82;

struct BoardTestMode : ShellFixture {
    // The right shift goes down while the left is held, which completes the chord. Both are
    // released again, so the next call starts with no shift down.
    static void both_shifts() {
        handle_board_key(left_shift, 1, 0);
        handle_board_key(right_shift, 1, 0);
        handle_board_key(right_shift, 0, 0);
        handle_board_key(left_shift, 0, 0);
    }
};

}  // namespace

TEST_F(BoardTestMode, BothShiftsWithPlimEnterAndTheSameChordLeaves) {
    both_shifts();
    EXPECT_FALSE(board_test_active);   // not without the word
    set_command_line_text("plim");
    both_shifts();
    EXPECT_TRUE(board_test_active);
    EXPECT_TRUE(called("post_window_message(21,273,302,0)"));
    EXPECT_EQ(messages().back(), "Board test mode - hit a key");
    both_shifts();
    EXPECT_FALSE(board_test_active);
    EXPECT_EQ(messages().back(), "Exited board test mode");
}

TEST_F(BoardTestMode, AButtonReportsItsNameAndDispatchesNothing) {
    attach_front_panel();
    set_board_test(true);
    const uint32_t set = board_key_for_code(key_set);
    clear_recent_hook_calls();
    handle_board_key(set, 1, 0);
    EXPECT_EQ(messages().back(), "Board test mode.  Board button SET");
    handle_board_key(set, 0, 0);
    EXPECT_EQ(board_test_results[set], 3);   // pressed, then released
    handle_board_key(board_key_for_code('1'), 1, 0);
    EXPECT_STREQ(command_line_text, "");
    EXPECT_NE(panel_hardware.front.key_lamp[56], 1);   // SET did not act: its lamp stays dark
    EXPECT_FALSE(sent_to_front_panel({0x07, 0x82, 0xb8, 0x81}));
}

TEST_F(BoardTestMode, AReleaseCompletesOnlyTheButtonLastPressed) {
    // The arguments are the kind of control (0 front-panel button, 2 encoder, 3 wing button), its
    // index and the event, for buttons 1 pressed and 2 released. A completed button ends at 3; a
    // release that follows another button's press leaves its own entry at 0.
    const uint32_t a = 5, b = 6;
    record_board_test(0, a, 1);
    record_board_test(0, b, 1);
    record_board_test(0, a, 2);
    EXPECT_EQ(board_test_results[a], 0) << "released while another was the last pressed";
    record_board_test(0, b, 2);
    EXPECT_EQ(board_test_results[b], 3) << "the last pressed, released: complete";
    // A wing button likewise, after a front-panel one.
    record_board_test(0, a, 1);
    record_board_test(3, 2, 1);
    record_board_test(0, a, 2);
    record_board_test(3, 2, 2);
    EXPECT_EQ(board_test_results[a], 0);
    EXPECT_EQ(board_test_results[280 + 2], 3);
}

TEST_F(BoardTestMode, AnEncoderDirectionCountsAfterFortyTurnsInARow) {
    // 41 turns in one direction still leave the entry at 0; the next one, the 42nd, marks it.
    // Encoder entries start at 236.
    for (int i = 0; i < 41; ++i) record_board_test(2, 5, 2);
    EXPECT_EQ(board_test_results[236 + 5], 0);
    record_board_test(2, 5, 2);
    EXPECT_EQ(board_test_results[236 + 5], 2);
}

// Clearing the results (the Debug window's button) starts every encoder's count over at its
// next turn.
TEST_F(BoardTestMode, ClearedResultsStartTheEncoderCountsOver) {
    for (int i = 0; i < 41; ++i) record_board_test(2, 5, 2);
    // Had the count survived the clearing, the first turn after it would be the 42nd and mark the
    // entry; instead a full 41 pass without a mark.
    clear_board_test_results();
    for (int i = 0; i < 41; ++i) record_board_test(2, 5, 2);
    EXPECT_EQ(board_test_results[236 + 5], 0);
    record_board_test(2, 5, 2);
    EXPECT_EQ(board_test_results[236 + 5], 2);
}

TEST_F(BoardTestMode, ShiftWithCtrlOnThePcKeyboardTogglesItWithoutTypingAnything) {
    set_command_line_text("plim");
    handle_pc_key(key_ctrl, 1, 0);
    handle_pc_key(key_shift, 1, 0);
    EXPECT_TRUE(board_test_active);
    EXPECT_EQ(messages().back(), "Board test mode - hit a key");
    // handle_pc_key takes 2 for a release, where handle_board_key takes 0. CTRL stays down
    // throughout, so pressing shift again completes the chord a second time and leaves the mode.
    handle_pc_key(key_shift, 2, 0);
    handle_pc_key(key_shift, 1, 0);
    EXPECT_FALSE(board_test_active);
    EXPECT_EQ(messages().back(), "Exited board test mode");
}

TEST_F(BoardTestMode, CtrlKeysWhileTestingLightLampPatternsAndPageTheDebugWindow) {
    attach_front_panel();
    set_board_test(true);
    EXPECT_TRUE(called("board_test_show_view")) << "the test opens on the Debug window's test view";
    const uint32_t ctrl = board_key_for_code(key_ctrl);
    handle_board_key(ctrl, 1, 0);
    struct Case {
        uint32_t code;
        int pattern;
        bool follow;
    };
    // CTRL stays down for the whole table. Only '8' turns led_follow_keys on, and the row after it
    // shows that another pattern turns it off again; '.' and key_thru both pick pattern 9.
    const Case cases[] = {{'3', 3, false}, {'8', 8, true}, {'.', 9, false}, {key_thru, 9, false}, {'+', 10, false}};
    for (const Case& c : cases) {
        handle_board_key(board_key_for_code(c.code), 1, 0);
        EXPECT_EQ(panel_hardware.lamp_test_pattern, c.pattern) << c.code;
        EXPECT_EQ(led_follow_keys != 0, c.follow) << c.code;
        handle_board_key(board_key_for_code(c.code), 0, 0);
    }
    clear_recent_hook_calls();
    handle_board_key(board_key_for_code(key_page_down), 1, 0);
    // The page key picks no pattern; it is passed on to the window with key_press set in its code.
    EXPECT_TRUE(called("send_window_message(21,273,300," + std::to_string(key_page_down | key_press) + ")"));
    handle_board_key(ctrl, 0, 0);
    handle_board_key(board_key_for_code('5'), 1, 0);
    EXPECT_EQ(panel_hardware.lamp_test_pattern, 10) << "without CTRL a digit is only reported";

    // The PC keyboard's digits reach pattern 7 only.
    handle_pc_key(key_ctrl, 1, 0);
    handle_pc_key('7', 1, 0);
    EXPECT_EQ(panel_hardware.lamp_test_pattern, 7);
    handle_pc_key('8', 1, 0);
    EXPECT_EQ(panel_hardware.lamp_test_pattern, 7);
}

TEST_F(BoardTestMode, TheKeptPanelCtrlGoesWithTheModifierKeys) {
    attach_front_panel();
    set_board_test(true);
    handle_board_key(board_key_for_code(key_ctrl), 1, 0);
    // No release of CTRL is sent: clearing the modifiers alone has to make the panel forget it.
    clear_modifier_keys();
    handle_board_key(board_key_for_code('3'), 1, 0);
    EXPECT_EQ(panel_hardware.lamp_test_pattern, 0) << "a CTRL let go with the modifiers lights no pattern";
}

TEST_F(BoardTestMode, TheHiddenWordWithCtrlPOrCtrlSetupOpensTheDebugWindow) {
    struct Case {
        bool pc;
        const char* typed;
        bool opens;
    };
    for (const Case& c : {Case{true, "xcvbn", true}, Case{false, "xcvbn", true}, Case{true, "xcvb", false}}) {
        // The PC rows send no release for CTRL, so without this reset the next row would start
        // with CTRL down.
        reset_input_state();
        set_command_line_text(c.typed);
        clear_recent_hook_calls();
        if (c.pc) {
            handle_pc_key(key_ctrl, 1, 0);
            handle_pc_key('p', 1, 0);
        } else {
            set_key_down(key_ctrl, 1);
            const uint32_t setup = board_key_for_code(199);
            handle_board_key(setup, 1, 0);
            handle_board_key(setup, 0, 0);
        }
        EXPECT_EQ(called("board_test_show_view(1,0,0,0)"), c.opens) << c.typed << (c.pc ? " CTRL+P" : " CTRL+SETUP");
        EXPECT_EQ(called("post_window_message(21,273,302,0)"), c.opens) << c.typed;
        if (c.opens) {
            EXPECT_STREQ(command_line_text, "") << "the word is cleared";
        }
    }
}

// In board test every fader, encoder and wing button says what it is and where it stands, marks
// the result table, and moves nothing.
TEST_F(BoardTestMode, FadersEncodersAndWingButtonsReportThemselvesAndMoveNothing) {
    // Static, because the hook is a lambda without captures and can read only variables of static
    // lifetime.
    static int panel_mode = 0;
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return panel_mode; });
    enum Source { main_fader, wing_fader, encoder, wing_encoder, wing_button };
    struct Case {
        int mode;   // 16: a Halvard layout
        Source source;
        uint32_t wing, index;
        int value;
        const char* message;
        int result_at, result;   // the table entry marked, -1 none
    };
    // Values of 0 to 255 are shown as whole percent: 128 gives 50% and 51 gives 20%. A fader marks
    // 1 at the bottom and 2 at the top. In these rows a main fader's entry is 223 plus its index
    // (10 gives 233, 12 gives 235), and a wing button's is 280 plus its index (12 gives 292, 75
    // gives 355), on wing 0 and wing 1 alike.
    const Case cases[] = {
        {0, main_fader, 0, 0, 128, "Board test mode.  Fader 1 val 50%", -1, 0},
        {0, main_fader, 0, 10, 255, "Board test mode.  Fader 11 val 100%", 233, 2},
        {16, main_fader, 0, 10, 0, "Board test mode. Fader GM val 0%", 233, 1},
        {16, main_fader, 0, 12, 255, "Board test mode. Fader X2 val 100%", 235, 2},
        {0, wing_fader, 1, 3, 0, "Board test mode.  Wing 2 Fader 4 val 0%", 414, 1},
        {16, wing_fader, 0, 2, 51, "Board test mode.  Fader 13 val 20%", -1, 0},
        {0, encoder, 0, 0, -2, "Board test mode.  Encoder X val -2", -1, 0},
        {0, encoder, 0, 12, 1, "Board test mode.  Encoder I val 1", -1, 0},
        {0, encoder, 0, 20, 1, "Board test mode.  Encoder id 20 val 1", -1, 0},
        {0, wing_encoder, 2, 4, 3, "Board test mode.  Wing encoder 5 val 3", -1, 0},
        {0, wing_button, 1, 12, 1, "Board test mode.  Wing 2 button LO GO 1", 292, 1},
        {16, wing_button, 0, 75, 1, "Board test mode.  Button MAN GO", 355, 1},
    };
    set_board_test(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        panel_mode = c.mode;
        // A mark left by the row before could otherwise pass for this row's.
        clear_board_test_results();
        clear_recent_hook_calls();
        switch (c.source) {
        case main_fader: handle_main_fader(c.index, uint32_t(c.value)); break;
        case wing_fader: handle_wing_fader(c.wing, c.index, uint32_t(c.value)); break;
        case encoder: handle_encoder(c.index, c.value); break;
        case wing_encoder: handle_wing_encoder(c.wing, c.index, c.value); break;
        case wing_button: handle_wing_key(c.wing, c.index, uint32_t(c.value)); break;
        }
        EXPECT_EQ(messages().back(), c.message);
        if (c.result_at >= 0) {
            EXPECT_EQ(board_test_results[c.result_at], c.result);
        }
        for (const std::string& call : recent_hook_calls())
            for (const char* moved : {"set_fader_touch_state", "master_fader_moved", "add_soft_button_turn"})
                EXPECT_NE(call.rfind(moved, 0), 0u) << call;
        EXPECT_FALSE(called("forward_soft_button_to_linked_console"));
    }
    // Relies on the last row above having pressed this same button; the results are cleared for
    // each row, so a row for another control added after it would break this check.
    handle_wing_key(0, 75, 0);
    EXPECT_EQ(board_test_results[355], 3) << "the release of the button pressed last completes its mark";
    set_board_test(false);
    handle_main_fader(0, 128);
    EXPECT_TRUE(called("set_fader_touch_state(0,128,0,0)")) << "out of board test the fader plays again";
}

namespace {
// A tick the test sets by hand, fed to the engine through pattern_clock.
uint32_t pattern_tick = 0;
uint32_t pattern_clock() { return pattern_tick; }
}  // namespace

// A lamp test pattern stands for five seconds from the tick it was shown, even or odd, and then
// the lamps show their states again.
TEST_F(BoardTestMode, ALampTestPatternStandsFiveSecondsFromAnyTick) {
    set_engine_tick_source(&pattern_clock, nullptr);
    panel_hardware.search_at_start = false;
    for (const uint32_t start : {1000u, 1001u}) {
        pattern_tick = start;
        show_lamp_test_pattern(1);
        // At 30 ms a tick five seconds are about 166.7 ticks, so 160 ticks (4.8 s) must still show
        // the pattern and 170 (5.1 s) must not.
        const struct {
            uint32_t after;
            uint8_t pattern;
        } passes[] = {{0, 1}, {1, 1}, {160, 1}, {170, 0}};
        for (const auto& pass : passes) {
            pattern_tick = start + pass.after;
            // The pattern is taken down in this call, so it has to run after each move of the
            // tick.
            check_usb_panels();
            EXPECT_EQ(panel_hardware.lamp_test_pattern, pass.pattern) << start << " + " << pass.after;
        }
    }
    set_engine_tick_source(nullptr, nullptr);
}
