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
