// Boxs::paintEvent: the frame and title strip, the header (tabs, message band, column headings),
// the background, the grid of cells and the scroll bar. After a full paint only the cells marked
// dirty are drawn again.
#include <QImage>
#include <algorithm>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <cstring>

#include "console/windows/boxs.h"
#include "console/windows/button_painting.h"
#include "console/windows/cell_icons.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/whole_words.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/text_helpers.h"
#include "core/services/data_paths.h"

// paintEvent sets this after its first two checks and has to clear it on every way out from there.
// An added early return that forgets it would leave painting marked as under way.
int window_painting = 0;

namespace {

// A lighter white is still white, so without this case the heading strip would lose its gradient.
QColor header_shade(const QColor& light) {
    return light.rgb() == qRgb(255, 255, 255) ? light.darker(118) : light.lighter(118);
}

// The column shown at visible position j: frozen columns stay put, the others scroll.
int shown_column(const ConsoleWindow& window, int j) {
    // With 2 frozen columns and first_column 5, positions 0 and 1 show columns 0 and 1, and
    // position 2 shows column 7.
    return (window.frozen_columns != 0 && j < window.frozen_columns) ? j : j + window.first_column;
}

}  // namespace

// Decides first between a full and a partial paint, then draws caption, header, background, cells
// and scroll bar. paintHeader must stay the first operand of the test on its result: behind the
// item_count check it would be skipped for windows that have cells.
void Boxs::paintEvent(QPaintEvent* event) {
    ConsoleWindow& win = window;
    QPainter painter(this);
    set_fractional_dpi_antialiasing(*this, painter);
    if (!window_is_shown(windowId)) {
        // A hidden window drops these two request bits, but repaint_all and the marks on its cells
        // stay for the next paint.
        win.flags &= ~0x3;
        return;
    }
    if (console_panel_mode() == 8) return;
    window_painting = 1;
    // New column widths move the cells sideways, so a partial paint would leave old pixels between
    // them.
    if (win.columns_width != win.painted_columns_width) win.repaint_all = 1;
    win.painted_columns_width = win.columns_width;
    // Qt asks for the whole widget when it is exposed or grabbed; the kept pixels are gone then.
    if (event->rect().contains(rect())) win.repaint_all = 1;

    if (win.band_height != 0) {
        // The caption is redrawn on a full paint or when bit 0x1 asks for it.
        if (win.repaint_all || (win.flags & 0x1)) {
            draw_window_caption(painter, width(), height(), QString::fromUtf8(win.title),
                                current_window_id() == windowId || window_of_other_encoder_bank() == windowId);
        } else {
            // Without a new caption the origin is moved here, past the frame and the title strip.
            // The header, cells and scroll bar below count their coordinates from that point.
            painter.translate(2, 22);
        }
    }
    // The overlay takes the place of header and cells. Leaving here skips the resets at the end,
    // so pending repaint requests are still there once the overlay is gone.
    if (overlayOn && (win.flags & 0x2000)) {
        paint_overlay(painter);
        window_painting = 0;
        return;
    }
    // A window without cells that painted itself (a graphic view) is not painted over.
    const bool painted_itself = paintHeader(painter) == 2 && win.item_count == 0;
    // During a drag only the caption and header are painted. repaint_all and the cell marks remain
    // set, so the cells are made up for in the first paint after the drag.
    if (dragged_window_id != 0) {
        window_painting = 0;
        return;
    }
    if (win.repaint_all && !painted_itself) {
        const QRect area(QPoint(0, win.title_height), QPoint(win.client_width - 1, win.client_height - 1));
        // The picture is stretched to the whole area below the title, without regard to its
        // proportions.
        if (win.background[0] != 0) {
            const QImage picture(QString::fromUtf8(data_path_utf8(win.background)));
            if (!picture.isNull()) painter.drawImage(area, picture);
        } else {
            painter.fillRect(area, scheme_colour(SchemeRole::background));
        }
    }
    if (win.cells != nullptr && win.item_count != 0) {
        // Bit 0x20 limits the pass to marked cells. With neither that bit nor repaint_all set, the
        // visible cells are drawn whatever their marks say.
        const bool partial = !win.repaint_all && (win.state & 0x20);
        int y = win.title_height;
        // The cells are stored row by row from the top visible row: with 10 columns, column 3 of
        // row 2 is cell 23. The test stops at a row whose first shown cell would lie past the end.
        for (int i = 0; i < win.visible_rows && uint32_t(win.first_column) + uint32_t(i) * win.columns < win.cell_count;
             ++i) {
            int x = 0;
            for (int j = 0; j < win.visible_columns; ++j) {
                const int column = shown_column(win, j);
                // column_widths holds window_max_columns entries, so the check has to come before
                // the width is read. Later positions give higher columns, so the row can end here.
                if (uint32_t(column) >= win.columns || column >= window_max_columns) break;
                int width = win.column_widths[column];
                const uint32_t index = uint32_t(column) + uint32_t(i) * win.columns;
                if (index >= win.cell_count) break;
                WindowCell& first = win.cells[index];
                if (partial && !(first.paint_flags & cell_repaint)) {
                    // A skipped cell still takes its place; otherwise the marked cells after it
                    // would be drawn too far left.
                    x += width;
                    continue;
                }
                // A run of joined cells is painted as the first one over their whole width.
                uint32_t last = index;
                // The joined bit ties a cell to the one on its right. Widths 40, 30 and 30 with
                // the bit on the first two make one cell 100 wide. Advancing j here makes the
                // outer loop go on behind the run.
                while ((win.cells[last].paint_flags & cell_joined) && j + 1 < win.visible_columns) {
                    const int next_column = shown_column(win, j + 1);
                    if (uint32_t(next_column) >= win.columns || next_column >= window_max_columns) break;
                    const uint32_t next = uint32_t(next_column) + uint32_t(i) * win.columns;
                    if (next >= win.cell_count) break;
                    width += win.column_widths[next_column];
                    win.cells[last].paint_flags &= ~cell_repaint;
                    last = next;
                    ++j;
                }
                paintCell(painter, int(index), x, y, width, win.row_height);
                x += width;
            }
            y += win.row_height;
        }
    }
    // Marks are cleared on cells outside the visible columns too. The state bit may be reset only
    // now, as the cell loop depended on it.
    for (uint32_t k = 0; win.cells != nullptr && k < win.cell_count; ++k) win.cells[k].paint_flags &= ~cell_repaint;
    win.state &= ~0x20;
    win.flags &= ~0x3;
    win.rebuilt_count = win.item_count;
    win.repaint_all = 0;
    paintScrollBar(painter);
    window_painting = 0;
}

// The record's paintTitle hook runs first and replaces only the background fill; tabs, message and
// column headings are drawn over its result if the record asks for them. The larger font is set
// before the hook, so the hook gets it as well, and is put back at the end.
int Boxs::paintHeader(QPainter& painter) {
    ConsoleWindow& win = window;
    if (win.height < win.band_height) return 0;
    const QFont kept = painter.font();
    const bool large = formatting_settings.big_text_mode == 3;
    if (large) {
        QFont font = kept;
        font.setPixelSize(14);
        painter.setFont(font);
    }
    const bool painted = win.paintTitle != nullptr && win.paintTitle(windowId, &painter) != 0;
    if (win.title_height != 0) {
        if (!painted) {
            painter.fillRect(QRect(QPoint(0, 0), QPoint(win.client_width - 1, win.title_height - 1)),
                             scheme_colour(SchemeRole::background));
        }
        if (win.tab_count != 0) paintTabs(painter);
        // The message band lies below the tabs, or at the top without them, and is 21 pixels high.
        // At the smallest accepted width, 51, the text still has 32 pixels between its margins.
        if ((win.flags & 0x80) && win.columns_width > 50) {
            const int top = win.tab_count != 0 ? 50 : 0;
            const QRect band(QPoint(0, top), QPoint(win.columns_width - 1, top + 20));
            painter.fillRect(band, scheme_colour(SchemeRole::light_face));
            painter.setPen(scheme_colour(SchemeRole::text));
            // Centred in the band: a text from 5 pixels down lost its descenders.
            draw_whole_line(painter, QRect(QPoint(10, band.top()), QPoint(win.columns_width - 10, band.bottom())),
                            Qt::AlignVCenter, QString::fromUtf8(win.message));
        }
        // The headings take the bottom 20 pixels of the title area and are left out while the
        // window has no items.
        if ((win.flags & 0x20) && win.item_count != 0) {
            const QRect strip(QPoint(0, win.title_height - 20), QPoint(win.client_width, win.title_height - 2));
            const QColor light = scheme_colour(SchemeRole::light_face);
            QLinearGradient gradient(1, 1, 0, 0);
            // In this mode the coordinates are fractions of the filled shape, so the gradient runs
            // from the shade at the bottom right to the light colour at the top left for a strip
            // of any size.
            gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
            gradient.setColorAt(0, header_shade(light));
            gradient.setColorAt(1, light);
            painter.fillRect(strip, gradient);
            painter.setPen(scheme_colour(SchemeRole::text));
            int x = 0;
            for (int i = 0; i < win.visible_columns; ++i) {
                const int column = shown_column(win, i);
                if (column >= window_max_columns) break;
                const int width = win.column_widths[column];
                // Only the first 128 columns have a title to read. The limit of 40 bytes covers a
                // title that fills its field without a terminating zero.
                QString heading = column < 128 ? QString::fromUtf8(win.column_titles[column],
                                                                   int(strnlen(win.column_titles[column], 40)))
                                               : QString();
                // Narrow columns get a shortened heading: none up to 5 pixels, one letter up to
                // 10, two up to 15. "Dimmer" over 12 pixels reads "Di".
                if (width <= 5)
                    heading.clear();
                else if (width <= 10)
                    heading = heading.left(1);
                else if (width <= 15)
                    heading = heading.left(2);
                int left = x;
                // Once the list is scrolled sideways, a line separates the frozen columns from the
                // rest. The heading beside it moves 4 pixels to clear the line, while x still
                // advances by the full column width.
                if (win.frozen_columns != 0 && win.first_column != 0 && i == win.frozen_columns) {
                    painter.drawLine(x, win.title_height - 18, x, win.title_height);
                    left += 4;
                }
                QRect text_rect(QPoint(left, win.title_height - 18), QPoint(x + width, win.title_height));
                if (text_rect.right() > win.client_width - 1) text_rect.setRight(win.client_width - 1);
                paintHeading(painter, text_rect, heading);
                x += width;
            }
        }
    }
    if (large) painter.setFont(kept);
    return painted ? 2 : 1;
}

void Boxs::paintHeading(QPainter& painter, const QRect& area, const QString& heading) {
    // A heading wider than its column is written smaller, so it reads whole instead of being cut
    // after its first letters, and it stops short of the next column's, so two never run together.
    draw_whole_line(painter, text_area_before_gap(area), 0, heading);
}

// Goes through the tabs twice: the first pass counts the visible ones to find their common width,
// the second draws them. Hidden tabs leave no gap.
int Boxs::paintTabs(QPainter& painter) {
    ConsoleWindow& win = window;
    const int count = std::min<int>(win.tab_count, 20);
    int visible = 0;
    for (int k = 0; k < count; ++k)
        if (!(win.tab_flags[k] & 1)) ++visible;
    if (count == 0) return 0;
    if (visible == 0) return 1;
    // The check above keeps zero out of this division. A client width of 450 gives 100 for 3 tabs
    // and 64 for 7, so together the tabs are never wider than the window.
    const int w = std::min(win.client_width / visible, 100);
    const bool dark = scheme_is_dark();
    int x = 0, y = 0;
    for (int k = 0; k < count; ++k) {
        if (win.tab_flags[k] & 1) continue;
        const bool active = win.tab_active[k] != 0;
        QRect face(QPoint(x, y), QPoint(x + w, y + 50));
        draw_soft_button(painter, face, active ? 1 : 0, active ? 3 : 2);
        face = QRect(QPoint(x, y), QPoint(x + w, y + 50));
        fill_button_face(painter, face,
                         scheme_colour(active ? SchemeRole::accent_face : SchemeRole::light_face), face);
        if (!(win.flags & 0x4000)) {
            // The lamp fills the last third of the tab's bottom edge: at w = 100 it starts 66
            // pixels in. In a dark scheme its colour tells the active tab; in a light one it is
            // the same for both, a background patch with a black border at left and top.
            const int lamp_left = x + (w / 3) * 2;
            if (dark) {
                QRect lamp(QPoint(lamp_left, y + 45), QPoint(x + w - 2, y + 49));
                draw_soft_button(painter, lamp, active ? 13 : 5, 2);
            } else {
                painter.fillRect(QRect(QPoint(lamp_left, y + 45), QPoint(x + w, y + 50)), Qt::black);
                painter.fillRect(QRect(QPoint(lamp_left + 2, y + 47), QPoint(x + w, y + 50)),
                                 scheme_colour(SchemeRole::background));
            }
        }
        QRect text_area(QPoint(x, y), QPoint(x + w, y + 50));
        if (win.tab_icons[k] != 0 && icon_is_known(uint32_t(win.tab_icons[k]))) {
            // A wide tab gives its 32 pixel icon a column of its own. A narrower one gets 16
            // pixels in the corner and keeps the full width for its text.
            if (w > 78) {
                draw_cell_icon(painter, QRect(x + w - 34, y + 2, 32, 32), uint32_t(win.tab_icons[k]), false);
                text_area.setRight(text_area.right() - 34);
            } else {
                draw_cell_icon(painter, QRect(x + w - 18, y + 2, 16, 16), uint32_t(win.tab_icons[k]), false);
                text_area.setTop(text_area.top() + 2);
            }
        }
        painter.setPen(scheme_colour(active ? SchemeRole::accent_text : SchemeRole::text));
        if (formatting_settings.big_text_mode != 0) apply_text_case_option(win.tab_texts[k]);
        const QString text = QString::fromUtf8(win.tab_texts[k], int(strnlen(win.tab_texts[k], 40)));
        // An icon can decide the alignment: a tab of 100 keeps 67 pixels beside it and is centred,
        // while one of 80 keeps 47 and is aligned left.
        if (text_area.width() > 58) {
            draw_whole_words(painter, text_area, Qt::AlignCenter, text);
        } else {
            text_area.setLeft(text_area.left() + 2);
            draw_whole_words(painter, text_area, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        if (x + w >= win.client_width) {
            x = 0;
            y += 50;
        } else {
            x += w;
        }
    }
    return 1;
}

int Boxs::paintScrollBar(QPainter& painter) {
    ConsoleWindow& win = window;
    const int s = win.scroll_bar_width;
    if (s == 0) return 1;
    const int w = win.client_width, h = win.client_height;
    const QColor background = scheme_colour(SchemeRole::background);
    painter.fillRect(QRect(QPoint(w, 0), QPoint(w + s - 1, h - 2)), background);
    painter.setPen(Qt::blue);
    painter.drawLine(w + s / 2, 0, w + s / 2, h - 2);
    // The thumb needs 20 rows, and a drawn_count of zero cannot be divided by; in both cases only
    // the bar is shown.
    if (h > 20 && win.drawn_count != 0) {
        // The thumb's 20 row minimum is taken off the track first. With h = 221 the track is 200,
        // and items 25 to 50 of 100 give rows 50 to 119. At the end of the list the bottom is h -
        // 2, the last row of the bar. The 64-bit type keeps the products from overflowing on long
        // lists.
        const uint64_t track = uint64_t(h - 21);
        const int top = int(track * win.drawn_first / win.drawn_count);
        const int bottom = int(track * win.drawn_end / win.drawn_count + 19);
        const int right = background.rgb() == qRgb(0, 0, 0) ? w + s : w + s - 1;
        QRect thumb(QPoint(w + 1, top), QPoint(right, bottom));
        painter.fillRect(thumb, Qt::blue);
        draw_soft_button(painter, thumb, 0, 2);
    }
    return 1;
}
