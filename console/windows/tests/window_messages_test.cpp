// The message ring, its routing and delivery, and the dirty marks that become redraw commands.
#include "console/windows/window_messages.h"

#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "console/windows/tests/widget_test_application.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/show/selection.h"

namespace {

struct Delivery {
    int message;
    uint16_t code;
    int parameter;
    // The defaulted comparison lets the tests compare whole vectors of deliveries in one
    // expectation.
    bool operator==(const Delivery&) const = default;
};

// A button-like widget that takes commands itself and notes the pointer events it gets.
class RecordingWidget : public QWidget, public WindowCommandTarget {
public:
    std::vector<Delivery> commands;
    struct Press {
        QPoint pos;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<Press> pointer;
    // Run once from inside a delivery, to post further messages.
    std::function<void()> on_command;

    // The delivery is noted before on_command runs, so a message stands in the list ahead of those
    // it causes.
    int handleWindowMessage(int message, uint16_t code, int parameter) override {
        commands.push_back({message, code, parameter});
        if (on_command) {
            // The callback is moved out and cleared before it runs. A delivery that happens inside
            // it then finds nothing to run, and the callback cannot call itself again.
            auto run = std::move(on_command);
            on_command = nullptr;
            run();
        }
        return 1;
    }

protected:
    // The press is noted and not passed on to QWidget. The position is the widget's own, which is
    // what the title height test measures.
    void mousePressEvent(QMouseEvent* event) override {
        pointer.push_back({event->pos(), event->button(), event->modifiers()});
    }
};

std::vector<Delivery> global_calls;
int record_global(int message, uint16_t code, int parameter) {
    global_calls.push_back({message, code, parameter});
    return 1;
}

class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        clear_window_messages();
        reset_window_hooks();
        global_calls.clear();
        window_hooks().handle_global_window_message = record_global;
        // 250 lies above the console window ids, so the button receives its messages without any
        // window record behind it.
        set_window_widget(250, &button);
    }
    void TearDown() override {
        // The button is a member and dies after TearDown, so its registration goes first. The
        // records are cleared as well, because several tests set window states directly.
        set_window_widget(250, nullptr);
        clear_window_messages();
        reset_window_hooks();
        for (int id = 1; id <= last_console_window_id; ++id) clear_window_record(id);
    }
    // Marks become redraws only for open windows.
    static void open_every_window() {
        // The state is assigned and not combined, so other state bits are lost. No widget is
        // created: the marks need just an open record.
        for (int id = 1; id <= last_console_window_id; ++id) console_window_table[id].state = window_shown;
    }
    // Members are built in the order they are declared and before SetUp runs, so the application
    // has to be created here to exist before the button. The comma expression drops the call's
    // result and stores 0.
    int application = (widget_test_application(), 0);   // before any widget
    RecordingWidget button;
};

TEST_F(WindowMessages, AFullRingDropsTheNewPostAndStillDeliversTheFirst999InOrder) {
    for (int i = 0; i < 999; ++i) EXPECT_EQ(post_window_message(250, message_command, 303, i), 1);
    EXPECT_EQ(queued_window_messages(), 999);
    EXPECT_EQ(post_window_message(250, message_command, 303, 999), 1);   // dropped, still 1
    EXPECT_EQ(queued_window_messages(), 999);
    // At 200 messages a pass, 999 need five passes: four full ones and a last one of 199.
    for (int pass = 0; pass < 5; ++pass) drain_window_messages();
    ASSERT_EQ(button.commands.size(), 999u);
    // Parameters 0 to 998 in order show that the newest post was the one lost and that no older
    // message was overwritten. 273 is the value of message_command.
    for (int i = 0; i < 999; ++i) EXPECT_EQ(button.commands[i], (Delivery{273, 303, i})) << i;
}

TEST_F(WindowMessages, QueuedMessagesDrainAtMost200APass) {
    for (int i = 0; i < 450; ++i) post_window_message(250, message_command, 303, i);
    std::vector<size_t> per_pass;
    // 450 messages split into 200, 200 and 50. The fourth pass shows that nothing is left over or
    // delivered twice.
    for (int pass = 0; pass < 4; ++pass) {
        const size_t before = button.commands.size();
        drain_window_messages();
        per_pass.push_back(button.commands.size() - before);
    }
    EXPECT_EQ(per_pass, (std::vector<size_t>{200, 200, 50, 0}));
    EXPECT_EQ(button.commands.back().parameter, 449);
}

TEST_F(WindowMessages, TheConsoleItselfAndIdsOutsideTheTableGoToTheGlobalHandlerAtOnce) {
    // 0 and 109 are lower than ids that do get queued, yet they go to the global handler too. 740
    // is the first id past the table.
    for (int id : {0, 109, 740, 5000}) {
        global_calls.clear();
        EXPECT_EQ(post_window_message(id, message_command, 312, 7), 1);
        EXPECT_EQ(global_calls, (std::vector<Delivery>{{273, 312, 7}})) << id;
        EXPECT_EQ(send_window_message(id, message_update), 1);
        EXPECT_EQ(global_calls.size(), 2u) << id;
    }
    EXPECT_EQ(queued_window_messages(), 0);
    global_calls.clear();
    // 739 is the last id in the table: its message waits in the ring, and the handler hears
    // nothing of it.
    post_window_message(739, message_update);
    EXPECT_EQ(queued_window_messages(), 1);
    EXPECT_TRUE(global_calls.empty());
}

TEST_F(WindowMessages, APostMadeWhileDeliveringIsDeliveredInTheSameDrain) {
    post_window_message(250, message_command, 303, 1);
    // The callback clears itself before it posts, so the second delivery adds no third message and
    // the drain comes to an end.
    button.on_command = [] { post_window_message(250, message_command, 303, 2); };
    drain_window_messages();
    EXPECT_EQ(button.commands, (std::vector<Delivery>{{273, 303, 1}, {273, 303, 2}}));
    EXPECT_EQ(queued_window_messages(), 0);
}

TEST_F(WindowMessages, SendDeliversAtOnceAndAMessageForADeadWidgetIsDropped) {
    send_window_message(250, message_command, 310, 4);
    EXPECT_EQ(button.commands, (std::vector<Delivery>{{273, 310, 4}}));
    {
        RecordingWidget gone;
        set_window_widget(251, &gone);
        // The widget is destroyed at the end of this block while its message is still waiting. Its
        // registration must become null by itself, as nobody unregisters it.
        post_window_message(251, message_command, 303, 1);
    }
    EXPECT_EQ(window_widget(251), nullptr);
    drain_window_messages();   // nothing to reach, nothing crashes
    EXPECT_EQ(queued_window_messages(), 0);
}

TEST_F(WindowMessages, APointerPressReachesTheWidgetBelowTheWindowsTitleHeight) {
    console_window_table[12].band_height = 22;
    set_window_widget(12, &button);
    // The parameter packs y into the high 16 bits and x into the low ones, here y 40 and x 16. The
    // band height of 22 is added to y, so the widget sees (16, 62).
    post_window_message(12, message_pointer_press, 0, (40 << 16) | 16);
    drain_window_messages();
    // The button is registered under two ids here, and TearDown takes care of 250 only.
    set_window_widget(12, nullptr);
    ASSERT_EQ(button.pointer.size(), 1u);
    EXPECT_EQ(button.pointer[0].pos, QPoint(16, 40 + 22));
    EXPECT_EQ(button.pointer[0].button, Qt::LeftButton);
    EXPECT_EQ(button.pointer[0].modifiers, Qt::KeypadModifier);
    // Buttons (200 up) get no offset.
    post_window_message(250, message_pointer_press, 0, (3 << 16) | 5);
    drain_window_messages();
    ASSERT_EQ(button.pointer.size(), 2u);
    EXPECT_EQ(button.pointer[1].pos, QPoint(5, 3));
}

// The redraw commands waiting in the ring, by window.
std::vector<int> queued_redraws() {
    std::vector<int> windows;
    const WindowMessageQueue& q = window_message_queue;
    // The ring is read from read up to write, wrapping at its end, and neither index is changed. A
    // test can look at the waiting redraws and still drain them afterwards.
    for (uint32_t r = q.read; r != q.write; r = (r + 1) % window_ring_slots) {
        const WindowMessage& m = q.entries[r];
        if (m.message == message_command && m.code == command_redraw) windows.push_back(m.window);
    }
    return windows;
}

TEST_F(WindowMessages, ThreeMarksInOnePassGiveOneRedraw) {
    open_every_window();
    for (int i = 0; i < 3; ++i) mark_window_dirty(7);
    mark_window_dirty(43);   // not a console window: ignored
    mark_window_dirty(0);
    EXPECT_EQ(redraw_dirty_windows(), 0);
    EXPECT_EQ(queued_redraws(), (std::vector<int>{7}));
    // The drain empties the ring, so a redraw found after the next pass would have to be new. None
    // is, because the first pass used up the mark.
    drain_window_messages();
    redraw_dirty_windows();
    EXPECT_TRUE(queued_redraws().empty());
}

TEST_F(WindowMessages, RedrawNowClearsTheMarkSoNoSecondRedrawFollows) {
    console_window_table[7].state = window_shown;
    mark_window_dirty(7);
    // An empty ring at the end shows two things: this call posts no redraw of its own, and it
    // takes the mark away before the next pass can see it.
    redraw_window_now(7);
    redraw_dirty_windows();
    EXPECT_TRUE(queued_redraws().empty());
}

TEST_F(WindowMessages, MarkSetsMarkTheirWindowsInAscendingOrder) {
    open_every_window();
    int reloads = 0;
    // A lambda without captures cannot reach the local counter, but it can use a static variable,
    // so the address goes through this pointer.
    static int* counter;
    counter = &reloads;
    window_hooks().reload_colour_picker = [] { ++*counter; };
    mark_data_windows_dirty();
    redraw_dirty_windows();
    EXPECT_EQ(queued_redraws(), (std::vector<int>{2, 3, 5, 7, 8, 9, 10, 12, 22, 23, 24, 27, 28, 30, 31, 38, 39, 40}));
    // The colour picker is reloaded once for the whole set and not once for each of its 18
    // windows.
    EXPECT_EQ(reloads, 1);
    clear_window_messages();
    mark_windows_14_26_dirty();
    mark_windows_27_39_40_dirty();
    redraw_dirty_windows();
    EXPECT_EQ(queued_redraws(), (std::vector<int>{14, 26, 27, 39, 40}));
    clear_window_messages();
    // With 1, 33 and 34 closed, window 25 is the only one of the outputs windows that the pass may
    // post.
    for (int closed : {1, 33, 34}) console_window_table[closed].state = 0;   // only the open outputs windows
    mark_outputs_windows_dirty();
    redraw_dirty_windows();
    EXPECT_EQ(queued_redraws(), (std::vector<int>{25}));
    clear_window_messages();
    // The windows closed above have to be open again for the count to reach 42, one redraw for
    // each console window. A mark still left on one of them merges with the new one.
    open_every_window();
    mark_all_windows_dirty();
    redraw_dirty_windows();
    EXPECT_EQ(queued_redraws().size(), 42u);
}

// A change made while the head selection is set aside (a linked group's press) redraws nothing at
// once: the selection windows are marked and redraw with the operator's selection back.
TEST_F(WindowMessages, ChangesWhileTheSelectionIsSetAsideOnlyMarkTheSelectionWindows) {
    open_every_window();
    ASSERT_EQ(save_selection_state(), 1);
    mark_windows_for_change(5);
    redraw_dirty_windows();
    EXPECT_EQ(queued_redraws(), (std::vector<int>{2, 3, 5, 7, 8, 9, 10, 12, 22, 23, 24, 27, 28, 30, 31, 38, 39, 40}));
    // The ring is emptied before the selection comes back, so the second list holds only what the
    // second change posts.
    clear_window_messages();
    ASSERT_EQ(restore_selection_state(), 1);
    mark_windows_for_change(5);
    redraw_dirty_windows();
    // 5, 8, 9 and 10 were redrawn at once.
    EXPECT_EQ(queued_redraws(), (std::vector<int>{2, 3, 7, 12, 22, 23, 24, 27, 30, 31, 38, 39, 40}));
}

TEST_F(WindowMessages, InvalidatingAWindowForcesACompleteRedrawAtTheNextPass) {
    ConsoleWindow& w = console_window_table[9];
    w.state = window_shown;
    // Any ordinary count will do: it makes sure that the 0xffffffff below was written by the call.
    w.rebuilt_count = 12;
    EXPECT_EQ(invalidate_window(9), 1);
    EXPECT_EQ(w.flags & (window_flag_title | window_flag_refill), window_flag_title | window_flag_refill);
    EXPECT_EQ(w.rebuilt_count, 0xffffffffu);
    // No mark was set by hand, so the redraw that follows shows that invalidating also marks the
    // window.
    redraw_dirty_windows();
    EXPECT_EQ(queued_redraws(), (std::vector<int>{9}));
}

// A closed window's marks post nothing, however it is asked, and stay until it opens.
TEST_F(WindowMessages, AClosedWindowKeepsItsMarkAndRedrawsOnlyOnceOpen) {
    const std::function<void()> asks[] = {
        [] { mark_window_dirty(12); },
        [] { mark_data_windows_dirty(); },
        [] { redraw_window_now(12); },
    };
    for (const auto& ask : asks) {
        // The redraw posted at the end of the previous round has to go, or the first check of this
        // round would find it.
        clear_window_messages();
        console_window_table[12].state = 0;
        ask();
        // Several passes show that a mark is not worn away by passes that skip the window.
        for (int pass = 0; pass < 3; ++pass) {
            redraw_dirty_windows();
            EXPECT_TRUE(queued_redraws().empty());
        }
        // The flags are indexed from id 1, so window 12 has its flag at index 11.
        EXPECT_EQ(window_dirty_flags[12 - 1], 1);
        console_window_table[12].state = window_shown;
        redraw_dirty_windows();
        EXPECT_EQ(queued_redraws(), (std::vector<int>{12}));
        EXPECT_EQ(window_dirty_flags[12 - 1], 0);
    }
}

TEST_F(WindowMessages, ShowingAWidgetByIdNeedsALiveWidget) {
    EXPECT_TRUE(show_window_widget(109, true));
    EXPECT_FALSE(show_window_widget(0, true));
    EXPECT_FALSE(show_window_widget(740, true));
    // 252 is an id inside the table with no widget registered, which fails just like an id outside
    // it. 109 succeeds above without any widget.
    EXPECT_FALSE(show_window_widget(252, true));
    EXPECT_TRUE(show_window_widget(250, true));
    EXPECT_TRUE(button.isVisible());
    EXPECT_TRUE(show_window_widget(250, false));
    EXPECT_FALSE(button.isVisible());
}

TEST_F(WindowMessages, AnOpenCommandCreatesAConsoleWindowsMissingWidget) {
    ASSERT_EQ(window_widget(20), nullptr);
    // Window 21 has no widget either. Its redraw comes first in the ring, so the drain meets both
    // cases and only the open command creates a box.
    post_window_message(21, message_command, command_redraw, 0);
    post_window_message(20, message_command, command_open, 0);
    drain_window_messages();
    EXPECT_EQ(window_widget(21), nullptr);   // any other message for it is dropped
    QWidget* created = window_widget(20);
    ASSERT_NE(created, nullptr);
    // The test deletes the created widget itself, and the registration clears with it.
    delete created;
    EXPECT_EQ(window_widget(20), nullptr);
}

TEST_F(WindowMessages, TheEncoderBankRedrawUpdatesEncodersSoftButtonsAndLastTheKeyboardDialog) {
    // The number of soft buttons depends on the layout, so the layout is reset before the bank is
    // counted.
    reset_panel_layout();   // the normal layout with its 12 soft buttons
    redraw_encoder_bank();
    std::vector<int> ids;
    const WindowMessageQueue& q = window_message_queue;
    for (uint32_t r = q.read; r != q.write; r = (r + 1) % window_ring_slots) {
        EXPECT_EQ(q.entries[r].message, message_update);
        ids.push_back(q.entries[r].window);
    }
    // That makes 57 updates: index 43 is the last encoder, 44 to 55 are the soft buttons and 56 is
    // the keyboard dialog, which has to come last.
    ASSERT_EQ(ids.size(), 44u + 12u + 1u);   // encoders 400-443, the 12 soft buttons of the panel
    EXPECT_EQ(ids.front(), 400);
    EXPECT_EQ(ids[43], 443);
    EXPECT_EQ(ids[44], 200);
    EXPECT_EQ(ids[55], 211);
    EXPECT_EQ(ids.back(), 108);
}

}  // namespace
