// The Boxs widget's operations by window id: titles, showing under the execute-only mode,
// activation, the window timer and the busy overlay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimerEvent>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/windows/boxs.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/key_sources.h"

namespace {

// One recorded call of a window procedure. The procedure's last argument is dropped, since the
// checks look only at the message and its code.
struct Command {
    int id, message, code;
};
// Shared by all the tests. SetUp empties it, and a test may empty it again midway so that calls
// made while a window was being shown do not count.
std::vector<Command> procedure_calls;

int record_procedure(int id, int message, uint16_t code, int) {
    procedure_calls.push_back({id, message, code});
    return 0;
}

// The id is not compared, so calls from every window using record_procedure are added together. A
// test that wants one window's count must take it before a second window gets the procedure.
int count_calls(int message, int code) {
    int n = 0;
    for (const Command& c : procedure_calls)
        if (c.message == message && c.code == code) ++n;
    return n;
}

// The message queue, the window manager, the colour scheme and the execute-only mode outlive a
// single test, so each test starts from known values. TearDown resets them again, apart from the
// scheme.
class BoxsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs an application object before the first widget is constructed, so this comes
        // ahead of the host.
        widget_test_application();
        clear_window_messages();
        reset_window_manager();
        set_colour_scheme(1);
        procedure_calls.clear();
        execute_only_mode = 0;
        host = new PanelHost(800, 600);
        host->show();
    }
    void TearDown() override {
        delete host;
        execute_only_mode = 0;
        // An id made twice in one test is listed twice, and its record is then simply cleared
        // twice.
        for (int id : made) clear_window_record(id);
        clear_window_messages();
        reset_window_manager();
    }
    // The record is cleared before the constructor runs, so whatever the constructor writes there
    // survives. The widget is then registered under its id, because set_window_visible and
    // start_window_timer return 0 for an id without one.
    Boxs* make_box(int id) {
        clear_window_record(id);
        auto* box = new Boxs(host, id);
        set_window_widget(id, box);
        made.push_back(id);
        return box;
    }

    PanelHost* host = nullptr;
    std::vector<int> made;
};

TEST_F(BoxsTest, TitleChangesOfLetterCaseAloneAreNotAppliedAndLongTitlesAreCut) {
    Boxs* box = make_box(12);
    ConsoleWindow& w = console_window_table[12];
    set_window_title(12, "CUE 5");
    EXPECT_STREQ(w.title, "CUE 5");
    EXPECT_EQ(box->windowTitle(), QStringLiteral("CUE 5"));
    // The flags are zeroed so that the check below can tell whether the next call raised the title
    // flag.
    w.flags = 0;
    set_window_title(12, "Cue 5");
    EXPECT_STREQ(w.title, "CUE 5");
    EXPECT_EQ(w.flags & window_flag_title, 0);
    const std::string long_title(250, 'x');
    set_window_title(12, long_title.c_str());
    // Of the 250 bytes, 199 are kept, and the cut title still counts as a change.
    EXPECT_EQ(std::strlen(w.title), 199u);
    EXPECT_NE(w.flags & window_flag_title, 0);
    // A cut through a character drops the whole character; the widget shows UTF-8.
    const std::string accented = std::string(198, 'y') + "\xC3\xA9";
    set_window_title(12, accented.c_str());
    // The text is 198 + 2 = 200 bytes long. A plain cut at 199 would keep the first byte of the
    // two-byte character and leave invalid UTF-8, so the title ends at 198.
    EXPECT_EQ(std::string(w.title), std::string(198, 'y'));
    set_window_title(12, "Cu\xC3\xA9");
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Cu\xC3\xA9"));
}

// A window that writes its record's title before handing it over still gets its caption painted.
TEST_F(BoxsTest, ATitleWrittenIntoTheRecordFirstIsPaintedAgain) {
    Boxs* box = make_box(3);
    ConsoleWindow& w = console_window_table[3];
    set_window_title(3, "PATCH (Generic Dimmer  free 1-001 [Generic_Dimmer.hed])");
    w.flags = 0;
    const char* next = "PATCH (Generic LED3ch RGB free 1-005 [Generic_LED3ch_RGB.hed])";
    // The record now equals the new title while the widget still shows the old one, so comparing
    // with the record alone would find no change.
    std::snprintf(w.title, sizeof w.title, "%s", next);
    set_window_title(3, next);
    EXPECT_NE(w.flags & window_flag_title, 0);
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8(next));
    w.flags = 0;
    // Record and widget now both hold this title, so repeating it raises no flag.
    set_window_title(3, next);
    EXPECT_EQ(w.flags & window_flag_title, 0);
}

TEST_F(BoxsTest, ExecuteOnlyModeShowsOnlyTheExecuteWindow) {
    Boxs* other = make_box(5);
    Boxs* execute = make_box(27);
    execute_only_mode = 1;
    // The refusal shows in three places: the return value is 0, the widget stays hidden and the
    // record does not get its shown bit.
    EXPECT_EQ(set_window_visible(5, 1), 0);
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(console_window_table[5].state & window_shown, 0);
    EXPECT_EQ(set_window_visible(27, 1), 1);
    EXPECT_TRUE(execute->isVisible());
    EXPECT_EQ(current_window_id(), 27);
}

TEST_F(BoxsTest, ShowingRaisesFocusesAndHidingLeavesNoCurrentWindow) {
    make_box(5);
    make_box(6);
    set_window_visible(5, 1);
    set_window_visible(6, 1);
    EXPECT_EQ(current_window_id(), 6);
    EXPECT_NE(console_window_table[6].state & window_has_focus, 0);
    EXPECT_EQ(console_window_table[5].state & window_has_focus, 0);  // only one window holds the focus
    // The value 0x100 hides where 1 shows. The current window is checked only after both are
    // hidden, so this says nothing about which one is current in between.
    set_window_visible(6, 0x100);
    set_window_visible(5, 0x100);
    EXPECT_EQ(current_window_id(), no_current_window_id);
    EXPECT_EQ(set_window_visible(7, 1), 0);  // no widget
}

TEST_F(BoxsTest, ActivatingTheCurrentWindowOnlyMarksItPressed) {
    Boxs* box = make_box(5);
    console_window_table[5].callbacks.windowProc = record_procedure;
    set_window_visible(5, 1);
    // Calls caused by showing the window are dropped, so the count of 302 below covers activate()
    // alone.
    procedure_calls.clear();
    // Cleared by hand, so that only activate() can account for the bit being set afterwards.
    console_window_table[5].state &= ~window_redrawn;
    box->activate();
    EXPECT_NE(console_window_table[5].state & window_redrawn, 0);
    EXPECT_EQ(count_calls(273, 302), 0);

    // Another window's activation opens it and takes the focus from the first.
    Boxs* second = make_box(6);
    console_window_table[6].callbacks.windowProc = record_procedure;
    // This is the widget's own show(), which bypasses set_window_visible. The widget is visible
    // but its record still says it is not shown, and activation has to open it properly.
    second->show();
    EXPECT_EQ(console_window_table[6].state & window_shown, 0);
    second->activate();
    EXPECT_EQ(current_window_id(), 6);
    // The open command (302) the activation sends shows the window.
    EXPECT_NE(console_window_table[6].state & window_shown, 0);
    EXPECT_EQ(console_window_table[5].state & window_has_focus, 0);
    EXPECT_NE(console_window_table[6].state & window_has_focus, 0);
}

TEST_F(BoxsTest, WindowTimerStartsOnceAndEachExpiryReachesTheWindowAsCommand323) {
    make_box(5);
    console_window_table[5].callbacks.windowProc = record_procedure;
    // A non-zero result means the timer was started; a second start while it runs gives 0 and
    // leaves it alone.
    const int first = start_window_timer(5, 5);
    EXPECT_NE(first, 0);
    EXPECT_EQ(start_window_timer(5, 5), 0);
    // The wait ends at two expiries or after 2000 ms, so a timer that never fires fails the test
    // instead of hanging it. Two are required to show that the timer repeats.
    QElapsedTimer clock;
    clock.start();
    while (count_calls(273, 323) < 2 && clock.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(count_calls(273, 323), 2);
    EXPECT_EQ(stop_window_timer(5), 1);
    EXPECT_EQ(stop_window_timer(5), 0);
    EXPECT_EQ(start_window_timer(9, 5), 0);  // no widget
}

TEST_F(BoxsTest, OverlayKeepsOneTimerAndItsBlockWrapsAfterTwoHundred) {
    Boxs* box = make_box(18);
    box->start_progress_overlay();
    // Zero in overlayTimer means no timer is running, so the id is kept to show that a second
    // start reuses it.
    const int timer = box->overlayTimer;
    EXPECT_NE(timer, 0);
    box->start_progress_overlay();
    EXPECT_EQ(box->overlayTimer, timer);
    // Ticks are sent by hand with the overlay's own timer id, so the result does not depend on
    // real time. After 100 of them the position is 200, which is still kept; the next tick wraps
    // it to -50.
    for (int k = 0; k < 100; ++k) {
        QTimerEvent tick(timer);
        QApplication::sendEvent(box, &tick);
    }
    EXPECT_EQ(box->overlayPos, 200);
    QTimerEvent tick(timer);
    QApplication::sendEvent(box, &tick);
    EXPECT_EQ(box->overlayPos, -50);
    box->stop_progress_overlay();
    EXPECT_FALSE(box->overlayOn);
    EXPECT_EQ(box->overlayTimer, 0);
    // A null text falls back to the default wording instead of leaving the overlay blank.
    box->setOverlayText(QString());
    EXPECT_EQ(box->overlayText, QStringLiteral("Please wait..."));
}

TEST_F(BoxsTest, OverlayIsPaintedOnlyWhenTheRecordAllowsIt) {
    Boxs* box = make_box(18);
    ConsoleWindow& w = console_window_table[18];
    set_window_visible(18, 1);
    box->start_progress_overlay();
    // The point is the horizontal middle of the track. The offsets 2 and 22 equal the left and top
    // contents margins of a new box, and the track lies 43 pixels above the middle of the height.
    const int track_x = 2 + w.client_width / 2, track_y = 22 + w.height / 2 - 43;
    QImage image = box->grab().toImage();
    // The overlay is running, but without the flag in the record the track's colour must not
    // appear. The mask drops the alpha byte.
    EXPECT_NE(image.pixel(track_x, track_y) & 0xFFFFFFu, 0x323232u);
    w.flags |= window_flag_busy_overlay;
    // grab() renders the widget afresh, so the flag takes effect without a separate repaint
    // request.
    image = box->grab().toImage();
    EXPECT_EQ(image.pixel(track_x, track_y) & 0xFFFFFFu, 0x323232u);
    // The block starts at the track's left edge.
    EXPECT_EQ(image.pixel(2 + w.client_width / 2 - 100 + 10, track_y) & 0xFFFFFFu, 0x0000FFu);
    box->stop_progress_overlay();
}

int refills = 0;
void count_refill(int) { ++refills; }

// Marks made while a window is closed refill nothing; shown, it refills once before its first
// paint when it missed a redraw, and redraws at the next pass as any shown window does.
TEST_F(BoxsTest, AClosedWindowRefillsOnlyWhenShownAndOnlyIfItMissedARedraw) {
    // The first round marks and redraws the closed window, the second leaves it untouched; the
    // difference between the two is the one extra refill on showing.
    for (const bool missed : {true, false}) {
        make_box(20);
        console_window_table[20].callbacks.refreshItems = count_refill;
        refills = 0;
        if (missed) {
            mark_window_dirty(20);
            redraw_window_now(20);
            // Several passes are run to show that the marks stay without effect however often the
            // queue is drained while the window is closed.
            for (int pass = 0; pass < 3; ++pass) {
                redraw_dirty_windows();
                drain_window_messages();
            }
            EXPECT_EQ(refills, 0);
        }
        set_window_visible(20, 1);
        // Showing alone gives 1 refill after a missed redraw and 0 otherwise. The pass that
        // follows adds one in both rounds, giving 2 and 1.
        EXPECT_EQ(refills, missed ? 1 : 0) << missed;
        redraw_dirty_windows();
        drain_window_messages();
        EXPECT_EQ(refills, missed ? 2 : 1) << missed;
        // The window is closed and its widget deleted so that the next round can build a new box
        // under the same id.
        set_window_visible(20, 0x100);
        delete window_widget(20);
    }
}

TEST_F(BoxsTest, ANewBoxResetsItsRecordAndRunsTheTypeInitialiser) {
    // The expected results that differ by window id; the remaining checks hold the same values for
    // all three.
    struct Case {
        int id;
        const char* type_name;
        uint16_t title_height;
    };
    for (const Case& c : {Case{36, "This window is not available on this console", 20}, Case{37, "MEDIA PLAYER", 0},
                          Case{20, "", 0}}) {
        ConsoleWindow& w = console_window_table[c.id];
        w.flags = 0xFFFF;
        w.first_item = 7;
        Boxs* box = make_box(c.id);
        EXPECT_STREQ(w.type_name, c.type_name) << c.id;
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.type_name)) << c.id;
        EXPECT_EQ(w.kind, 2) << c.id;
        EXPECT_EQ(w.title_height, c.title_height) << c.id;
        EXPECT_EQ(w.band_height, 22) << c.id;
        EXPECT_EQ(w.first_item, 0u) << c.id;
        EXPECT_EQ(w.row_height, 39) << c.id;
        EXPECT_EQ(w.drag_item, 0xFFFFu) << c.id;
        EXPECT_NE(w.state & window_cells_refreshable, 0) << c.id;
        EXPECT_EQ(w.cell_count, 0u) << c.id;  // windows that draw themselves get no cells
        // The order is left, top, right, bottom. The top margin is 22 in every case, equal to
        // band_height, even where title_height is 20 or 0.
        EXPECT_EQ(box->contentsMargins(), QMargins(2, 22, 4, 4)) << c.id;
    }
}

TEST_F(BoxsTest, FocusMessagesMoveTheFocusMarkAndPostAnUpdate) {
    Boxs* box = make_box(5);
    make_box(6);
    set_window_visible(5, 1);
    set_window_visible(6, 1);
    // Showing the two windows may have queued messages, so the queue is emptied for the count of 1
    // below to belong to the focus message.
    clear_window_messages();
    console_window_table[5].callbacks.windowProc = record_procedure;
    box->window_proc_entry(message_focus, 0, 0);
    EXPECT_EQ(current_window_id(), 5);
    EXPECT_NE(console_window_table[5].state & window_has_focus, 0);
    EXPECT_GE(count_calls(message_focus, 0), 1);  // placed windows hear it
    EXPECT_EQ(queued_window_messages(), 1);       // the update
    // Just opened: the focus message posts no update.
    clear_window_messages();
    // The bit is set by hand. The focus message consumes it, so it holds back the update for one
    // message only.
    console_window_table[5].state |= window_just_opened;
    box->window_proc_entry(message_focus, 0, 0);
    EXPECT_EQ(queued_window_messages(), 0);
    EXPECT_EQ(console_window_table[5].state & window_just_opened, 0);
    // Message 8 is the counterpart of message_focus: it takes the focus mark away.
    box->window_proc_entry(8, 0, 0);
    EXPECT_EQ(console_window_table[5].state & window_has_focus, 0);
}

TEST_F(BoxsTest, ALockedDeskDropsFocusMessagesAndKeepsTheFocusMarks) {
    Boxs* five = make_box(5);
    Boxs* six = make_box(6);
    set_window_visible(5, 1);
    set_window_visible(6, 1);
    // Window 6 must hold the focus first, or the unchanged marks below would prove nothing.
    ASSERT_EQ(current_window_id(), 6);
    clear_window_messages();
    // The lock is a global that neither SetUp nor TearDown resets, so it is released right after
    // the two messages. One of them would give window 5 the focus and the other would take it from
    // window 6.
    desk_locked = true;
    five->window_proc_entry(message_focus, 0, 0);
    six->window_proc_entry(8, 0, 0);
    desk_locked = false;
    EXPECT_EQ(current_window_id(), 6);
    EXPECT_EQ(console_window_table[5].state & window_has_focus, 0);
    EXPECT_NE(console_window_table[6].state & window_has_focus, 0);
    EXPECT_EQ(queued_window_messages(), 0);
    // Unlocked, the same message moves the focus.
    five->window_proc_entry(message_focus, 0, 0);
    EXPECT_EQ(current_window_id(), 5);
}

}  // namespace
