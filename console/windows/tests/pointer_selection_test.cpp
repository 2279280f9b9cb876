// The pointer's selections on offscreen boxes through QTest: a table's column header selects the
// column under the pointer down to the last row, and in the drag-and-drop move mode a drag picks
// the selection up as the source of a MOVE that the release drops.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <utility>
#include <vector>

#include "console/windows/boxs.h"
#include "console/windows/item_operations.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_keys.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int id = 12;
constexpr int band = 22;

struct Call {
    uint16_t code;
    int parameter;
};
std::vector<Call> commands;
// The window's Enter runs its item operations, as window types do.
int record_procedure(int window, int message, uint16_t code, int parameter) {
    if (message != message_command) return 0;
    commands.push_back({code, parameter});
    if (code == command_key && (parameter & 0xFFFF) == 13) apply_command_to_selection(window, uint32_t(parameter));
    return 0;
}
std::vector<std::pair<uint32_t, uint32_t>> moves;   // (item, destination)
int record_move(int, uint32_t destination, uint32_t item) {
    moves.emplace_back(item, destination);
    return 1;
}
size_t count_of(uint16_t code) {
    size_t n = 0;
    for (const Call& c : commands) n += c.code == code;
    return n;
}

std::vector<int> keys_pressed, modes_at_key;   // the keys pressed, the command mode each saw
uint32_t tick = 1000;
uint32_t read_tick() { return tick; }

void drag_to(QWidget* box, int x, int y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
}

class PointerSelection : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        reset_subsystem_hooks();
        reset_window_manager();
        clear_window_messages();
        clear_window_record(id);
        commands.clear();
        keys_pressed.clear();
        modes_at_key.clear();
        reset_command_state();
        set_key_down(key_shift, 0);
        set_engine_tick_source(&read_tick, nullptr);
        // A key pressed for the console reaches the front window, as the program's windows take it.
        set_subsystem_hook(SubsystemHook::current_window_id, [](const HookArgs&) { return id; });
        set_subsystem_hook(SubsystemHook::send_window_message, [](const HookArgs& a) {
            if (a.b == message_command && a.c == command_key && (a.d & int(key_press))) {
                keys_pressed.push_back(a.d & 0xFFFF);
                modes_at_key.push_back(int(command_mode));
            }
            return send_window_message(a.a, a.b, uint16_t(a.c), a.d);
        });
        set_operation_source_window(0);
        moves.clear();
        host = new PanelHost(800, 600);
    }
    void TearDown() override {
        delete host;
        clear_window_record(id);
        set_key_down(key_shift, 0);
        reset_command_state();
        reset_subsystem_hooks();
        set_engine_tick_source(nullptr, nullptr);
        clear_window_messages();
        reset_window_manager();
    }
    // columns of 100 pixels, rows of 30 below a header of 20 (widget y = band + window y).
    Boxs* make_box(uint16_t kind, uint32_t columns, uint32_t rows) {
        auto* box = new Boxs(host, id);
        set_window_widget(id, box);
        box->resize(400, 300);
        ConsoleWindow& w = console_window_table[id];
        w.kind = kind;
        w.width = 400;
        w.band_height = band;
        w.title_height = 20;
        w.row_height = 30;
        w.client_width = 390;
        w.client_height = uint16_t(20 + rows * 30);
        w.columns = columns;
        w.visible_columns = uint16_t(columns);
        w.rows = rows;
        w.item_count = columns * rows;
        for (uint32_t c = 0; c < columns; ++c) w.column_widths[c] = 100;
        w.callbacks.windowProc = record_procedure;
        w.callbacks.moveItem = record_move;
        w.resume_item = no_window_item;
        EXPECT_EQ(allocate_window_cells(id, w.item_count), 1);
        return box;
    }
    PanelHost* host = nullptr;
};

TEST_F(PointerSelection, ATableHeaderSelectsTheColumnDownToTheLastRow) {
    Boxs* box = make_box(1, 3, 4);
    ConsoleWindow& w = console_window_table[id];
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(150, band + 20 + 5));
    EXPECT_EQ(w.cursor, 1u);
    drag_to(box, 250, band + 10);   // over the header of column 2
    EXPECT_EQ(w.cursor, 2u);
    EXPECT_EQ(w.first_item, 0u);
    EXPECT_EQ(w.range_anchor, 2u);
    EXPECT_EQ(w.range_end, 11u);
    EXPECT_EQ(selection_count(id), 4u);
    EXPECT_EQ(count_of(command_cursor_moved), 1u);
    // Dragging on across the headers keeps the anchor: the columns between are selected too.
    drag_to(box, 50, band + 10);
    EXPECT_EQ(w.range_anchor, 2u);
    EXPECT_EQ(w.range_end, 9u);
    EXPECT_EQ(selection_count(id), 12u);
    EXPECT_NE(w.cells[5].cell_flags & cell_selected, 0);
    // A release on a header starts afresh at its column unless SHIFT keeps the anchor.
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(150, band + 10));
    EXPECT_EQ(w.range_anchor, 1u);
    EXPECT_EQ(w.range_end, 10u);
    EXPECT_EQ(selection_count(id), 4u);
    EXPECT_EQ(w.cells[5].cell_flags & cell_selected, 0);
    set_key_down(key_shift, 1);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::ShiftModifier, QPoint(250, band + 10));
    EXPECT_EQ(w.range_anchor, 1u);
    EXPECT_EQ(w.range_end, 11u);
    EXPECT_EQ(selection_count(id), 8u);
}

TEST_F(PointerSelection, AGridHeaderSelectsNothing) {
    Boxs* box = make_box(0, 3, 4);
    ConsoleWindow& w = console_window_table[id];
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(150, band + 20 + 5));
    drag_to(box, 250, band + 10);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(250, band + 10));
    EXPECT_EQ(w.cursor, 1u);
    EXPECT_FALSE(window_has_selection(id));
}

TEST_F(PointerSelection, ADragInTheMoveModePicksTheItemUpAndTheReleaseDropsIt) {
    Boxs* box = make_box(0, 4, 2);
    ConsoleWindow& w = console_window_table[id];
    command_state.drag_drop_move = 1;
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(150, band + 20 + 5));
    EXPECT_EQ(w.cursor, 1u);
    drag_to(box, 250, band + 20 + 5);
    // The pressed item becomes the source of a MOVE: MOVE and Enter as if keyed, and the MOVE
    // then waits for its destination.
    EXPECT_EQ(modes_at_key, (std::vector<int>{mode_move}));
    EXPECT_EQ(command_mode, mode_move | mode_destination_step);
    EXPECT_EQ(keys_pressed, (std::vector<int>{13}));
    EXPECT_EQ(operation_source_window(), id);
    EXPECT_EQ(w.range_anchor, 1u);
    EXPECT_EQ(w.range_end, 1u);
    EXPECT_TRUE(moves.empty());
    // Dragging on only follows the pointer.
    drag_to(box, 350, band + 20 + 5);
    EXPECT_EQ(keys_pressed.size(), 1u);
    EXPECT_EQ(w.range_end, 1u);
    commands.clear();
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(350, band + 20 + 5));
    EXPECT_EQ(w.cursor, 3u);
    ASSERT_EQ(count_of(command_key), 1u);
    EXPECT_EQ(commands[0].parameter, 0xC0000D);   // Enter from the pointer: the drop
    EXPECT_EQ(moves, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}}));
    EXPECT_EQ(command_mode, 0);
}

TEST_F(PointerSelection, WithoutTheMoveModeADragSelectsAndTheReleaseOfADragDoesNothingMore) {
    Boxs* box = make_box(0, 4, 2);
    ConsoleWindow& w = console_window_table[id];
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(150, band + 20 + 5));
    drag_to(box, 350, band + 20 + 5);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(350, band + 20 + 5));
    EXPECT_EQ(command_mode, 0);
    EXPECT_TRUE(keys_pressed.empty());
    EXPECT_EQ(count_of(command_key), 0u);
    EXPECT_EQ(w.range_anchor, 1u);
    EXPECT_EQ(w.range_end, 3u);
}

}  // namespace
