// The show model's confirmations and the HELP key reach the window framework once the console is
// connected: the question opens the confirm dialog for the front window, and help asks that
// window for its topic.
#include "apps/corvane-console/window_wiring.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/show_hooks.h"
#include "core/show/show_link_seam.h"

#include <cstring>
#include <string>
#include <gtest/gtest.h>

namespace {

// Filled by the help hook of the second test: a lambda without captures has nowhere else to leave
// the topic it was given. SetUp does not clear it.
std::string topic_shown;

class WindowPromptsWiring : public ::testing::Test {
protected:
    void SetUp() override {
        reset_subsystem_hooks();
        reset_show_hooks();
        reset_window_hooks();
        // Connecting comes after the resets, which would otherwise drop the hooks just set.
        connect_windows_to_console();
        init_window_records();
        clear_command_line();
    }
    void TearDown() override {
        close_confirm_dialog();
        init_window_records();
        reset_subsystem_hooks();
        reset_show_hooks();
        reset_window_hooks();
        clear_command_line();
    }
};

TEST_F(WindowPromptsWiring, TheShowModelsQuestionIsAskedForTheFrontWindowAndOnlyYConfirms) {
    ConsoleWindow& w = console_window_table[3];
    w.id = 3;
    window_list_push_front(3);
    // An unfinished command stands on the line when the question comes; the last check finds it
    // there again once the answer is taken.
    set_command_line_text("1@5");
    // The first call only opens the dialog and returns -2, no answer yet. The target is 3 because
    // that window was pushed to the front.
    EXPECT_EQ(confirm_window_action(0u, "Unpatch head(s) at this address?  Are you sure?"), -2);
    EXPECT_EQ(confirm_dialog_state.open, 1);
    EXPECT_EQ(confirm_dialog_state.target, 3);
    set_command_line_text("y");
    // The same question asked again with "y" on the line returns 1, the confirmation.
    EXPECT_EQ(confirm_window_action(0u, "Unpatch head(s) at this address?  Are you sure?"), 1);
    EXPECT_STREQ(command_line_text, "1@5");
}

TEST_F(WindowPromptsWiring, TheHelpKeyAsksTheFrontWindowForItsTopic) {
    // With no window in front there is nobody to ask, so the hook returns 0.
    EXPECT_EQ(call_hook(SubsystemHook::window_help_topic), 0);
    // The comma expression stores the topic and still returns 1.
    window_hooks().open_help_topic = [](const char* topic, int) { return topic_shown = topic, 1; };
    ConsoleWindow& w = console_window_table[14];
    w.id = 14;
    w.callbacks.helpTopic = [](int, char* topic) { std::strcpy(topic, "Cue stack"); };
    window_list_push_front(14);
    EXPECT_EQ(call_hook(SubsystemHook::window_help_topic), 1);
    EXPECT_EQ(topic_shown, "Cue stack");
}

}  // namespace
