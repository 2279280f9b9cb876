#include "shell_fixture.h"

#include "core/input/board_test.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/key_sources.h"

namespace {

constexpr uint32_t left_shift = 79, right_shift = 82;

struct BoardTestMode : ShellFixture {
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
    EXPECT_FALSE(board_test.active);   // not without the word
    set_command_line_text("plim");
    both_shifts();
    EXPECT_TRUE(board_test.active);
    EXPECT_TRUE(called("post_window_message(21,273,302,0)"));
    EXPECT_EQ(messages().back(), "Board test mode - hit a key");
    both_shifts();
    EXPECT_FALSE(board_test.active);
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
    EXPECT_EQ(board_test.results[set], 3);   // pressed, then released
    handle_board_key(board_key_for_code('1'), 1, 0);
    EXPECT_STREQ(command_line_text, "");
    EXPECT_NE(panel_hardware.front.key_lamp[56], 1);   // SET did not act: its lamp stays dark
    EXPECT_FALSE(sent_to_front_panel({0x07, 0x82, 0xb8, 0x81}));
}

TEST_F(BoardTestMode, AnEncoderDirectionCountsAfterFortyTurnsInARow) {
    for (int i = 0; i < 41; ++i) record_board_test(2, 5, 2);
    EXPECT_EQ(board_test.results[236 + 5], 0);
    record_board_test(2, 5, 2);
    EXPECT_EQ(board_test.results[236 + 5], 2);
}

TEST_F(BoardTestMode, ShiftWithCtrlOnThePcKeyboardTogglesItWithoutTypingAnything) {
    set_command_line_text("plim");
    handle_pc_key(key_ctrl, 1, 0);
    handle_pc_key(key_shift, 1, 0);
    EXPECT_TRUE(board_test.active);
    EXPECT_EQ(messages().back(), "Board test mode - hit a key");
    handle_pc_key(key_shift, 2, 0);
    handle_pc_key(key_shift, 1, 0);
    EXPECT_FALSE(board_test.active);
    EXPECT_EQ(messages().back(), "Exited board test mode");
}

TEST_F(BoardTestMode, CtrlKeysWhileTestingLightLampPatternsAndPageTheDebugWindow) {
    attach_front_panel();
    set_board_test(true);
    EXPECT_TRUE(called("set_window_view(21,2,0,0)")) << "the test opens on the Debug window's test view";
    const uint32_t ctrl = board_key_for_code(key_ctrl);
    handle_board_key(ctrl, 1, 0);
    struct Case {
        uint32_t code;
        int pattern;
        bool follow;
    };
    const Case cases[] = {{'3', 3, false}, {'8', 8, true}, {'.', 9, false}, {key_thru, 9, false}, {'+', 10, false}};
    for (const Case& c : cases) {
        handle_board_key(board_key_for_code(c.code), 1, 0);
        EXPECT_EQ(panel_hardware.lamp_test_pattern, c.pattern) << c.code;
        EXPECT_EQ(board_test.led_follow_keys, c.follow) << c.code;
        handle_board_key(board_key_for_code(c.code), 0, 0);
    }
    clear_recent_hook_calls();
    handle_board_key(board_key_for_code(key_page_down), 1, 0);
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

TEST_F(BoardTestMode, TheHiddenWordWithCtrlPOrCtrlSetupOpensTheDebugWindow) {
    struct Case {
        bool pc;
        const char* typed;
        bool opens;
    };
    for (const Case& c : {Case{true, "xcvbn", true}, Case{false, "xcvbn", true}, Case{true, "xcvb", false}}) {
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
        EXPECT_EQ(called("set_window_view(21,0,0,0)"), c.opens) << c.typed << (c.pc ? " CTRL+P" : " CTRL+SETUP");
        EXPECT_EQ(called("post_window_message(21,273,302,0)"), c.opens) << c.typed;
        if (c.opens) {
            EXPECT_STREQ(command_line_text, "") << "the word is cleared";
        }
    }
}
