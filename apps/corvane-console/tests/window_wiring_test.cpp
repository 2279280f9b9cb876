// The core's window calls reach the window framework once the console is connected: the show
// model's and the shell's redraw marks, posted messages and the current window.
#include "apps/corvane-console/window_wiring.h"
#include "apps/corvane-console/execute_wiring.h"
#include "console/cues/execute_window.h"
#include "core/input/key_dispatch.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/fast_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/message_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/engine_tick_source.h"
#include "core/input/faders.h"
#include "core/input/key_codes.h"
#include "core/input/key_handlers.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/output_seams.h"
#include "core/programmer/playback_seam.h"
#include "core/show/show_hooks.h"
#include "core/show/show_link_seam.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The hooks, the window records and the message ring are globals, so they are put back both before
// and after a test. Setup values and the command line are not covered here: a test that changes
// them restores them itself.
class WindowWiring : public ::testing::Test {
protected:
    void SetUp() override {
        reset_subsystem_hooks();
        reset_show_hooks();
        reset_playback_hooks();
        // Must follow the resets, which would clear the connections again.
        connect_windows_to_console();
        init_window_records();
        // Several tests count the queued messages exactly, so each has to start with an empty
        // ring.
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
    // The second route to the same flags: the line above goes through the show model's call, this
    // one through the subsystem hook.
    call_hook(SubsystemHook::mark_window_dirty, 17);
    // The flags are indexed by window id less one, so window 7 is entry 6.
    EXPECT_EQ(window_dirty_flags[7 - 1], 1);
    EXPECT_EQ(window_dirty_flags[17 - 1], 1);
    EXPECT_EQ(window_dirty_flags[4 - 1], 0);
    // The data windows are a subset: 40 is marked by this request, while 41 stays clean until all
    // windows are asked to redraw.
    request_data_windows_redraw();
    EXPECT_EQ(window_dirty_flags[40 - 1], 1);
    EXPECT_EQ(window_dirty_flags[41 - 1], 0);
    request_all_windows_redraw();
    EXPECT_EQ(window_dirty_flags[41 - 1], 1);
}

TEST_F(WindowWiring, PostedMessagesEnterTheRingAndTheCurrentWindowIsTheFrameworks) {
    // The arguments are window, message, code and parameter, in that order, and 1 reports that the
    // message was queued.
    EXPECT_EQ(call_hook(SubsystemHook::post_window_message, 250, message_command, 303, 4), 1);
    ASSERT_EQ(queued_window_messages(), 1);
    const WindowMessage& m = window_message_queue.entries[window_message_queue.read];
    EXPECT_EQ(m.window, 250);
    EXPECT_EQ(m.code, 303);
    EXPECT_EQ(m.parameter, 4);
    EXPECT_EQ(call_hook(SubsystemHook::current_window_id), no_current_window_id);
    EXPECT_FALSE(playback_hooks().window_open(12));
    // The playback side's answer follows the shown bit of the window's state, so setting that bit
    // is enough to turn it from false to true.
    console_window_table[12].state |= window_shown;
    EXPECT_TRUE(playback_hooks().window_open(12));
}

TEST_F(WindowWiring, TheShutDownClosesTheOpenDialogsWithoutAnAnswer) {
    open_confirm_dialog(12, "Sure?");
    // The keypad choice is made before the dialog opens. Closing has to set it back to 0 as well,
    // or it would carry over to the next keyboard dialog.
    set_keyboard_dialog_keypad();
    open_keyboard_dialog(14, "Name", "");
    // Emptied after the dialogs open, so whatever is counted at the end could only come from
    // closing them, such as an answer to window 12 or 14.
    clear_window_messages();
    call_hook(SubsystemHook::close_confirm_dialog);
    call_hook(SubsystemHook::close_keyboard_dialog);
    EXPECT_EQ(confirm_dialog_state.open, 0);
    EXPECT_EQ(keyboard_dialog_state.open, 0);
    EXPECT_EQ(keyboard_dialog_state.keypad, 0);
    EXPECT_EQ(queued_window_messages(), 0);
}

TEST_F(WindowWiring, TheCoreSeesWhichDialogsAreOpenAndTheShutDownClosesThem) {
    // Static storage keeps the choices valid for as long as the dialog is open, whether or not it
    // copies them.
    static const SelectChoice choices[2] = {{1, "One"}, {2, "Two"}};
    open_select_dialog(12, "Select option", choices, 2, 0, nullptr, nullptr);
    EXPECT_EQ(call_hook(SubsystemHook::select_dialog_open), 1);
    set_setup_value(52, 1);
    open_message_dialog("Doors open", 0, 0, 0);
    open_fast_dialog(fast_menu_fan, 1);
    EXPECT_EQ(call_hook(SubsystemHook::fast_dialog_open), 1);
    open_confirm_dialog(12, "Sure?");
    EXPECT_EQ(call_hook(SubsystemHook::confirm_dialog_open), 1);
    open_keyboard_dialog(14, "Name", "");
    EXPECT_EQ(call_hook(SubsystemHook::keyboard_dialog_open), 1);
    call_hook(SubsystemHook::close_confirm_dialog);
    call_hook(SubsystemHook::close_keyboard_dialog);
    EXPECT_EQ(call_hook(SubsystemHook::confirm_dialog_open), 0);
    EXPECT_EQ(call_hook(SubsystemHook::keyboard_dialog_open), 0);
    // Drops what opening and the first two closes may have queued; the final count then covers the
    // three closes below.
    clear_window_messages();
    call_hook(SubsystemHook::close_select_dialog);
    call_hook(SubsystemHook::close_message_dialog);
    call_hook(SubsystemHook::close_fast_dialog);
    EXPECT_EQ(call_hook(SubsystemHook::select_dialog_open), 0);
    EXPECT_EQ(message_dialog_state.open, 0);
    EXPECT_EQ(call_hook(SubsystemHook::fast_dialog_open), 0);
    // Closing has to give up the owner too, not just the open state.
    EXPECT_EQ(fast_dialog_owner(), 0);
    EXPECT_EQ(queued_window_messages(), 0);
    // The fixture leaves setup values alone, so the change to option 52 is undone here.
    reset_setup_values();
}

TEST_F(WindowWiring, TheCreatedDialogsShowWhatTheNetworkAndTheCoreHandThem) {
    // Qt needs its application object before the first widget is made.
    widget_test_application();
    reset_output_seams();
    // SetUp has connected once already, but resetting the output seams clears the output hooks
    // used below, so they are connected again.
    connect_windows_to_console();
    // Without a parent no other widget owns the dialogs; the test deletes them itself at the end.
    create_console_dialogs(nullptr);
    for (int id : {100, 105, 106, 107, 108}) EXPECT_NE(window_widget(id), nullptr) << id;

    // A linked console's message arrives on the engine thread and comes up on the next poll.
    set_setup_value(52, 1);
    output_hooks.open_message_dialog("From the other desk", 0, 5, 0);
    EXPECT_FALSE(window_widget(100)->isVisible());
    // The hook is called off the thread that owns the widgets, so it may only leave the message;
    // this poll is what shows the dialog.
    poll_message_dialog();
    EXPECT_TRUE(window_widget(100)->isVisible());
    EXPECT_STREQ(message_dialog_state.text, "From the other desk");
    call_hook(SubsystemHook::close_message_dialog);
    EXPECT_FALSE(window_widget(100)->isVisible());

    // The interface list reaches the shared choices the select dialog opens with.
    output_hooks.begin_select_choices();
    // The number holds the address with its first part in the lowest byte: 0x0A is 10, and the top
    // byte 0x02 is the final 2.
    output_hooks.add_select_choice("10.0.0.2", 0x0200000A, true);
    ASSERT_EQ(select_choice_count(), 1);
    // This form takes no list of its own and shows the shared choices filled just above.
    open_select_dialog_current(12, "Select interface", nullptr);
    EXPECT_TRUE(window_widget(106)->isVisible());
    call_hook(SubsystemHook::close_select_dialog);
    EXPECT_FALSE(window_widget(106)->isVisible());

    for (int id : {100, 105, 106, 107, 108}) delete window_widget(id);
    reset_output_seams();
    reset_setup_values();
}

TEST_F(WindowWiring, TheStatusWidgetsAreCreatedUnderTheirIdsAndTakeTheStatusRefresh) {
    widget_test_application();
    // As their parent, the panel deletes the status widgets when it goes out of scope.
    QWidget panel;
    create_status_widgets(&panel);
    for (int id : {102, 103, 110, 111, 114, 116}) {
        // Asserted rather than expected, because the next line dereferences the widget.
        ASSERT_NE(window_widget(id), nullptr) << id;
        EXPECT_EQ(window_widget(id)->parentWidget(), &panel) << id;
    }
    // Outside the Halvard layout only the command line and the status line show.
    EXPECT_FALSE(window_widget(102)->isHidden());
    // The panel itself is never shown, so isVisible would be false for all of its children;
    // isHidden tells which ones were hidden on their own account.
    EXPECT_FALSE(window_widget(103)->isHidden());
    for (int id : {110, 111, 114, 116}) EXPECT_TRUE(window_widget(id)->isHidden()) << id;
    // The status line's refresh reaches each of them through the message ring.
    update_status_line();
    int updates = 0;
    // Walks from the read to the write position without taking anything out. The remainder wraps
    // the index from the last slot back to 0.
    for (uint32_t r = window_message_queue.read; r != window_message_queue.write; r = (r + 1) % window_ring_slots)
        if (window_message_queue.entries[r].message == message_update) ++updates;
    // A lower bound, so other updates in the ring do not fail the test.
    EXPECT_GE(updates, 5);
    drain_window_messages();
    EXPECT_EQ(queued_window_messages(), 0);
}

}  // namespace

namespace {

// The panel's soft buttons and encoders as the started panel makes them, each under its id.
struct TestApplication {
    TestApplication() { widget_test_application(); }
};

// The base class is constructed before the members, so the application exists by the time the two
// buttons, which are widgets, are made.
struct PanelButtons : TestApplication {
    PanelButtons() {
        set_window_widget(200, &top);
        set_window_widget(407, &encoder);
    }
    // Runs before the members are destroyed, so the widget table never points at a dead button.
    ~PanelButtons() {
        set_window_widget(200, nullptr);
        set_window_widget(407, nullptr);
    }
    SoftButton top{nullptr, 200, soft_button_kind_bank};
    SoftButton encoder{nullptr, 407, soft_button_kind_encoder};
};

}  // namespace

TEST_F(WindowWiring, APanelEncoderTurnIsCountedOnItsButtonAndTakenByTheEncodersWindow) {
    reset_setup_values();
    PanelButtons panel;
    console_window_table[12].id = 12;   // the window in front owns the encoders
    console_window_table[12].state |= window_shown;
    window_list_push_front(12);
    // The 7 is the parameter that comes back with the steps when window 12 takes them.
    attach_encoder(407, 12, 7);
    dispatch_encoder_turn(0, 3);   // encoder 0 is button 407
    dispatch_encoder_turn(0, 2);
    // Turns add up until they are taken: 3 + 2 = 5.
    EXPECT_EQ(panel.encoder.encoderSteps, 5);
    drain_window_messages();   // the button hands its window the turn
    uint32_t param = 0;
    // The window names itself as the taker and gets the whole count in one call, with the attached
    // parameter written to param.
    EXPECT_EQ(take_encoder_steps(407, param, 12), 5);
    EXPECT_EQ(param, 7u);
    clear_all_soft_buttons();
    reset_window_manager();
}

// A value a client gives a button replaces its count: two values in a row leave the second.
TEST_F(WindowWiring, AClientsButtonValueReplacesTheButtonsCount) {
    reset_setup_values();
    PanelButtons panel;
    call_hook(SubsystemHook::add_soft_button_turn, 407, 2);
    call_hook(SubsystemHook::set_soft_button_value, 407, 4);
    // If values were added to the count, 2 + 4 - 6 would leave 0; replacing leaves -6.
    call_hook(SubsystemHook::set_soft_button_value, 407, -6);
    EXPECT_EQ(panel.encoder.encoderSteps, -6);
    clear_all_soft_buttons();
    reset_window_manager();
}

TEST_F(WindowWiring, ASoftKeyOnThePanelPressesAndReleasesItsScreenButton) {
    reset_setup_values();
    PanelButtons panel;
    ASSERT_EQ(handle_soft_key(key_from_panel | key_press | 305), 1);   // SOFT T1
    // The key is only queued for the button at first; its face changes when the ring is drained,
    // so each check needs a drain before it.
    drain_window_messages();
    EXPECT_TRUE(panel.top.faces[face_normal].state & button_state_pressed);
    // The same code without the press bit is the release.
    ASSERT_EQ(handle_soft_key(key_from_panel | 305), 1);
    drain_window_messages();
    EXPECT_FALSE(panel.top.faces[face_normal].state & button_state_pressed);
}

TEST_F(WindowWiring, TheCoreAsksWhetherTheFrontWindowsItemWasJustTouchedAndTellsItTheCursorSettled) {
    ConsoleWindow& w = console_window_table[7];
    w.id = 7;
    w.state |= window_shown | window_selection;
    // Stamped with the current tick, so the touch is recent and only the window's place decides
    // the first answer.
    w.selection_tick = current_engine_tick();
    EXPECT_EQ(call_hook(SubsystemHook::window_item_recently_touched), 0);   // not in front
    EXPECT_EQ(call_hook(SubsystemHook::window_cursor_settled), 0);
    window_list_push_front(7);
    EXPECT_EQ(call_hook(SubsystemHook::window_item_recently_touched), 1);
    // Cleared because coming to the front may have marked the window already; the flag checked
    // below must come from the settled cursor.
    window_dirty_flags[7 - 1] = 0;
    EXPECT_EQ(call_hook(SubsystemHook::window_cursor_settled), 1);
    EXPECT_EQ(window_dirty_flags[7 - 1], 1);
    reset_window_manager();
}

// A key typed on the command line posts an update to every shown window but those that keep
// their selection through typing; hidden windows get none.
TEST_F(WindowWiring, TypingOnTheCommandLineUpdatesTheShownWindows) {
    constexpr int shown = 5, keeps_selection = 6, hidden = 7;
    for (int id : {shown, keeps_selection}) {
        console_window_table[id].state |= window_shown;
        console_window_table[id].position = 9;   // floating, so shown wherever the screens are
    }
    console_window_table[keeps_selection].flags |= window_flag_keep_selection;
    // Checked first, since the counts below mean nothing unless one window is really shown and the
    // other really hidden.
    ASSERT_TRUE(window_is_shown(shown));
    ASSERT_FALSE(window_is_shown(hidden));
    enter_command_line_key(0x800000u | '4');
    // Counts one window's updates and leaves the ring as it is, so it can be asked for each of the
    // three in turn.
    auto updates_of = [](int id) {
        int n = 0;
        for (uint32_t r = window_message_queue.read; r != window_message_queue.write; r = (r + 1) % window_ring_slots)
            if (window_message_queue.entries[r].window == id && window_message_queue.entries[r].message == message_update) ++n;
        return n;
    };
    EXPECT_EQ(updates_of(shown), 1);
    EXPECT_EQ(updates_of(keeps_selection), 0);
    EXPECT_EQ(updates_of(hidden), 0);
    // The typed 4 would otherwise stay on the command line for the next test.
    clear_command_line();
    clear_window_messages();
}

TEST_F(WindowWiring, ATappedTempoRepaintsBothCommandLines) {
    playback_hooks().set_tap_flag();
    // Asserted, because the loop reads exactly two entries from the read position on. They are
    // expected in order: 102 first, then 108.
    ASSERT_EQ(queued_window_messages(), 2);
    for (int i = 0; i < 2; ++i) {
        const WindowMessage& m = window_message_queue.entries[(window_message_queue.read + i) % window_ring_slots];
        EXPECT_EQ(m.window, i == 0 ? 102 : 108);
        EXPECT_EQ(m.message, message_update);
    }
}

// A window key pressed over the EXECUTE full screen ends it first, as its CLOSE would; under the
// key lock the key does nothing and the full screen stays.
TEST_F(WindowWiring, AWindowKeyLeavesTheExecuteFullScreenUnlessTheKeyLockHoldsIt) {
    widget_test_application();
    connect_execute_windows();
    // The test owns this grid. It is put in the table before the window is given page 1.
    exec_grid_table[1] = new_exec_grid(1, 2, 2);
    ASSERT_NE(exec_grid_table[1], nullptr);
    send_window_message(execute_window_id, message_command, command_open, 0);
    set_exec_window_page(execute_window_id, 1);
    set_execute_view(execute_window_id, exec_view_max);
    // The state is 1 for a full screen, 2 for one held by the key lock and 0 for none.
    ASSERT_EQ(call_hook(SubsystemHook::execute_full_screen_state), 1);
    execute_window_state(execute_window_id).key_lock = 1;
    EXPECT_EQ(call_hook(SubsystemHook::execute_full_screen_state), 2);
    press_and_release_key(key_cue);
    // The locked key must leave the grid up; the same key ends it below once the lock is off.
    EXPECT_TRUE(execute_grid_mode());
    EXPECT_EQ(execute_window_state(execute_window_id).pending, 0) << "not even the password is asked";
    execute_window_state(execute_window_id).key_lock = 0;
    press_and_release_key(key_cue);
    EXPECT_FALSE(execute_grid_mode());
    EXPECT_EQ(call_hook(SubsystemHook::execute_full_screen_state), 0);
    // The view is changed before the grid is freed, and the table entry is cleared afterwards so
    // that it does not keep a dangling pointer.
    set_execute_view(execute_window_id, exec_view_design);
    free_exec_grid(exec_grid_table[1]);
    exec_grid_table[1] = nullptr;
}
