// The layout buttons of window 109 by the command mode: REC records, SET names, MOVE moves in two
// presses, REM removes, a plain press recalls; recording over a layout waits for a yes, and a
// name prompt whose layout went meanwhile only reports it.
#include "console/shell/tests/console_windows_fixture.h"

#include "console/shell/layout_buttons.h"
#include "console/shell/panel_modes.h"
#include "console/shell/window_layouts.h"
#include "console/windows/select_dialog.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"

namespace {

constexpr int group_window = 5, beam_window = 8;

struct LayoutButtonsTest : ConsoleWindowsFixture {
    void SetUp() override {
        ConsoleWindowsFixture::SetUp();
        global_prompt = GlobalPrompt{};
        open(group_window);
    }
    static void press(int button, uint16_t mode, const char* typed = "") {
        command_mode = mode;
        set_command_line_text(typed);
        global_window_proc(273, 303, button);
    }
    static void enter(const char* typed) {
        set_command_line_text(typed);
        global_window_proc(273, 300, int(key_press | key_enter));
    }
};

}  // namespace

TEST_F(LayoutButtonsTest, TheCommandModeDecidesWhatALayoutButtonDoes) {
    press(201, mode_record);
    ASSERT_NE(window_layout_table[2], nullptr);
    EXPECT_TRUE(said("Recorded layout"));
    EXPECT_EQ(command_mode & mode_active_mask, 0);

    press(201, mode_set, "Stage");
    EXPECT_STREQ(window_layout_table[2]->name, "Stage");
    EXPECT_TRUE(said("Named layout"));
    EXPECT_EQ(layout_button_pressed(109, 205), 1);   // no mode: an empty layout closes the windows
    open(group_window);
    command_mode = mode_set;
    EXPECT_EQ(layout_button_pressed(109, 206), 0);   // SET on an empty layout does nothing

    press(201, mode_move);
    EXPECT_TRUE(said("Move - select destination Layout"));
    press(203, mode_move);
    EXPECT_EQ(window_layout_table[2], nullptr);
    ASSERT_NE(window_layout_table[4], nullptr);
    EXPECT_TRUE(said("Moved layout"));

    // A plain press recalls: the layout's window comes back in front.
    open(beam_window);
    set_window_visible(group_window, 0x100);
    press(203, 0);
    EXPECT_EQ(current_window_id(), group_window);
    EXPECT_FALSE(window_is_shown(beam_window));

    press(203, mode_remove);
    EXPECT_EQ(window_layout_table[4], nullptr);
    EXPECT_TRUE(said("Removed layout"));
}

TEST_F(LayoutButtonsTest, RecordingOverALayoutWaitsForAYesAndKeepsTheNameTypedBefore) {
    press(200, mode_record);
    WindowLayout* first = window_layout_table[1];
    ASSERT_NE(first, nullptr);
    open(beam_window);

    press(200, mode_record, "Wide");
    EXPECT_EQ(global_prompt.global_prompt_state, 5);
    enter("N");
    EXPECT_EQ(global_prompt.global_prompt_state, 0);
    EXPECT_EQ(window_layout_table[1], first);   // unchanged
    EXPECT_EQ(window_layout_table[1]->entry_count, 1);

    press(200, mode_record, "Wide");
    enter("y");
    ASSERT_NE(window_layout_table[1], nullptr);
    EXPECT_EQ(window_layout_table[1]->entry_count, 2);
    EXPECT_STREQ(window_layout_table[1]->name, "Wide");
}

TEST_F(LayoutButtonsTest, ANamePromptWhoseLayoutWentMeanwhileOnlyReportsIt) {
    press(202, mode_record);
    press(202, mode_set);   // nothing typed: the keyboard dialog asks for the name
    EXPECT_EQ(global_prompt.global_prompt_state, 3);
    remove_window_layout(3);   // a linked console removed it
    clear_recent_command_line_messages();
    enter("Late");
    EXPECT_EQ(global_prompt.global_prompt_state, 0);
    EXPECT_EQ(window_layout_table[3], nullptr);
    EXPECT_TRUE(said("Layout not present"));
}

TEST_F(LayoutButtonsTest, OnTheHalvardScreensRecordingAsksWhichMonitorsTheLayoutKeeps) {
    panel_state.wing_mode = halvard_wing_mode;
    struct Case {
        uint32_t rows;   // External 2, External 1, Left, Right as bits 0 to 3
        int recorded_mask;   // -1: nothing recorded
    } cases[] = {{15, 0}, {0x1, 0x8}, {0x2, 0x4}, {0x6, 0x6}, {0x9, 0x9}, {0, -1}};
    for (const Case& c : cases) {
        remove_window_layout(5);
        press(204, mode_record, "Desk");
        EXPECT_EQ(global_prompt.global_prompt_state, 4) << c.rows;
        EXPECT_TRUE(select_dialog_open()) << c.rows;
        EXPECT_EQ(global_prompt.prompt_choice, 15u) << c.rows;   // all rows to begin with
        global_prompt.prompt_choice = c.rows;
        enter("");
        EXPECT_EQ(global_prompt.global_prompt_state, 0) << c.rows;
        EXPECT_FALSE(select_dialog_open()) << c.rows;
        if (c.recorded_mask < 0) {
            EXPECT_EQ(window_layout_table[5], nullptr) << c.rows;
            continue;
        }
        ASSERT_NE(window_layout_table[5], nullptr) << c.rows;
        EXPECT_EQ(window_layout_table[5]->monitor_mask, c.recorded_mask) << c.rows;
        EXPECT_STREQ(window_layout_table[5]->name, "Desk") << c.rows;   // typed before REC
    }
    panel_state.wing_mode = 0;
}

// With the pending command's Record Options up, the soft buttons under CTRL are its own: a layout
// press in any mode changes no layout and leaves the command and its window as they were.
TEST_F(LayoutButtonsTest, ALayoutPressWhileRecordOptionsIsOpenForTheCommandDoesNothing) {
    constexpr int record_options_window = 22;
    press(201, mode_record);
    WindowLayout* const stored = window_layout_table[2];
    ASSERT_NE(stored, nullptr);
    open(record_options_window);
    command_state.record_options_on_request = 1;
    const struct {
        uint16_t mode;
        const char* typed;
    } cases[] = {{mode_record, ""}, {mode_set, "Stage"}, {mode_remove, ""}, {mode_move, ""}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        press(201, uint16_t(c.mode | mode_waiting), c.typed);
        ASSERT_EQ(window_layout_table[2], stored);
        EXPECT_STREQ(window_layout_table[2]->name, "");
        EXPECT_EQ(command_mode, uint16_t(c.mode | mode_waiting)) << "the command goes on";
        EXPECT_EQ(global_prompt.global_prompt_state, 0);
        EXPECT_EQ(global_prompt.pending_layout_move, 0);
        EXPECT_TRUE(window_is_open(record_options_window));
        EXPECT_TRUE(window_is_open(group_window));
    }
    // Record Options opened on its own, not for the command: the press is the layout's again.
    command_state.record_options_on_request = 0;
    press(201, mode_remove);
    EXPECT_EQ(window_layout_table[2], nullptr);
}

TEST_F(LayoutButtonsTest, CancellingAPromptClosesItsDialogs) {
    panel_state.wing_mode = halvard_wing_mode;
    press(204, mode_record);
    ASSERT_TRUE(select_dialog_open());
    cancel_global_prompt();
    EXPECT_EQ(global_prompt.global_prompt_state, 0);
    EXPECT_FALSE(select_dialog_open());
    panel_state.wing_mode = 0;
}

// ENTER with no prompt of the global window waiting is not the global window's: it says nothing.
TEST_F(LayoutButtonsTest, AnEnterWithNoPromptWaitingSaysNothing) {
    command_mode = 0;
    for (const char* typed : {"1>4", ""}) {
        clear_recent_command_line_messages();
        enter(typed);
        EXPECT_TRUE(recent_command_line_messages().empty()) << typed;
        EXPECT_EQ(global_prompt.global_prompt_state, 0);
    }
}
