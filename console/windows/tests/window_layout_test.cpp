// Fitting a window's items into its client area: grid columns share the width, rows fit the
// height, table columns fit from the scrolled column, and odd sizes lay out without a fault.
#include "console/windows/window_layout.h"

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/input/setup_options.h"

namespace {

constexpr int test_window = 16;

class WindowLayout : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        clear_window_record(test_window);
        clear_window_messages();
        ConsoleWindow& w = record();
        w.id = test_window;
        w.client_height = 200;
        w.title_height = 20;
        w.row_height_nominal = 30;
    }
    void TearDown() override {
        set_setup_value(opt_column_sizing, column_sizing_auto);
        clear_window_record(test_window);
        clear_window_messages();
    }
    ConsoleWindow& record() { return console_window_table[test_window]; }
};

TEST_F(WindowLayout, TheRemainderOfTheWidthGoesToEvenlySpacedColumns) {
    struct Case {
        uint16_t width, box_columns;
        std::vector<uint16_t> widths;
    } cases[] = {
        {100, 3, {34, 33, 33}},
        {100, 4, {25, 25, 25, 25}},
        {102, 4, {26, 25, 26, 25}},
        {10, 3, {4, 3, 3}},
    };
    for (const Case& c : cases) {
        ConsoleWindow& w = record();
        w.client_width = c.width;
        w.box_columns = c.box_columns;
        w.item_count = 7;
        window_row_layout(test_window);
        ASSERT_EQ(w.columns, c.box_columns) << c.width << "/" << c.box_columns;
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(w.column_widths[i], c.widths[i]) << c.width << "/" << c.box_columns << " column " << i;
        EXPECT_EQ(w.rows, (7 + c.box_columns - 1) / c.box_columns);
    }
}

TEST_F(WindowLayout, RowsFitTheHeightUnderTheHeaderAndGetTheirCells) {
    ConsoleWindow& w = record();
    w.client_width = 300;
    w.box_columns = 3;
    w.item_count = 30;
    window_row_layout(test_window);
    EXPECT_EQ(w.rows, 10u);
    EXPECT_EQ(w.visible_rows, 6);   // (200 - 20) / 30
    EXPECT_EQ(w.cell_count, 18u);
    EXPECT_EQ(window_dirty_flags[test_window - 1], 1);   // new cells: drawn at the next pass
    EXPECT_EQ(w.visible_columns, 3);
}

TEST_F(WindowLayout, AGridWithoutARowHeightKeepsItsVisibleRowsAndCells) {
    ConsoleWindow& w = record();
    w.client_width = 300;
    w.box_columns = 3;
    w.item_count = 30;
    window_row_layout(test_window);
    const uint32_t cells = w.cell_count;
    w.row_height_nominal = 0;
    w.item_count = 90;
    EXPECT_EQ(window_row_layout(test_window), 0);
    EXPECT_EQ(w.visible_rows, 6);
    EXPECT_EQ(w.cell_count, cells);
}

// More box columns than pixels, no columns at all, a header taller than the window: each lays
// out with no division by zero and no cells beyond what the window can show.
TEST_F(WindowLayout, DegenerateSizesLayOutWithoutAFault) {
    struct Case {
        uint16_t kind, width, height, box_columns, min_width0;
        uint32_t columns, rows, items;
    } cases[] = {
        {0, 2, 200, 5, 0, 0, 0, 10},     // 5 box columns in 2 pixels
        {0, 0, 200, 3, 0, 0, 0, 10},     // no width at all
        {0, 100, 200, 0, 0, 0, 0, 10},   // no box columns and no minimum width
        {0, 100, 200, 0, 200, 0, 0, 10}, // a minimum width wider than the window
        {0, 100, 10, 3, 0, 0, 0, 10},    // the header is taller than the window
        {1, 0, 200, 0, 0, 4, 3, 12},     // a stretched table with no width
        {1, 100, 0, 0, 0, 4, 3, 12},     // a stretched table with no height
        {1, 100, 200, 0, 0, 0, 3, 12},   // a table without columns
    };
    for (const Case& c : cases) {
        clear_window_record(test_window);
        ConsoleWindow& w = record();
        w.id = test_window;
        w.kind = c.kind;
        w.client_width = c.width;
        w.client_height = c.height;
        w.title_height = 20;
        w.row_height_nominal = 30;
        w.box_columns = c.box_columns;
        w.column_min_widths[0] = c.min_width0;
        w.columns = c.columns;
        w.rows = c.rows;
        w.item_count = c.items;
        if (c.kind == 1) w.flags = window_flag_stretch;
        window_row_layout(test_window);
        // Every visible item has its cell.
        EXPECT_LE(uint64_t(w.visible_rows) * w.columns, uint64_t(w.cell_count)) << c.kind << " " << c.width << "x" << c.height;
        EXPECT_LE(w.columns, uint32_t(window_max_columns));
        EXPECT_LE(w.columns_width, c.width);
    }
}

TEST_F(WindowLayout, AOnePixelGridNeverGetsMoreColumnsThanItsArraysHold) {
    ConsoleWindow& w = record();
    w.client_width = 2000;
    w.box_columns = 0;
    w.column_min_widths[0] = 1;
    w.item_count = 5000;
    w.client_height = 50;
    window_row_layout(test_window);
    EXPECT_EQ(w.columns, uint32_t(window_max_columns));
    EXPECT_EQ(w.cell_count, uint32_t(window_max_columns));   // one visible row
}

TEST_F(WindowLayout, ATableWhoseColumnsAllFitShowsThemAll) {
    ConsoleWindow& w = record();
    w.kind = 1;
    w.client_width = 300;
    w.item_count = 12;
    w.columns = 4;
    w.rows = 3;
    for (int i = 0; i < 4; ++i) w.column_min_widths[i] = 50;
    window_row_layout(test_window);
    EXPECT_EQ(w.visible_columns, 4);
    EXPECT_EQ(w.columns_width, 200);
    EXPECT_LE(w.columns_width, 300 - 4);
    // Scrolled by one with one frozen column: columns 0, 2 and 3 are shown.
    w.frozen_columns = 1;
    w.first_column = 1;
    w.column_min_widths[2] = 70;
    window_row_layout(test_window);
    EXPECT_EQ(w.visible_columns, 3);
    EXPECT_EQ(w.columns_width, 50 + 70 + 50);
}

TEST_F(WindowLayout, WithoutSizingTheWidthsAreTheMinimumWidths) {
    set_setup_value(opt_column_sizing, column_sizing_none);
    ConsoleWindow& w = record();
    w.kind = 1;
    w.flags = window_flag_size_to_text | window_flag_hide_empty_columns;
    w.client_width = 300;
    w.item_count = 6;
    w.columns = 2;
    w.rows = 3;
    w.column_min_widths[0] = 40;
    w.column_min_widths[1] = 60;
    window_row_layout(test_window);
    ASSERT_GE(w.cell_count, 6u);
    std::snprintf(w.cells[0].text1, 40, "%s", "a rather long text");
    EXPECT_EQ(auto_size_columns(test_window), 0);
    EXPECT_EQ(w.column_widths[0], 40);
    EXPECT_EQ(w.column_widths[1], 60);
}

TEST_F(WindowLayout, AutoSizingFitsTextsAndHidesEmptyColumns) {
    ConsoleWindow& w = record();
    w.kind = 1;
    w.flags = window_flag_size_to_text | window_flag_hide_empty_columns;
    w.client_width = 600;
    w.item_count = 9;
    w.columns = 3;
    w.rows = 3;
    for (int i = 0; i < 3; ++i) w.column_min_widths[i] = 20;
    window_row_layout(test_window);
    ASSERT_GE(w.cell_count, 9u);
    std::snprintf(w.cells[0].text1, 40, "%s", "a rather long text");
    std::snprintf(w.cells[3].text1, 40, "%s", "x");
    for (int r = 0; r < 3; ++r) w.cells[r * 3 + 2].cell_flags = cell_header;
    EXPECT_EQ(auto_size_columns(test_window), 1);
    EXPECT_GT(w.column_widths[0], 20 + 8);   // the longest text plus its margin
    EXPECT_EQ(w.column_widths[1], 15);       // empty
    EXPECT_EQ(w.column_widths[2], 2);        // empty headers only
    EXPECT_EQ(auto_size_columns(test_window), 0);   // nothing changed since
}

TEST_F(WindowLayout, AShrunkItemCountPullsTheFirstItemBack) {
    struct Case {
        uint32_t first_item, items, rows, expected;
    } cases[] = {
        {30, 40, 10, 28},   // 3 visible rows of 4 from item 30 would run past item 40: rows 7-9 shown
        {8, 40, 10, 8},     // still inside
        {44, 40, 10, 28},   // beyond the end
        {4, 6, 2, 4},       // fewer rows than fit: kept while inside the items
        {8, 6, 2, 0},       // at or past the items: back to the start
    };
    for (const Case& c : cases) {
        ConsoleWindow& w = record();
        w.visible_rows = 3;
        w.columns = 4;
        w.rows = c.rows;
        w.item_count = c.items;
        w.first_item = c.first_item;
        w.widget_height = w.client_height;
        keep_scroll_in_range(test_window);
        EXPECT_EQ(w.first_item, c.expected) << c.first_item << " of " << c.items;
    }
}

}  // namespace
