// What a window asks the operator: the yes / no confirmation of item operations (also across a
// whole selection and with a full command line), the edit prompt by the kind the window names,
// the SET that asks for its value, and the help topic of the front window.
#include "console/windows/window_prompts.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/windows/confirm_dialog.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"

namespace {

constexpr int id = 20;
// The key code 13 in the low bits with 0x800000 set. It equals the 0x80000D that the confirm
// dialog posts back to the window.
constexpr uint32_t enter = 0x800000 | 13;
constexpr uint32_t option_confirmation_requests = 45;

std::vector<uint32_t> removed;
// Counts calls, including those that only ask, whereas removed lists only the items really taken
// out.
int removals_asked = 0;

// A removal that asks first, as window types do.
int remove_after_asking(int w, uint32_t item) {
    ++removals_asked;
    const int answer = confirm_window_action(w, "Remove item.  Are you sure?");
    // Anything but 1 goes back unchanged, so the caller can tell a question still open,
    // item_op_confirming, from a refusal, 0.
    if (answer != 1) return answer;
    removed.push_back(item);
    return 1;
}

// One request to open the file chooser, with its folder and filter copied because the hook
// receives plain pointers.
struct Chooser {
    int window;
    std::string folder, filter;
    int flags;
};
std::vector<Chooser> choosers;
int record_chooser(int window, const char* folder, const char* filter, int flags) {
    choosers.push_back({window, folder, filter, flags});
    return 1;
}

class WindowPrompts : public ::testing::Test {
protected:
    void SetUp() override {
        reset_subsystem_hooks();
        reset_window_hooks();
        reset_setup_values();
        reset_window_manager();
        clear_window_messages();
        reset_command_state();
        // Set after reset_window_hooks(), which would otherwise take the recorder out again.
        window_hooks().open_file_chooser = record_chooser;
        set_operation_source_window(0);
        clear_command_line();
        removed.clear();
        removals_asked = 0;
        choosers.clear();
        keyboard_dialog_state = KeyboardDialogState{};
        confirm_dialog_state = ConfirmDialogState{};
    }
    void TearDown() override {
        // An ASSERT can leave a test with a dialog still open, so all three are closed here before
        // the windows are reset.
        close_confirm_dialog();
        close_keyboard_dialog();
        close_select_dialog();
        reset_subsystem_hooks();
        reset_window_hooks();
        reset_setup_values();
        reset_window_manager();
        clear_window_messages();
        clear_window_record(id);
        // Some tests use window 5 as a second window.
        clear_window_record(5);
        clear_command_line();
        reset_command_state();
    }
    static ConsoleWindow& table(uint32_t columns, uint32_t items) {
        ConsoleWindow& w = *console_window(id);
        w.id = id;
        w.kind = 1;
        w.columns = columns;
        w.item_count = items;
        // Rounds up so a part-filled last row counts: 10 items in 4 columns would give 13 / 4 = 3
        // rows. columns must not be 0.
        w.rows = (items + columns - 1) / columns;
        // No item is left to resume from, so an operation on the selection starts afresh.
        w.resume_item = no_window_item;
        return w;
    }
};

// The same call is made twice. The first opens the dialog and reports item_op_confirming; the
// second takes the command line as the answer and puts back the text typed before. Just the single
// letter y, in either case, confirms: "yes" and an empty line count as no.
TEST_F(WindowPrompts, TheFirstCallAsksAndOnlyYConfirmsRestoringTheTypedText) {
    struct Case {
        const char* answer;
        int result;
    };
    for (const Case& c : {Case{"y", 1}, Case{"Y", 1}, Case{"N", 0}, Case{"yes", 0}, Case{"", 0}}) {
        ConsoleWindow& w = table(1, 5);
        // The loop reuses one record, and a yes remembered from the case before would let this one
        // go on without a question.
        w.state &= ~(window_confirm_pending | window_confirmed_yes);
        set_command_line_text("12");
        EXPECT_EQ(confirm_window_action(id, "Delete?  Are you sure?"), item_op_confirming) << c.answer;
        EXPECT_EQ(confirm_dialog_state.open, 1);
        EXPECT_EQ(confirm_dialog_state.target, id);
        EXPECT_STREQ(confirm_dialog_state.question, "Delete?  Are you sure?");
        set_command_line_text(c.answer);
        EXPECT_EQ(confirm_window_action(id, "Delete?  Are you sure?"), c.result) << c.answer;
        EXPECT_STREQ(command_line_text, "12") << c.answer;
        // After a yes every later call of the operation goes on without asking.
        confirm_dialog_state.open = 0;
        // The command line is empty now, so a result of 1 can only come from the remembered yes.
        // After a no the call gives 0, and in neither case does the dialog open again.
        set_command_line_text("");
        EXPECT_EQ(confirm_window_action(id, "Delete?"), c.result == 1 ? 1 : 0) << c.answer;
        EXPECT_EQ(confirm_dialog_state.open, 0) << c.answer;
    }
}

TEST_F(WindowPrompts, NeverConfirmGoesOnWithoutAsking) {
    table(1, 5);
    // With this option at 1 the call answers 1 at once and leaves no pending question in the
    // window state.
    set_setup_value(option_confirmation_requests, 1);
    EXPECT_EQ(confirm_window_action(id, "Delete?"), 1);
    EXPECT_EQ(confirm_dialog_state.open, 0);
    EXPECT_EQ(console_window(id)->state & window_confirm_pending, 0);
}

// The first removal asks and stops the run before anything is removed. The answer posts the Enter
// again, and handling that Enter starts the run over with the yes remembered.
TEST_F(WindowPrompts, OneYesCoversTheWholeSelectionAndTheAnswerComesBackAsEnter) {
    ConsoleWindow& w = table(1, 10);
    w.callbacks.removeItem = remove_after_asking;
    w.state |= window_selection;
    w.range_anchor = 2;
    w.range_end = 4;
    command_mode = uint16_t(mode_rem);
    EXPECT_EQ(apply_command_to_selection(id, enter), item_op_confirming);
    EXPECT_TRUE(removed.empty());
    confirm_dialog_command(300, 0x800000 | 'Y');
    EXPECT_EQ(posted_messages(), (std::vector<Posted>{{id, 273, 300, 0x80000D}}));
    // Posted messages are only recorded here, so the test makes the repeated call itself.
    EXPECT_EQ(apply_command_to_selection(id, enter), item_op_done);
    // The selection is worked from its last item down, so a removal that closes the gap would not
    // renumber the items still to come.
    EXPECT_EQ(removed, (std::vector<uint32_t>{4, 3, 2}));
    // Item 4 is called twice, then 3 and 2 once each: four calls for three removals.
    EXPECT_EQ(removals_asked, 4);   // the first item twice: asked, then done
    // Both flags are gone when the run is done, so the next operation has to ask again.
    EXPECT_EQ(w.state & (window_confirm_pending | window_confirmed_yes), 0);
}

// The longest text the command line holds, its capacity less one for the terminating zero, must be
// saved and restored without losing a character.
TEST_F(WindowPrompts, AFullCommandLineComesBackWholeAfterTheQuestion) {
    table(1, 5);
    const std::string typed(command_line_capacity - 1, '7');
    set_command_line_text(typed.c_str());
    ASSERT_EQ(std::strlen(command_line_text), typed.size());
    EXPECT_EQ(confirm_window_action(id, "Delete?"), item_op_confirming);
    set_command_line_text("n");
    EXPECT_EQ(confirm_window_action(id, "Delete?"), 0);
    EXPECT_EQ(std::string(command_line_text), typed);
}

TEST_F(WindowPrompts, AnIdOfNoWindowAsksForTheFrontWindow) {
    table(1, 5);
    window_list_push_front(id);
    EXPECT_EQ(confirm_window_action(0, "Move aside?"), item_op_confirming);
    EXPECT_EQ(confirm_dialog_state.target, id);
    // With the window list empty no window can be asked, and the call answers 0, the same as a
    // refusal.
    reset_window_manager();
    EXPECT_EQ(confirm_window_action(0, "Move aside?"), 0);   // no window to hear the answer
}

// The edit prompt the window names, by kind.
int prompt_kind = 0;
const SelectChoice modes[3] = {{10, "Off"}, {20, "On"}, {30, "Auto"}};
// Fills every output whatever the kind, so the table below shows which of them each kind really
// uses. For kind 0 it returns 0, meaning the window names no prompt, and the general text is
// expected in place of "Name".
int name_prompt(int, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, int*, char* text) {
    *kind = prompt_kind;
    std::strcpy(prompt, "Name");
    std::strcpy(text, "Old");
    *list = modes;
    *count = 3;
    *choice = 2;
    return prompt_kind != 0;
}

TEST_F(WindowPrompts, TheEditPromptOpensTheInputTheItemTakes) {
    ConsoleWindow& w = table(1, 5);
    w.callbacks.editPrompt = name_prompt;
    // With another window in front, the test can tell whom an input is opened for. The choosers of
    // kinds 3 and 5 go to the front window, 5, while the other inputs go to the window asked
    // about.
    console_window(5)->id = 5;
    window_list_push_front(5);   // the front window is another one
    struct Case {
        int kind;
        const char* keyboard_prompt;   // null: no keyboard
        bool keypad;
        const char* typed;
        Chooser chooser;                // window 0: none
        const char* select_prompt;      // null: no select dialog
        int choices;
    };
    // Only kind 8 puts the old text on the command line for editing; kind 1 opens the keypad with
    // an empty line. Kind 4 is refused through a select dialog that has a message and no choices.
    const Case cases[] = {
        {0, "Enter text or value for window item", false, "", {}, nullptr, 0},
        {1, "Name", true, "", {}, nullptr, 0},
        {8, "Name", false, "Old", {}, nullptr, 0},
        {2, nullptr, false, "", {}, "Name", 3},
        {4, nullptr, false, "", {}, "This field can not be changed", 0},
        {3, nullptr, false, "", {5, "show/icons", ".mc2", 4}, nullptr, 0},
        {5, nullptr, false, "", {5, "show/bitmaps", ".bmp", 17}, nullptr, 0},
        {6, nullptr, false, "", {id, "show/audio", "aud", 16}, nullptr, 0},
        {7, nullptr, false, "", {id, "show/media", "vid", 16}, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Each input has its own global state, so all of them are emptied before a case. Otherwise
        // one opened by the case before would be counted again.
        keyboard_dialog_state = KeyboardDialogState{};
        close_select_dialog();
        choosers.clear();
        clear_command_line();
        prompt_kind = c.kind;
        EXPECT_EQ(window_edit_prompt(id), 1);
        EXPECT_EQ(keyboard_dialog_state.open, c.keyboard_prompt ? 1 : 0) << c.kind;
        if (c.keyboard_prompt) {
            EXPECT_EQ(keyboard_dialog_state.target, id);
            EXPECT_STREQ(keyboard_dialog_state.prompt, c.keyboard_prompt) << c.kind;
            EXPECT_EQ(keyboard_dialog_state.keypad != 0, c.keypad) << c.kind;
            EXPECT_STREQ(command_line_text, c.typed) << c.kind;
        }
        EXPECT_EQ(select_dialog_open() != 0, c.select_prompt != nullptr) << c.kind;
        if (c.select_prompt) {
            EXPECT_EQ(select_dialog_state.target, id);
            EXPECT_STREQ(select_dialog_state.prompt, c.select_prompt) << c.kind;
            EXPECT_EQ(select_dialog_state.count, c.choices) << c.kind;
            // The cursor starts on the choice the window named, 2, and on 0 when there is nothing
            // to choose.
            EXPECT_EQ(select_dialog_state.cursor, c.choices ? 2 : 0) << c.kind;
            EXPECT_EQ(select_dialog_state.bitmap, nullptr) << c.kind;
        }
        // An ASSERT, because the checks that follow read choosers[0].
        ASSERT_EQ(choosers.size(), c.chooser.window ? 1u : 0u) << c.kind;
        if (c.chooser.window) {
            EXPECT_EQ(choosers[0].window, c.chooser.window) << c.kind;
            EXPECT_EQ(choosers[0].folder, c.chooser.folder) << c.kind;
            EXPECT_EQ(choosers[0].filter, c.chooser.filter) << c.kind;
            EXPECT_EQ(choosers[0].flags, c.chooser.flags) << c.kind;
        }
    }
}

int sets = 0;
// The comma counts the call first and then returns 1, the result for an item that was set.
int count_set(int, uint32_t) { return ++sets, 1; }

TEST_F(WindowPrompts, SetWithNothingTypedAsksForTheValueOnce) {
    ConsoleWindow& w = table(1, 5);
    w.callbacks.setItem = count_set;
    sets = 0;
    command_mode = uint16_t(mode_set);
    // An Enter in SET mode with an empty command line opens the keyboard and does not reach
    // setItem, yet the call still returns 1.
    EXPECT_EQ(apply_command_to_selection(id, enter), 1);
    EXPECT_EQ(sets, 0);
    EXPECT_EQ(keyboard_dialog_state.open, 1);
    EXPECT_STREQ(keyboard_dialog_state.prompt, "Enter text or value for window item");
    // Asked once: the next Enter sets, whatever was typed.
    EXPECT_EQ(apply_command_to_selection(id, enter), 1);
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(command_mode, 0);   // the SET is done
    // The icon SET chooses from the window's icon folder.
    command_mode = mode_set;
    // Clears the mark that the value has been asked for, so that this SET asks again, now for an
    // icon.
    command_state.set_prompted = 0;
    command_state.set_icon = 1;
    clear_window_record(5);
    ConsoleWindow& groups = *console_window(5);
    groups.id = 5;
    groups.columns = 4;
    groups.item_count = 8;
    groups.resume_item = no_window_item;
    groups.callbacks.setItem = count_set;
    EXPECT_EQ(apply_command_to_selection(5, enter), 1);
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0].window, 5);
    EXPECT_EQ(choosers[0].folder, "show/icons/icon21");
    EXPECT_EQ(choosers[0].flags, 512);
    // Still the one from before: the icon SET opened the chooser and has not set anything yet.
    EXPECT_EQ(sets, 1);
}

// Topic and second argument joined by a slash, so one comparison checks both.
std::vector<std::string> help_topics;

TEST_F(WindowPrompts, HelpOpensTheFrontWindowsTopic) {
    help_topics.clear();
    window_hooks().open_help_topic = [](const char* topic, int open_window) {
        help_topics.push_back(std::string(topic) + "/" + std::to_string(open_window));
        return 1;
    };
    // With no window in the list there is no topic, and the hook must not be called. The single
    // entry expected at the end confirms it.
    EXPECT_EQ(window_help_topic(), 0);   // no window open
    ConsoleWindow& w = table(1, 5);
    w.callbacks.helpTopic = [](int, char* topic) { std::strcpy(topic, "Patch window"); };
    window_list_push_front(id);
    EXPECT_EQ(window_help_topic(), 1);
    EXPECT_EQ(help_topics, (std::vector<std::string>{"Patch window/0"}));
}

}  // namespace
