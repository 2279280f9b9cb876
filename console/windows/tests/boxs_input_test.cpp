// The box's Qt input driven through QTest on offscreen widgets: packed pointer positions, the
// close box, the right button, the wheel, fader drags and the quick SET of a double click.
#include <gtest/gtest.h>

#include <QPanGesture>
#include <QTest>
#include <QWheelEvent>
#include <vector>

#include "console/windows/boxs.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/tests/sent_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_keys.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/mouse_pan_tilt.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

struct Call {
    int id, message, code, parameter;
};
// The window procedure and the hook are plain functions without a context argument, so they record
// into globals. SetUp empties them, and tests clear the calls again between steps.
std::vector<Call> calls;
std::vector<HookArgs> hook_calls;
uint32_t fake_tick = 0;
uint32_t read_fake_tick() { return fake_tick; }

int record_procedure(int id, int message, uint16_t code, int parameter) {
    calls.push_back({id, message, code, parameter});
    return 0;
}
int record_hook(const HookArgs& args) {
    hook_calls.push_back(args);
    return 0;
}

// Returns copies in the order of arrival, so a result stays valid after calls is cleared.
std::vector<Call> calls_of(int message, int code) {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.message == message && c.code == code) out.push_back(c);
    return out;
}

class BoxsInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        clear_window_messages();
        reset_window_manager();
        reset_subsystem_hooks();
        calls.clear();
        hook_calls.clear();
        // Text an earlier test left on the command line would stop a quick SET.
        set_command_line_text("");
        // Each test starts at the same tick, and time moves only when a test changes this
        // variable.
        fake_tick = 500;
        set_engine_tick_source(&read_fake_tick, nullptr);
        host = new PanelHost(800, 600);
    }
    void TearDown() override {
        // Deleting the host deletes the boxes too, as its children, so they are gone before their
        // records are cleared.
        delete host;
        for (int id : made) clear_window_record(id);
        reset_command_state();
        reset_subsystem_hooks();
        set_engine_tick_source(nullptr, nullptr);
        clear_window_messages();
        reset_window_manager();
    }
    // A box of 400 by 300 with a 22-pixel title strip; with cells, a column of one 100-pixel
    // column and rows of row_height below a title of 0.
    Boxs* make_box(int id, uint32_t rows = 0, uint16_t row_height = 60, uint16_t kind = 0) {
        // Fills the record by hand instead of running a layout, so the pointer tests can rely on
        // fixed numbers. The client height is the 300 pixels of the widget less the 22 of the
        // strip. With cells, row k starts at y 22 + k * row_height: for a height of 30 the first
        // row covers y 22 to 51 and the second 52 to 81.
        clear_window_record(id);
        auto* box = new Boxs(host, id);
        set_window_widget(id, box);
        made.push_back(id);
        box->resize(400, 300);
        ConsoleWindow& w = console_window_table[id];
        w.id = uint16_t(id);
        w.kind = kind;
        w.width = 400;
        w.band_height = 22;
        w.client_width = 390;
        w.client_height = 278;
        w.callbacks.windowProc = record_procedure;
        if (rows) {
            w.columns = 1;
            w.visible_columns = 1;
            w.column_widths[0] = 100;
            w.row_height = row_height;
            w.item_count = rows;
            EXPECT_EQ(allocate_window_cells(id, rows), 1);
        }
        return box;
    }

    PanelHost* host = nullptr;
    std::vector<int> made;
};

// Sends the event synchronously, so its effects can be checked right after the call. Qt counts
// wheel angles in eighths of a degree, which makes the usual notch of 15 degrees a delta of 120.
void wheel(QWidget* widget, int delta) {
    QWheelEvent event(QPointF(50, 50), widget->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

TEST_F(BoxsInputTest, AWheelNotchOrMoreGivesOneCursorKeyAndLessGivesNone) {
    Boxs* box = make_box(12);
    record_sent_keys(12);   // the console's key handling sends the cursor keys to the current window
    struct Case {
        int delta;
        std::vector<int> keys;
    };
    // The size of a turn beyond one notch does not matter: 240 and -600 each give a single key.
    // The cases at 119 and 120 pin the threshold.
    const Case cases[] = {{240, {16}}, {60, {}}, {120, {16}}, {-120, {17}}, {-600, {17}}, {-119, {}}, {0, {}}};
    for (const Case& c : cases) {
        sent_keys().clear();
        wheel(box, c.delta);
        std::vector<int> keys;
        // Only presses are counted, and the mask strips the press mark to leave the bare key code.
        for (const SentKey& k : sent_keys())
            if (k.key & int(key_press)) keys.push_back(k.key & 0xFFFF);
        EXPECT_EQ(keys, c.keys) << c.delta;
    }
}

TEST_F(BoxsInputTest, APointerMessageCarriesXAndTheYBelowTheTitleStrip) {
    Boxs* box = make_box(12);  // no cells: the release goes to the window procedure as it is
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    const std::vector<Call> releases = calls_of(514, 0);
    ASSERT_EQ(releases.size(), 1u);
    // The y is in the high half and the x in the low half: 40 - 22 = 18 is 0x12, and 30 is 0x1E.
    EXPECT_EQ(releases[0].parameter, 0x0012001E);
    EXPECT_NE(console_window_table[12].state & window_redrawn, 0);
    // A release in the title strip sends nothing.
    calls.clear();
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    EXPECT_TRUE(calls_of(514, 0).empty());
}

TEST_F(BoxsInputTest, TheCloseBoxClosesTheWindowAndTheRestOfTheStripNeedsAlt) {
    Boxs* box = make_box(12);
    host->show();
    set_window_visible(12, 1);
    ASSERT_TRUE(window_is_shown(12));
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(380, 10));
    EXPECT_TRUE(window_is_shown(12));
    // Ten pixels further right than the press before, which left the window open. On this
    // 400-pixel box the painted close mark begins near x 381, so 380 falls just outside it.
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(390, 10));
    EXPECT_FALSE(window_is_shown(12));
    // Elsewhere on the strip of the current window only ALT sends the open command.
    set_window_visible(12, 1);
    calls.clear();
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_TRUE(calls_of(273, command_open).empty());
    EXPECT_EQ(console_window_table[12].flags & window_flag_title_pressed, 0);
    // ALT is the console's own key state (the PC key or a panel's ALT key), not the pointer
    // event's modifiers.
    QTest::mousePress(box, Qt::LeftButton, Qt::AltModifier, QPoint(100, 10));
    EXPECT_TRUE(calls_of(273, command_open).empty());
    // The key state is global, so it is released straight after the press and does not reach the
    // later steps.
    set_key_down(key_alt, 1);
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    set_key_down(key_alt, 0);
    EXPECT_EQ(calls_of(273, command_open).size(), 1u);
    EXPECT_NE(console_window_table[12].flags & window_flag_title_pressed, 0);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_EQ(console_window_table[12].flags & window_flag_title_pressed, 0);
    // The release clears the pressed flag but leaves the recorded x of the press in place.
    EXPECT_EQ(console_window_table[12].press_x, 100);
}

TEST_F(BoxsInputTest, TheRightButtonSwitchesPanTiltAndForwardsAClickWithTheWidgetY) {
    Boxs* box = make_box(12);
    console_window_table[12].widget_width = console_window_table[12].client_width;
    set_setup_value(37, 1);   // "Enable mouse to control pan/tilt"
    set_subsystem_hook(SubsystemHook::forward_input_to_linked_console, record_hook);
    QTest::mousePress(box, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(mouse_pan_tilt.owner, 1);
    EXPECT_NE(current_window_id(), 12);   // the right button does not activate the window
    QTest::mouseRelease(box, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(mouse_pan_tilt.owner, 0);
    // Switched off before the assertion below, which would leave the test early on a failure and
    // keep the setting on for later tests.
    set_setup_value(37, 0);
    ASSERT_EQ(hook_calls.size(), 1u);
    // The forwarded y is the widget's own 40, not the 18 that a left release at the same point
    // would carry. Press and release together make one forwarded call.
    EXPECT_EQ(hook_calls[0].b, 40);
    EXPECT_EQ(hook_calls[0].c, 30);
}

// The row is 60 high and starts at y 22. Zero at offset 45 and 127 at offset 30 put half the range
// on 15 pixels, so at that slope full is reached at offset 15 and a pointer at 10 is held at 255.
TEST_F(BoxsInputTest, ASixtyPixelFaderGivesFullHalfAndZeroAtTenThirtyAndFortyFive) {
    Boxs* box = make_box(12, 2, 60);
    console_window_table[12].cells[0].cell_flags |= cell_fader;
    struct Case {
        int offset, level;
    };
    for (const Case& c : {Case{10, 255}, Case{30, 127}, Case{45, 0}}) {
        calls.clear();
        const int y = 22 + c.offset;
        // Each case begins with a press at offset 5, away from the tested offset, so the level has
        // to come from the move.
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(50, 22 + 5));
        // Built by hand so that the event reports the left button as held while naming no button
        // as its cause, as a drag does.
        QMouseEvent move(QEvent::MouseMove, QPointF(50, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        std::vector<Call> levels = calls_of(273, command_cell_level);
        ASSERT_FALSE(levels.empty()) << c.offset;
        EXPECT_EQ(levels.back().parameter, c.level) << "moved " << c.offset;
        // Cleared again so that the single level found afterwards is the one sent by the release.
        calls.clear();
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(50, y));
        levels = calls_of(273, command_cell_level);
        ASSERT_EQ(levels.size(), 1u) << c.offset;
        EXPECT_EQ(levels[0].parameter, c.level) << "released " << c.offset;
    }
}

// The painted knob travels over the cell height less 44 pixels, which would be negative for a row
// of 30. The expected levels instead spread over the whole cell: (29 - offset) * 255 / 29 in whole
// numbers gives 246 at 1, 123 at 15 and 0 at 29.
TEST_F(BoxsInputTest, AFaderCellShorterThanItsKnobStillGivesALevel) {
    Boxs* box = make_box(12, 2, 30);
    console_window_table[12].cells[0].cell_flags |= cell_fader;
    for (int offset : {1, 15, 29}) {
        calls.clear();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(50, 22 + offset));
        const std::vector<Call> levels = calls_of(273, command_cell_level);
        // A click is a press and a release, yet only one level command may come out of it.
        ASSERT_EQ(levels.size(), 1u) << offset;
        EXPECT_EQ(levels[0].parameter, offset == 1 ? 246 : offset == 29 ? 0 : 123) << offset;
    }
}

TEST_F(BoxsInputTest, TwoReleasesOnATableItemHalfASecondApartMakeOneQuickSet) {
    Boxs* box = make_box(12, 3, 30, 1);
    record_sent_keys(12);
    struct Case {
        uint32_t ticks_apart;
        int second_y;
        size_t quick_sets;
    };
    // 300 ms (10 ticks) on the same item; 600 ms; 300 ms on another item.
    for (const Case& c : {Case{10, 22 + 5, 1}, Case{20, 22 + 5, 0}, Case{10, 22 + 35, 0}}) {
        sent_keys().clear();
        reset_command_state();
        // A hundred ticks are 3 seconds at 30 ms each, so the first click of a case cannot pair
        // with the last click of the case before.
        fake_tick += 100;
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(50, 22 + 5));
        fake_tick += c.ticks_apart;
        // The y of 27 lies in the first row and 57 in the second, so the last case clicks a
        // different item within the allowed time.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(50, c.second_y));
        // The quick SET: SET, then Enter on the current window's item.
        ASSERT_EQ(sent_keys().size(), c.quick_sets) << c.ticks_apart << " " << c.second_y;
        if (c.quick_sets) {
            // Only Enter shows up among the sent keys; SET is seen through the command mode, which
            // is why the mode is reset for every case.
            EXPECT_EQ(sent_keys()[0], (SentKey{12, int(key_press | key_enter)}));
            EXPECT_TRUE(command_mode & mode_set);
        }
    }
    EXPECT_EQ(calls_of(273, command_key).size(), 0u);  // table items take no Enter
}

// The event itself claims a held left button both times. What decides is window_pointer_held in
// the record, so the same move is ignored at first and gives one level once the flag is set.
TEST_F(BoxsInputTest, AnExecuteWindowIgnoresMovesWithoutAHeldButton) {
    Boxs* box = make_box(27, 2, 30);
    console_window_table[27].cells[0].cell_flags |= cell_fader;
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    EXPECT_TRUE(calls_of(273, command_cell_level).empty());
    console_window_table[27].state |= window_pointer_held;
    QApplication::sendEvent(box, &move);
    EXPECT_EQ(calls_of(273, command_cell_level).size(), 1u);
}

TEST_F(BoxsInputTest, KeysGoToTheKeyboardHandlerAsPressAndRelease) {
    Boxs* box = make_box(12);
    command_line_text[0] = 0;
    // SHIFT is marked as down beforehand, but the event carries no modifier. The lower-case letter
    // and the cleared SHIFT state below show that the event wins.
    set_key_down(key_shift, 1);
    QTest::keyPress(box, Qt::Key_A);
    // The press reached the key handling (typed, SHIFT taken from the event), then the release.
    EXPECT_STREQ(command_line_text, "a");
    EXPECT_EQ(key_down[uint8_t('a')], 1);
    EXPECT_FALSE(shift_held());
    QTest::keyRelease(box, Qt::Key_A);
    EXPECT_EQ(key_down[uint8_t('a')], 0);
    command_line_text[0] = 0;
}

TEST_F(BoxsInputTest, APressOnAChildMakesTheBoxsWindowCurrentFirst) {
    Boxs* box = make_box(12);
    // Static because a member function of a local class cannot use the enclosing function's
    // automatic variables. It is set to 0 again below for repeated runs in one process.
    static int current_at_press = 0;
    current_at_press = 0;
    struct Child : QWidget {
        using QWidget::QWidget;
        void mousePressEvent(QMouseEvent*) override { current_at_press = current_window_id(); }
    };
    auto* child = new Child(box);
    child->setFocusPolicy(Qt::StrongFocus);
    QTest::mousePress(child, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(current_at_press, 12);
}

// A row is 39 pixels, and the part of a pan that fills no whole row stays in the gesture's last
// offset. A pan of 100 moves two rows, 78 pixels, and leaves 22; one of -40 goes back one row and
// leaves -1; one of 30 moves nothing and does not mark the window as panning.
TEST_F(BoxsInputTest, APanScrollsByWholeRowsAndCarriesTheRemainder) {
    Boxs* box = make_box(12, 20, 39);
    ConsoleWindow& w = console_window_table[12];
    w.row_height_nominal = 39;
    w.visible_rows = 5;
    w.widget_height = w.client_height;
    QPanGesture pan;
    struct Case {
        qreal dy, left;
        uint32_t cursor;
        bool panning;
    };
    for (const Case& c : {Case{30, 30, 0, false}, Case{100, 22, 2, true}, Case{-40, -1, 1, true}}) {
        // The case that scrolls back starts at row 2 and ends at 1; the others start at row 0.
        w.cursor = c.cursor == 1 ? 2 : 0;
        w.flags &= ~window_flag_panning;
        pan.setLastOffset(QPointF(5, c.dy));
        box->panGesture(&pan);
        EXPECT_EQ(w.cursor, c.cursor) << c.dy;
        EXPECT_DOUBLE_EQ(pan.lastOffset().y(), c.left) << c.dy;
        EXPECT_DOUBLE_EQ(pan.lastOffset().x(), 5);
        EXPECT_EQ((w.flags & window_flag_panning) != 0, c.panning) << c.dy;
    }
    // While the pointer drags the scroll bar a pan does nothing.
    w.flags |= window_flag_scroll_drag;
    // With the drag flag set, the offset must stay at 100 as well, so the pan is not consumed.
    w.cursor = 0;
    pan.setLastOffset(QPointF(0, 100));
    box->panGesture(&pan);
    EXPECT_EQ(w.cursor, 0u);
    EXPECT_DOUBLE_EQ(pan.lastOffset().y(), 100);
}

}  // namespace
