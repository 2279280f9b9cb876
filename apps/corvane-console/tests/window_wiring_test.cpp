// The core's window calls reach the window framework once the console is connected: the show
// model's and the shell's redraw marks, posted messages and the current window.
#include "apps/corvane-console/window_wiring.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_seam.h"
#include "core/show/show_hooks.h"
#include "core/show/show_link_seam.h"

#include <gtest/gtest.h>

namespace {

class WindowWiring : public ::testing::Test {
protected:
    void SetUp() override {
        reset_subsystem_hooks();
        reset_show_hooks();
        reset_playback_hooks();
        connect_windows_to_console();
        init_window_records();
        clear_window_messages();
    }
    void TearDown() override {
        init_window_records();
        clear_window_messages();
        reset_subsystem_hooks();
        reset_show_hooks();
        reset_playback_hooks();
    }
};

TEST_F(WindowWiring, TheCoresRedrawRequestsMarkTheFrameworksWindows) {
    request_window_redraw(7);
    call_hook(SubsystemHook::mark_window_dirty, 17);
    EXPECT_EQ(window_dirty_flags[7 - 1], 1);
    EXPECT_EQ(window_dirty_flags[17 - 1], 1);
    EXPECT_EQ(window_dirty_flags[4 - 1], 0);
    request_data_windows_redraw();
    EXPECT_EQ(window_dirty_flags[40 - 1], 1);
    EXPECT_EQ(window_dirty_flags[41 - 1], 0);
    request_all_windows_redraw();
    EXPECT_EQ(window_dirty_flags[41 - 1], 1);
}

TEST_F(WindowWiring, PostedMessagesEnterTheRingAndTheCurrentWindowIsTheFrameworks) {
    EXPECT_EQ(call_hook(SubsystemHook::post_window_message, 250, message_command, 303, 4), 1);
    ASSERT_EQ(queued_window_messages(), 1);
    const WindowMessage& m = window_message_queue.entries[window_message_queue.read];
    EXPECT_EQ(m.window, 250);
    EXPECT_EQ(m.code, 303);
    EXPECT_EQ(m.parameter, 4);
    EXPECT_EQ(call_hook(SubsystemHook::current_window_id), no_current_window_id);
    EXPECT_FALSE(playback_hooks().window_open(12));
    console_window_table[12].state |= window_shown;
    EXPECT_TRUE(playback_hooks().window_open(12));
}

TEST_F(WindowWiring, TheShutDownClosesTheOpenDialogsWithoutAnAnswer) {
    open_confirm_dialog(12, "Sure?");
    set_keyboard_dialog_keypad();
    open_keyboard_dialog(14, "Name", "");
    clear_window_messages();
    call_hook(SubsystemHook::close_confirm_dialog);
    call_hook(SubsystemHook::close_keyboard_dialog);
    EXPECT_EQ(confirm_dialog_state.open, 0);
    EXPECT_EQ(keyboard_dialog_state.open, 0);
    EXPECT_EQ(keyboard_dialog_state.keypad, 0);
    EXPECT_EQ(queued_window_messages(), 0);
}

}  // namespace
