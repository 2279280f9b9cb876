// Dragging a console window by its title in the Halvard layout, through QTest on offscreen boxes:
// an ALT press on the title and a move start the drag, the widget follows the pointer, a press
// ends the drag without placing, a release drops it; outside the layout nothing is dragged.
#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <vector>

#include "console/windows/boxs.h"
#include "console/windows/panel_layout.h"
#include "console/windows/screen_table.h"
#include "console/windows/tests/placed_windows_fixture.h"
#include "core/input/key_codes.h"
#include "console/windows/tests/posted_messages.h"
#include "console/windows/window_drag.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int id = 8;
std::vector<int> pointer_messages;

int note_procedure(int, int message, uint16_t, int) {
    if (message >= 512 && message <= 514) pointer_messages.push_back(message);
    return 0;
}

void move_with_left_held(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

class WindowDrag : public PlacedWindowsTest {
protected:
    void SetUp() override {
        reset_subsystem_hooks();
        reset_panel_layout();
        compute_layout_metrics(1024, 768, {});
        record_screen_areas({QRect(0, 0, 1024, 768), QRect(1920, 0, 1280, 1024)});
        reset_window_placement();
        set_panel_widget(&panel_);
        panel_.resize(1024, 768);
        panel_.show();
        pointer_messages.clear();
        set_subsystem_hook(SubsystemHook::panel_mode, &halvard_panel_mode_hook);
        ConsoleWindow& w = open(id, 9);
        box = new Boxs(&panel_, id);
        set_window_widget(id, box);
        w.width = 400;
        w.band_height = 22;
        w.callbacks.windowProc = note_procedure;
        box->setGeometry(100, 80, 400, 300);
        box->show();
        place_window(id);   // where the record puts it
        home = box->pos();
    }
    void TearDown() override {
        start_window_drag(0);
        delete box;
        clear_placed_windows();
        set_panel_widget(nullptr);
        reset_window_manager();
        clear_window_messages();
        reset_window_placement();
        reset_panel_layout();
        record_screen_areas({});
        reset_subsystem_hooks();
    }
    // ALT on the title strip, then a move with the button held.
    void grab_title() {
        set_key_down(key_alt, 1);
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
        set_key_down(key_alt, 0);
        move_with_left_held(box, QPoint(60, 12));
    }
    Boxs* box = nullptr;
    QPoint home;
};

}  // namespace

TEST_F(WindowDrag, TheTitleDraggedWithAltMakesTheWindowFollowThePointer) {
    grab_title();
    EXPECT_EQ(dragged_window_id, id);
    EXPECT_EQ(window_drag_following(), id);
    // The point pressed on the title stays under the pointer.
    const QPoint target = panel_.mapToGlobal(QPoint(300, 200));
    move_with_left_held(box, box->mapFromGlobal(target));
    EXPECT_EQ(box->pos(), QPoint(300 - 50, 200 - 10));
    EXPECT_NE(home, QPoint(300 - 50, 200 - 10));
    EXPECT_TRUE(pointer_messages.empty());   // no pointer message while the title is held
}

TEST_F(WindowDrag, OutsideTheHalvardLayoutTheTitleIsNotDragged) {
    reset_subsystem_hooks();
    console_window_table[id].callbacks.windowProc = note_procedure;
    grab_title();
    EXPECT_EQ(dragged_window_id, 0);
    EXPECT_EQ(window_drag_following(), 0);
    move_with_left_held(box, QPoint(200, 200));
    EXPECT_EQ(box->pos(), home);
    EXPECT_TRUE(pointer_messages.empty());
}

TEST_F(WindowDrag, ThePressAfterADragEndsItWithoutPlacingTheWindow) {
    grab_title();
    move_with_left_held(box, box->mapFromGlobal(panel_.mapToGlobal(QPoint(700, 500))));
    ASSERT_NE(box->pos(), home);
    const int position = console_window_table[id].position, screen = console_window_table[id].screen;
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(dragged_window_id, 0);
    EXPECT_EQ(window_drag_following(), 0);
    EXPECT_EQ(console_window_table[id].position, position);
    EXPECT_EQ(console_window_table[id].screen, screen);
    // The widget goes back where its record puts it, and later moves follow nothing.
    EXPECT_EQ(box->pos(), home);
    move_with_left_held(box, box->mapFromGlobal(panel_.mapToGlobal(QPoint(200, 300))));
    EXPECT_EQ(box->pos(), home);
}

TEST_F(WindowDrag, TheReleaseDropsTheWindowAndEndsTheTitlePress) {
    grab_title();
    const QPoint drop = panel_.mapToGlobal(QPoint(500, 300));
    QCursor::setPos(drop);
    move_with_left_held(box, box->mapFromGlobal(drop));
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, box->mapFromGlobal(drop));
    EXPECT_EQ(dragged_window_id, 0);
    EXPECT_EQ(window_drag_following(), 0);
    EXPECT_FALSE(console_window_table[id].flags & window_flag_title_pressed);
    EXPECT_TRUE(pointer_messages.empty());   // the drop is no pointer release
    // The next press, move and release are ordinary pointer input of the window: no drag, and the
    // release of a window without cells reaches its procedure.
    const QPoint placed = box->pos();
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    move_with_left_held(box, QPoint(40, 60));
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(40, 60));
    EXPECT_EQ(dragged_window_id, 0);
    EXPECT_EQ(box->pos(), placed);
    EXPECT_EQ(pointer_messages, (std::vector<int>{514}));
}

// While a window is dragged every open window shows only its title bar; the drag's end, by a drop
// or by a press, gives them back their places.
TEST_F(WindowDrag, WhileDraggingTheOpenWindowsShrinkToTheirTitleBars) {
    constexpr int other_id = 10;
    ConsoleWindow& record = open(other_id, 10);
    record.x = 520;
    record.y = 40;
    record.width = 300;
    record.height = 200;
    QWidget* other = give_widget(other_id);
    other->show();
    place_window(other_id);
    const QSize placed = other->size();
    ASSERT_GT(placed.height(), 22);
    for (const bool drop : {true, false}) {
        grab_title();
        EXPECT_EQ(other->size(), QSize(placed.width(), 22)) << drop;
        const QPoint at = box->mapFromGlobal(panel_.mapToGlobal(QPoint(500, 300)));
        if (drop)
            QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(dragged_window_id, 0);
        EXPECT_EQ(other->size(), placed) << drop;
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    }
}
