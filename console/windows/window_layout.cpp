/*
 * Fits a window's items into its client area, reading and writing the window's record.
 * window_row_layout runs the steps in order: kind 0 takes its columns and rows from the width,
 * other kinds use the counts already in the record; then come the row height, the visible rows and
 * enough cells for them. auto_size_columns follows because it measures the texts in those cells.
 * keep_scroll_in_range relies on the results of an earlier layout.
 */
#include "console/windows/window_layout.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/windows/panel_layout.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/input/setup_options.h"
#include "core/input/formatting_settings.h"

namespace {


bool large_text() { return formatting_settings.big_text_mode == uint32_t(big_text_large); }

bool plain_text_window(int id) { return is_execute_window(id) || is_outputs_window(id); }

// Rounds up, so 10 items in 4 columns give 3 rows; zero columns give 0 rows instead of a division
// by zero.
uint32_t rows_for(uint32_t items, uint32_t columns) {
    if (columns == 0) return 0;
    return items / columns + (items % columns ? 1 : 0);
}

void fill_min_widths(ConsoleWindow& w, uint16_t width) {
    std::fill(std::begin(w.column_min_widths), std::end(w.column_min_widths), width);
}

// Rows stretched so that a whole number of them fills the height under the header.
void stretch_rows(ConsoleWindow& w) {
    const int H = w.client_height, T = w.title_height;
    if (H == T || w.row_height == 0 || H < T) return;
    // With a client height of 400, a title of 30 and rows of 40, 370 / 40 gives 9 rows and 370 / 9
    // makes each 41 high. A row taller than the area keeps its height.
    const int k = (H - T) / w.row_height;
    if (k > 0) w.row_height = uint16_t((H - T) / k);
}

void grid_layout(ConsoleWindow& w) {
    const uint32_t W = w.client_width;
    const uint32_t n = w.box_columns;
    if (n > 0) {
        fill_min_widths(w, uint16_t(W / n));
        if (w.column_min_widths[0] != 0) w.columns = laid_out_columns(W / w.column_min_widths[0]);
        w.rows = rows_for(w.item_count, w.columns);
        // The pixels left over go one each to evenly spaced columns.
        const uint32_t r = W % n;
        // r is below n, so the step n / r is at least 1 and the loop ends; r = 0 would divide by
        // zero.
        if (r != 0)
            for (uint32_t i = 0; i < uint32_t(window_max_columns); i += n / r) ++w.column_min_widths[i];
    } else if (w.column_min_widths[0] != 0) {
        w.columns = laid_out_columns(W / w.column_min_widths[0]);
        w.rows = rows_for(w.item_count, w.columns);
    }
}

// Starts again from the nominal height each time, so the changes below do not add up over repeated
// layouts. False means a height of 0, which the caller must not divide by.
bool grid_row_height(ConsoleWindow& w) {
    w.row_height = w.row_height_nominal;
    if (w.row_height == 0) return false;
    const uint32_t H = w.client_height;
    const uint32_t A = panel_metrics.window_area_height;
    if (w.row_height == 39 && H == A)
        w.row_height = 41;
    else if (w.row_height == 41 && H == A / 2)
        w.row_height = 39;
    if (layout_buttons_always_active() && H <= A / 2 && !(w.state & window_off_main_screen)) w.row_height = 37;
    if (halvard_layout_active()) {
        w.row_height = uint16_t(w.row_height * 6 / 5);
        stretch_rows(w);
    } else if (w.row_height_nominal >= 37 && w.row_height_nominal <= 41) {
        stretch_rows(w);
    }
    if (large_text() && !plain_text_window(w.id)) w.row_height = uint16_t(w.row_height + 10);
    return true;
}

bool table_row_height(ConsoleWindow& w) {
    if (w.item_count == 0 || w.columns == 0 || w.rows == 0) {
        w.rows = 0;
    } else if (w.flags & window_flag_stretch) {
        // Overwrites the nominal height itself. More rows than pixels make it 0, and the function
        // then returns false.
        w.row_height_nominal = uint16_t(w.client_height / w.rows);
        fill_min_widths(w, uint16_t(w.client_width / w.columns));
    }
    w.row_height = w.row_height_nominal;
    if (w.row_height == 0) return false;
    if (w.kind == 1 && halvard_layout_active() && !plain_text_window(w.id)) w.row_height = uint16_t(w.row_height + 2);
    if (large_text() && !plain_text_window(w.id)) w.row_height = uint16_t(w.row_height + 5);
    return true;
}

const WindowCell* column_cell(const ConsoleWindow& w, uint32_t row, uint32_t column) {
    // Cells lie row by row: row 2, column 3 of 5 columns is cell 13. The 64-bit product cannot
    // wrap before the bounds check.
    const uint64_t k = uint64_t(row) * w.columns + column;
    return k < w.cell_count ? &w.cells[k] : nullptr;
}

// Picks the longest cell by character count and measures only that one, so the font is asked at
// most once for a column instead of once for each row.
uint16_t fitted_width(const ConsoleWindow& w, uint32_t column, int sizing) {
    uint32_t largest = 0;
    const WindowCell* widest = nullptr;
    bool all_headers = true;
    for (uint32_t r = 0; r < w.visible_rows; ++r) {
        const WindowCell* c = column_cell(w, r, column);
        if (!c) break;
        const uint32_t measure = uint32_t(strnlen(c->text1, sizeof c->text1) + 2 * strnlen(c->text2, sizeof c->text2));
        if (!widest || measure > largest) {
            largest = measure;
            widest = c;
        }
        if (!(c->cell_flags & cell_header)) all_headers = false;
    }
    // A column without any cells counts as all headers and gets width 2. The column's title plays
    // no part here.
    if (largest == 0 && (w.flags & window_flag_hide_empty_columns)) return all_headers ? 2 : 15;
    if (sizing == column_sizing_auto && (w.flags & window_flag_size_to_text)) {
        char text[130] = "";
        if (widest)
            std::snprintf(text, sizeof text, "%.40s%.40s%.40s", widest->text1, widest->text2, widest->text3);
        if (column < uint32_t(window_titled_columns) &&
            strnlen(w.column_titles[column], sizeof w.column_titles[column]) > largest)
            std::snprintf(text, sizeof text, "%.40s", w.column_titles[column]);
        const int pad = widest && (widest->cell_flags & cell_colour_dot) ? 18 : 8;
        const int width = QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromUtf8(text)) + pad;
        return uint16_t(std::max(width, int(w.column_min_widths[column])));
    }
    return w.column_min_widths[column];
}

void count_visible_columns(ConsoleWindow& w) {
    const uint32_t W = w.client_width;
    const uint32_t columns = laid_out_columns(w.columns);
    if (w.kind == 0) {
        w.visible_columns = uint16_t(columns);
        return;
    }
    uint32_t count = 0, sum = 0;
    // Without W > 10 the unsigned W - 10 and W - 4 could wrap round to huge limits.
    if (W > 10 && w.first_column < columns) {
        const uint32_t frozen = std::min<uint32_t>(w.frozen_columns, columns);
        // Only whole columns: one cut off at the right edge showed its values cut in half. A
        // first column wider than the window is shown all the same.
        auto add = [&](uint32_t c) {
            // In a window 300 wide with columns of 100, the third would end at 300, past 296, so
            // two are shown.
            if (sum >= W - 10 || (count > 0 && sum + w.column_widths[c] > W - 4)) return false;
            sum += w.column_widths[c];
            ++count;
            return true;
        };
        bool room = true;
        for (uint32_t c = 0; c < frozen && room; ++c) room = add(c);
        // first_column counts from the end of the frozen columns, which stay in place; when those
        // use up the room, none of these is added.
        for (uint32_t c = frozen + w.first_column; c < columns && room; ++c) room = add(c);
    }
    w.visible_columns = uint16_t(count);
    w.columns_width = uint16_t(std::min(sum, W >= 4 ? W - 4 : 0));
}

}  // namespace

uint32_t laid_out_columns(uint32_t columns) { return std::min(columns, uint32_t(window_max_columns)); }

int window_row_layout(int id) {
    ConsoleWindow* window = console_window(id);
    if (!window) return 0;
    ConsoleWindow& w = *window;
    const uint32_t H = w.client_height, T = w.title_height;
    w.columns_width = uint16_t(w.client_width >= 4 ? w.client_width - 4 : 0);
    if (w.kind == 0) {
        grid_layout(w);
        if (!grid_row_height(w)) return 0;
    } else {
        if (!table_row_height(w)) return 0;
    }
    // H > T keeps the unsigned difference from wrapping. A window lower than one row keeps its
    // earlier visible_rows.
    if (H >= w.row_height) w.visible_rows = uint16_t(std::min<uint32_t>(H > T ? (H - T) / w.row_height : 0, w.rows));
    const uint64_t needed = uint64_t(w.visible_rows) * laid_out_columns(w.columns);
    if (needed != 0 && w.cell_count < needed) {
        // Must come before auto_size_columns, which gives up while there are fewer cells than the
        // visible rows need.
        allocate_window_cells(id, uint32_t(needed));
        mark_window_dirty(id);
    }
    return auto_size_columns(id);
}

int auto_size_columns(int id) {
    ConsoleWindow* window = console_window(id);
    if (!window) return 0;
    ConsoleWindow& w = *window;
    const uint32_t columns = laid_out_columns(w.columns);
    if (w.cell_count < uint64_t(w.visible_rows) * columns || w.rows == 0) return 0;
    int changed = 0;
    const int sizing = int(setup_value(opt_column_sizing));
    if ((w.flags & (window_flag_hide_empty_columns | window_flag_size_to_text)) && sizing != column_sizing_none) {
        for (uint32_t i = 0; i < columns; ++i) {
            const uint16_t width = fitted_width(w, i, sizing);
            if (w.column_widths[i] != width) changed = 1;
            w.column_widths[i] = width;
        }
    } else {
        std::copy(std::begin(w.column_min_widths), std::end(w.column_min_widths), w.column_widths);
    }
    count_visible_columns(w);
    return changed;
}

void keep_scroll_in_range(int id) {
    ConsoleWindow* window = console_window(id);
    if (!window) return;
    ConsoleWindow& w = *window;
    int64_t b = w.visible_rows;
    if (w.widget_height < w.client_height && w.row_height != 0)
        b = (int64_t(w.widget_height) - w.title_height) / w.row_height - 1;
    if (b < 0) b = 0;
    // With 38 items in 4 columns there are 10 rows; if 5 fit and first_item is 24, 24 + 20 passes
    // 38, so it moves back to 4 * (10 - 5) = 20.
    if (b < int64_t(w.rows) && uint64_t(w.first_item) + uint64_t(b) * w.columns > w.item_count)
        w.first_item = uint32_t(w.columns * (w.rows - uint32_t(b)));
    if (w.first_item >= w.item_count) w.first_item = 0;
}
