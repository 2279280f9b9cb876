/*
 * Checks what handle_enter_key does with a typed command line in the copy, record and include
 * modes, with a pending GROUP and with ALL held, and what quick_set_current_item does with an item
 * touched earlier. Each test sets the mode, the text and any keys, sends one ENTER or more, and
 * reads the outcome from hook calls, messages and command_state. The state is global, so the
 * fixture resets it on both sides of a test.
 */
#include "shell_fixture.h"
#include "core/input/setup_options.h"

#include <cstring>
#include <string>

#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"

namespace {

// The two words differ only in key_from_panel, which some cases below depend on.
constexpr uint32_t panel_enter = key_press | key_from_panel | key_enter;
constexpr uint32_t screen_enter = key_press | key_enter;   // a replayed or on-screen ENTER

// The typed text each selection from the command line saw.
std::vector<std::string> selected_from;
// Copies the text at the moment of the call, because the command line may be changed or cleared
// before the test can look. A nonzero a means groups, otherwise heads.
int select_typed(const HookArgs& a) {
    selected_from.push_back(std::string(a.a ? "groups " : "heads ") + command_line_text);
    return 1;
}

struct Enter : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        reset_input_state();
        command_mode = 0;
        selected_from.clear();
        // A fixed window number, which is the 12 at the front of the window messages expected
        // below.
        set_subsystem_hook(SubsystemHook::current_window_id, [](const HookArgs&) { return 12; });
        set_subsystem_hook(SubsystemHook::select_from_command_line, &select_typed);
    }
    void TearDown() override {
        command_mode = 0;
        reset_input_state();
        ShellFixture::TearDown();
    }
};

}  // namespace

TEST_F(Enter, CopyOfHeadsWithSourceAtDestinationSelectsTheSourceAndKeepsTheDestination) {
    command_mode = mode_copy | mode_waiting;
    // With this kind the copy does not run at once: it waits for an item to be chosen, so the
    // destination has to outlive the command line.
    command_state.copy_kind = 6;
    set_command_line_text("1@5");
    handle_enter_key(panel_enter, 12);
    EXPECT_TRUE(called("deselect_all_heads"));
    // "1@5" is split at the @ before the selection, which therefore sees only the source.
    EXPECT_EQ(selected_from, std::vector<std::string>{"heads 1"});
    EXPECT_STREQ(command_state.copy_destination_text, "5");   // the message then clears the line
    EXPECT_EQ(messages().back(), "Select item to copy heads in");
    EXPECT_FALSE(called("copy_head_data"));
    EXPECT_NE(command_mode & mode_copy, 0);
}

// A long list of destination heads is kept whole for the item chosen next.
TEST_F(Enter, ALongCopyDestinationIsKeptWhole) {
    command_mode = mode_copy | mode_waiting;
    command_state.copy_kind = 6;
    std::string destination;
    // Heads 100 to 158 in steps of two are 30 numbers of three digits with 29 plus signs, 119
    // characters in all.
    for (int head = 100; head < 160; head += 2) destination += (destination.empty() ? "" : "+") + std::to_string(head);
    ASSERT_GT(destination.size(), 100u);
    set_command_line_text(("1@" + destination).c_str());
    handle_enter_key(panel_enter, 12);
    EXPECT_EQ(std::string(command_state.copy_destination_text), destination);
}

TEST_F(Enter, APlainCopyWithADestinationCopiesAndEndsTheMode) {
    command_mode = mode_copy | mode_waiting;
    set_command_line_text("1>4@9");
    handle_enter_key(panel_enter, 12);
    EXPECT_EQ(selected_from, std::vector<std::string>{"heads 1>4"});
    EXPECT_TRUE(called("copy_head_data"));
    // The copy ran at once, so nothing may stay behind that would make the next ENTER continue it.
    EXPECT_EQ(command_mode & mode_copy, 0);
    EXPECT_EQ(command_state.copy_destination_entered, 0);
}

TEST_F(Enter, AGroupAtALevelSelectsTheGroupAndHandsTheLevelToTheIntensityWindow) {
    set_setup_value(opt_select_from_keypad, 1);   // so GROUP waits for the keypad
    set_pending_key_word(key_group);
    set_command_line_text("2@50");
    handle_enter_key(panel_enter, 12);
    EXPECT_EQ(selected_from, std::vector<std::string>{"groups 2"});
    // The level window gets the ENTER without the panel flag, unlike the word that was passed in.
    EXPECT_TRUE(called("level_command_enter(" + std::to_string(key_press | key_enter) + ",0,0,0)"));
    EXPECT_FALSE(called("send_window_message(12,273,300," + std::to_string(panel_enter) + ")"));
}

TEST_F(Enter, AllHeldWithAScreenEnterSelectsHeadsAtTheTypedLevel) {
    set_key_down(key_all, 1);
    set_command_line_text("50");
    handle_enter_key(screen_enter, 12);
    EXPECT_TRUE(called("select_heads_at_level_command"));
    // Without this the call made by the first ENTER would still be found after the second.
    clear_recent_hook_calls();
    handle_enter_key(panel_enter, 12);   // from the panel ALL + ENTER is the window's
    EXPECT_FALSE(called("select_heads_at_level_command"));
    set_key_down(key_all, 0);
}

TEST_F(Enter, RecordWithATypedPlaybackPressesItsButtonWhenTheKeypadPicksPalettes) {
    command_mode = mode_record | mode_waiting;
    set_command_line_text("3");
    handle_enter_key(panel_enter, 12);
    EXPECT_FALSE(called("press_playback_button_command"));
    set_setup_value(opt_select_from_keypad, 1);
    // Neither the mode nor the text is set again, so this also relies on the first ENTER having
    // left record mode and the typed 3 in place.
    handle_enter_key(panel_enter, 12);
    EXPECT_TRUE(called("press_playback_button_command"));
}

TEST_F(Enter, IncludeCapturingInputTakesATypedNumberAsTheWindowsNotAPlaybacks) {
    set_setup_value(opt_select_from_keypad, 1);
    struct Case {
        uint16_t capture;
        bool playback_pressed;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        // Mode and text are set afresh for each case, since the ENTER of the case before may have
        // used them up.
        command_mode = mode_include | mode_waiting;
        command_state.include_capture = c.capture;
        set_command_line_text("3");
        clear_recent_hook_calls();
        handle_enter_key(panel_enter, 12);
        EXPECT_EQ(called("press_playback_button_command"), c.playback_pressed) << c.capture;
        // The number goes to one place only: to the window exactly when no playback was pressed.
        EXPECT_EQ(called("send_window_message(12,273,300," + std::to_string(panel_enter) + ")"), !c.playback_pressed)
            << c.capture;
    }
    reset_command_state();
}

namespace {
// Stands for the window's memory of a touched item. It is global because the hooks below are
// lambdas without captures.
bool touched = false;
}  // namespace

TEST_F(Enter, AQuickSetForgetsAnItemTouchedBeforeAndSetsTheButtonsItem) {
    set_subsystem_hook(SubsystemHook::recording_allowed, [](const HookArgs&) { return 1; });
    set_subsystem_hook(SubsystemHook::check_sync_allowed, [](const HookArgs&) { return 1; });
    set_subsystem_hook(SubsystemHook::window_item_recently_touched, [](const HookArgs&) { return touched ? 1 : 0; });
    // The comma clears the flag and then returns 1, so a later query sees no touched item.
    set_subsystem_hook(SubsystemHook::forget_window_item_touch, [](const HookArgs&) { return touched = false, 1; });
    touched = true;
    clear_recent_command_line_messages();
    quick_set_current_item();
    EXPECT_TRUE(called("forget_window_item_touch(12,0,0,0)"));
    // Had the touch been forgotten too late, the query would still return 1 and SET would open the
    // prompt for the old item.
    EXPECT_FALSE(called("window_edit_prompt")) << "SET took no touched item";
    // Must hold before back() is called, which is undefined on an empty list.
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), "Set - select playback or window item");
    EXPECT_TRUE(called("send_window_message(12,273,300," + std::to_string(key_press | key_enter) + ")"));
    reset_command_state();
}
