// A window's redraw refills its cells from the window type and hands the widget only the
// rectangles of the cells that changed.
#include "console/windows/window_redraw.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_layout.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "console/windows/window_widgets.h"
#include "core/input/formatting_settings.h"

namespace {

constexpr int test_window = 15;
constexpr int item_total = 12;
char item_texts[item_total][40];
int item_text_calls = 0;

void item_text(int, uint32_t item, WindowCell* cell) {
    ++item_text_calls;
    cell->cell_flags |= cell_drawn;
    std::snprintf(cell->text1, sizeof cell->text1, "%s", item_texts[item]);
    if (item == 3) {
        cell->media = cell_media_file_marker | 1;
        std::snprintf(cell->text3, sizeof cell->text3, "%s", "pictures/stage.png");
    }
}
const char* next_message = nullptr;
// The window type brings its message up to date in its refresh, as it does its items.
void refresh_items(int id) {
    if (next_message) std::snprintf(console_window_table[id].message, 200, "%s", next_message);
}

// Notes the regions Qt asks it to repaint.
class RecordingWindow : public QWidget {
public:
    std::vector<QRegion> paints;

protected:
    void paintEvent(QPaintEvent* event) override { paints.push_back(event->region()); }
};

class WindowRedraw : public ::testing::Test {
protected:
    void SetUp() override {
        clear_window_messages();
        reset_window_manager();
        clear_window_record(test_window);
        for (int i = 0; i < item_total; ++i) std::snprintf(item_texts[i], 40, "Item %d", i);
        widget.resize(400, 300);
        widget.show();
        set_window_widget(test_window, &widget);
        ConsoleWindow& w = record();
        w.id = test_window;
        w.kind = 0;
        w.state = window_shown | window_cells_refreshable;
        w.client_width = 400;
        w.client_height = 200;
        w.title_height = 20;
        w.band_height = 22;
        w.box_columns = 4;
        w.row_height_nominal = 60;
        w.item_count = item_total;
        w.callbacks.itemText = item_text;
        w.callbacks.refreshItems = refresh_items;
        window_list_push_front(test_window);
    }
    void TearDown() override {
        set_window_widget(test_window, nullptr);
        reset_window_manager();
        clear_window_record(test_window);
        clear_window_messages();
    }
    ConsoleWindow& record() { return console_window_table[test_window]; }

    // What the painter does after drawing: the cells are current and clean.
    void painted() {
        ConsoleWindow& w = record();
        for (uint32_t k = 0; k < w.cell_count; ++k) w.cells[k].paint_flags &= ~cell_repaint;
        w.state &= ~window_redrawn;
        w.flags &= ~(window_flag_title | window_flag_refill);
        w.rebuilt_count = w.item_count;
        w.repaint_all = 0;
        drain_window_messages();
        QApplication::processEvents();
        widget.paints.clear();
    }

    int application = (widget_test_application(), 0);   // before any widget
    RecordingWindow widget;
};

TEST_F(WindowRedraw, AFirstRedrawFillsEveryCellAndRepaintsAll) {
    ASSERT_EQ(redraw_window(test_window, false), 1);
    const ConsoleWindow& w = record();
    EXPECT_EQ(w.columns, 4u);
    EXPECT_EQ(w.rows, 3u);
    EXPECT_EQ(w.visible_rows, 3);   // (200 - 20) / 60
    ASSERT_EQ(w.cell_count, 12u);
    EXPECT_STREQ(w.cells[7].text1, "Item 7");
    EXPECT_EQ(w.repaint_all, 1);
    EXPECT_EQ(w.cells[0].cell_flags & cell_cursor, cell_cursor);
    EXPECT_EQ(w.cells[1].cell_flags & cell_cursor, 0);
    EXPECT_EQ(w.drawn_end, 12u);
}

TEST_F(WindowRedraw, ARedrawThatChangesNothingInvalidatesNothing) {
    redraw_window(test_window, false);
    painted();
    item_text_calls = 0;
    ASSERT_EQ(redraw_window(test_window, false), 1);
    QApplication::processEvents();
    EXPECT_EQ(item_text_calls, 12);   // the cells were refilled and compared
    EXPECT_TRUE(widget.paints.empty());
    EXPECT_EQ(queued_window_messages(), 0);   // no update posted either
}

TEST_F(WindowRedraw, OneChangedCellRepaintsOneRectangle) {
    redraw_window(test_window, false);
    painted();
    std::snprintf(item_texts[5], 40, "Changed");
    redraw_window(test_window, false);
    QApplication::processEvents();
    const ConsoleWindow& w = record();
    EXPECT_EQ(w.cells[5].paint_flags & cell_repaint, cell_repaint);
    EXPECT_EQ(w.cells[5].snapshot_key, 0xffff);
    EXPECT_EQ(w.cells[4].paint_flags & cell_repaint, 0);
    ASSERT_EQ(widget.paints.size(), 1u);
    // Cell 5 is row 1, column 1: columns are 100 wide, rows 60 high under the 20-pixel header and
    // the 22-pixel band, 2 pixels in from the frame.
    EXPECT_EQ(widget.paints[0].boundingRect(), QRect(2 + 100, 22 + 20 + 60, 100, 60));
}

TEST_F(WindowRedraw, ACursorBeyondTheItemsGoesBackToTheFirstItem) {
    redraw_window(test_window, false);
    ConsoleWindow& w = record();
    w.cursor = 11;
    w.item_count = 6;
    redraw_window(test_window, false);
    EXPECT_EQ(w.cursor, 0u);
    EXPECT_EQ(w.first_item, 0u);
    EXPECT_EQ(w.drawn_end, 6u);
    EXPECT_EQ(w.cells[7].cell_flags & cell_drawn, 0);   // past the items: blank
}

// An item a window asks to bring into view is reached at its next redraw, once.
TEST_F(WindowRedraw, TheScrollTargetMovesTheCursorAtTheNextRedrawOnce) {
    struct Case {
        const char* what;
        bool set;
        uint32_t target, cursor;
    } cases[] = {{"an item", true, 10, 10}, {"beyond the items", true, 20, 5}, {"none asked", false, 0, 5}};
    for (const Case& c : cases) {
        ConsoleWindow& w = record();
        w.widget_width = w.client_width;   // the whole window in sight
        w.widget_height = w.client_height;
        w.cursor = 5;
        if (c.set) w.scroll_target = c.target;
        redraw_window(test_window, false);
        EXPECT_EQ(w.cursor, c.cursor) << c.what;
        EXPECT_EQ(w.scroll_target, no_window_item) << c.what;
        w.cursor = 5;
        redraw_window(test_window, false);
        EXPECT_EQ(w.cursor, 5u) << c.what << ": applied once";
    }
}

// A cell handed in by a caller comes back as the window type gives the item, nothing of what it
// held before; past the items it comes back blank, its repaint bookkeeping untouched.
TEST_F(WindowRedraw, ACallersCellIsBlankedAndFilledForTheItem) {
    struct Case {
        const char* what;
        uint32_t item;
        const char* text1;
        uint16_t flags;
    } cases[] = {{"an item", 4, "Item 4", cell_drawn}, {"past the items", item_total, "", 0}};
    for (const Case& c : cases) {
        WindowCell cell{};
        cell.value = 200;
        cell.cell_flags = cell_selected;
        cell.media = 7;
        cell.colour = 0x123456;
        cell.paint_flags = cell_repaint;
        std::snprintf(cell.text2, sizeof cell.text2, "%s", "stale");
        std::snprintf(cell.text3, sizeof cell.text3, "%s", "stale");
        EXPECT_EQ(window_cell_text(test_window, c.item, &cell), 1) << c.what;
        EXPECT_STREQ(cell.text1, c.text1) << c.what;
        EXPECT_STREQ(cell.text2, "") << c.what;
        EXPECT_STREQ(cell.text3, "") << c.what;
        EXPECT_EQ(cell.value, 0) << c.what;
        EXPECT_EQ(cell.cell_flags, c.flags) << c.what;
        EXPECT_EQ(cell.media, 0u) << c.what;
        EXPECT_EQ(cell.colour, 0) << c.what;
        EXPECT_EQ(cell.paint_flags, cell_repaint) << c.what;
    }
    EXPECT_EQ(window_cell_text(test_window, 0, nullptr), 0);
}

TEST_F(WindowRedraw, BigTextCapitalisesTheLinesButNotAPictureFileName) {
    formatting_settings.big_text_mode = 1;   // "ALL CAPS"
    redraw_window(test_window, false);
    formatting_settings.big_text_mode = 0;
    const ConsoleWindow& w = record();
    EXPECT_STREQ(w.cells[2].text1, "ITEM 2");
    EXPECT_STREQ(w.cells[3].text1, "ITEM 3");
    EXPECT_STREQ(w.cells[3].text3, "pictures/stage.png");
}

TEST_F(WindowRedraw, AChangedMessageRepaintsTheTitleStripAndTheScrollBar) {
    widget.resize(420, 300);   // room for the bar right of the 400-pixel client area
    record().scroll_bar_width = 10;
    redraw_window(test_window, false);
    painted();
    next_message = "Select a cue";
    redraw_window(test_window, false);
    next_message = nullptr;
    QApplication::processEvents();
    ASSERT_EQ(widget.paints.size(), 1u);
    const QRegion& region = widget.paints[0];
    EXPECT_TRUE(region.contains(QRect(0, 0, 400, 22 + 20)));    // band and header
    EXPECT_TRUE(region.contains(QRect(402, 22, 10, 200)));      // the scroll bar beside the cells
    EXPECT_FALSE(region.contains(QPoint(2 + 50, 22 + 20 + 30)));   // no cell changed
}

}  // namespace

TEST_F(WindowRedraw, ARedrawKeepsTheSelectionMarksAndRepaintsNothingForThem) {
    redraw_window(test_window, false);
    painted();
    ConsoleWindow& w = record();
    w.state |= window_selection;
    w.range_anchor = 5;
    w.range_end = 6;
    refresh_selection_marks(test_window);
    redraw_window(test_window, false);
    QApplication::processEvents();
    EXPECT_NE(w.cells[5].cell_flags & cell_selected, 0);
    EXPECT_NE(w.cells[6].cell_flags & cell_selected, 0);
    EXPECT_EQ(w.cells[4].cell_flags & cell_selected, 0);
    // The two newly marked cells (row 1, columns 1 and 2) are repainted, nothing else.
    ASSERT_EQ(widget.paints.size(), 1u);
    EXPECT_EQ(widget.paints[0].boundingRect(), QRect(2 + 100, 22 + 20 + 60, 200, 60));
    painted();
    redraw_window(test_window, false);
    QApplication::processEvents();
    EXPECT_NE(w.cells[5].cell_flags & cell_selected, 0);
    EXPECT_TRUE(widget.paints.empty());   // marks already painted stay without a repaint
    // A full refill marks them too.
    redraw_window(test_window, true);
    EXPECT_NE(w.cells[5].cell_flags & cell_selected, 0);
    EXPECT_EQ(w.cells[7].cell_flags & cell_selected, 0);
}
