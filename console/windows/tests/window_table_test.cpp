// The window record and its cells: the cell layout other code relies on, the text cuts of
// set_cell_text, and the record operations on windows without cells.
#include "console/windows/window_records.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

namespace {

class WindowTable : public ::testing::Test {
protected:
    void TearDown() override {
        for (int id = 1; id <= last_console_window_id; ++id) clear_window_record(id);
    }
};

TEST_F(WindowTable, CellFieldsSitInTheirOrderAndSizes) {
    EXPECT_EQ(offsetof(WindowCell, value), 0u);
    EXPECT_EQ(offsetof(WindowCell, cell_flags), 2u);
    EXPECT_EQ(offsetof(WindowCell, media), 4u);
    EXPECT_EQ(offsetof(WindowCell, colour), 8u);
    EXPECT_EQ(offsetof(WindowCell, paint_flags), 12u);
    EXPECT_EQ(offsetof(WindowCell, snapshot_key), 14u);
    EXPECT_EQ(offsetof(WindowCell, text1), 16u);
    EXPECT_EQ(offsetof(WindowCell, text2), 56u);
    EXPECT_EQ(offsetof(WindowCell, text3), 96u);
    EXPECT_EQ(sizeof(WindowCell), 136u);
    // Cells are compared byte for byte at every redraw: no padding may hide stale bytes.
    EXPECT_TRUE(std::has_unique_object_representations_v<WindowCell>);
}

TEST_F(WindowTable, SetCellTextCutsTheTextOverThreeLines) {
    struct Case {
        size_t length;
        size_t line1, line2, line3;
    } cases[] = {
        {0, 0, 0, 0}, {38, 38, 0, 0}, {39, 39, 0, 0}, {40, 39, 1, 0}, {78, 39, 39, 0},
        {79, 39, 39, 1}, {117, 39, 39, 39}, {150, 39, 39, 39},
    };
    for (const Case& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.length; ++i) text += char('A' + i % 26);
        WindowCell cell{};
        std::strcpy(cell.text2, "stale");
        std::strcpy(cell.text3, "stale");
        set_cell_text(&cell, text.c_str());
        EXPECT_EQ(std::strlen(cell.text1), c.line1) << c.length;
        EXPECT_EQ(std::strlen(cell.text2), c.line2) << c.length;
        EXPECT_EQ(std::strlen(cell.text3), c.line3) << c.length;
        // The lines continue the text where the one before stopped.
        EXPECT_EQ(std::string(cell.text1) + cell.text2 + cell.text3, text.substr(0, c.line1 + c.line2 + c.line3));
    }
}

// A two-byte letter across the 39-byte line end moves whole to the next line.
TEST_F(WindowTable, SetCellTextNeverSplitsALetterBetweenLines) {
    const std::string text = std::string(38, 'a') + "\xc3\xa9" + "b";
    WindowCell cell{};
    set_cell_text(&cell, text.c_str());
    EXPECT_EQ(std::string(cell.text1), std::string(38, 'a'));
    EXPECT_EQ(std::string(cell.text2), "\xc3\xa9" "b");
    EXPECT_STREQ(cell.text3, "");
}

TEST_F(WindowTable, CursorTextOfAWindowWithoutCellsIsEmpty) {
    ConsoleWindow& w = console_window_table[4];
    w.cursor = 3;
    ASSERT_NE(cursor_cell_text(4), nullptr);
    EXPECT_STREQ(cursor_cell_text(4), "");
    ASSERT_EQ(allocate_window_cells(4, 4), 1);
    std::strcpy(w.cells[3].text2, "value");
    EXPECT_STREQ(cursor_cell_text(4), "value");
    w.cursor = 9;   // past the cells
    EXPECT_STREQ(cursor_cell_text(4), "");
    EXPECT_STREQ(cursor_cell_text(0), "");
}

TEST_F(WindowTable, CellsGrowAndKeepWhatTheyHeld) {
    ConsoleWindow& w = console_window_table[5];
    ASSERT_EQ(ensure_window_cells(5, 2), 1);
    std::strcpy(w.cells[1].text1, "kept");
    ASSERT_EQ(ensure_window_cells(5, 1), 1);   // never shrinks
    EXPECT_EQ(w.cell_count, 2u);
    ASSERT_EQ(ensure_window_cells(5, 6), 1);
    EXPECT_EQ(w.cell_count, 6u);
    EXPECT_STREQ(w.cells[1].text1, "kept");
    EXPECT_EQ(w.cells[5].cell_flags, 0);
    EXPECT_EQ(allocate_window_cells(0, 3), 0);
    EXPECT_EQ(console_window(0), nullptr);
    EXPECT_EQ(console_window(43), nullptr);
}

// The grid a window shows (rows by columns per row) always has its cells; a grid no window
// could show leaves the store as it was.
TEST_F(WindowTable, TheShownGridAlwaysHasItsCells) {
    ConsoleWindow& w = console_window_table[6];
    struct Case {
        uint16_t rows;
        uint16_t columns;
        uint32_t cells;
    } const cases[] = {{3, 4, 12}, {2, 4, 12}, {5, 4, 20}, {0, 4, 20}, {60000, 60000, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        w.visible_rows = c.rows;
        w.columns = c.columns;
        EXPECT_EQ(ensure_visible_window_cells(6), 1);
        EXPECT_EQ(w.cell_count, c.cells);
    }
    EXPECT_EQ(ensure_visible_window_cells(0), 1);
}

TEST_F(WindowTable, TableColumnsFitFromTheFirstScrolledColumn) {
    ConsoleWindow& w = console_window_table[6];
    w.kind = 1;
    w.client_width = 110;
    w.columns = 3;
    w.column_widths[0] = w.column_widths[1] = w.column_widths[2] = 40;
    EXPECT_EQ(window_columns_fit(6), 0);   // 120 > 100
    w.first_column = 1;
    EXPECT_EQ(window_columns_fit(6), 1);
    w.first_column = 3;
    EXPECT_EQ(window_columns_fit(6), 0);
    w.first_column = 0;
    w.client_width = 10;
    EXPECT_EQ(window_columns_fit(6), 0);
}

}  // namespace
