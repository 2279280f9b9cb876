// Boxs::paintCell: one WindowCell of a console window drawn into the rectangle the window
// painter gives it: a timeline bar, a fader, or an ordinary face with texts, icon or picture.
#include <algorithm>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QTransform>
#include <cstring>

#include "console/windows/boxs.h"
#include "console/windows/cell_primitives.h"
#include "console/windows/cell_colours.h"
#include "console/windows/cell_contents.h"
#include "console/windows/button_painting.h"
#include "console/windows/cell_icons.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_records.h"
#include "core/services/file_lookup.h"
#include "core/programmer/media_items.h"
#include "core/input/formatting_settings.h"
#include "core/input/key_state.h"
#include "core/services/data_paths.h"

namespace {

// Painting attributes of a cell beside the bits the framework reads (window_records.h).
constexpr uint16_t cell_gap_top = 0x40, cell_gap_bottom = 0x80, cell_red_frame = 0x200, cell_gap_left = 0x1000,
                   cell_gap_right = 0x2000, cell_keep_empty = 0x4000, cell_round = 0x8000;
// These bits are tested in paint_flags and the group above in cell_flags, so the same value can
// stand for different things in the two words.
constexpr uint16_t paint_edge_top = 0x1, paint_edge_bottom = 0x2, paint_edge_left = 0x4, paint_edge_right = 0x8,
                   paint_marker_square = 0x20, paint_gradient = 0x2000;

// Only the top byte decides: 0xFD000012 qualifies whatever its low 24 bits are. paintCell then
// takes the file name from the cell's text3.
bool picture_media(uint32_t media) { return (media & 0xFF000000u) == 0xFD000000u; }

// White cannot be made lighter, so lighter() would leave the gradient flat. White is darkened
// instead, to a value of about 216 out of 255.
QColor header_gradient_bottom(const QColor& light) {
    return light.rgb() == qRgb(255, 255, 255) ? light.darker(118) : light.lighter(118);
}

// The length is bounded by the field's size, so a text that fills its field without a terminating
// zero is not read past the end.
QString cell_text(const char* text, size_t size) { return QString::fromUtf8(text, int(strnlen(text, size))); }

// The file of the media item a cell names (bitmap, movie, animated picture, server thumbnail);
// empty when there is none.
QString media_item_file(uint32_t media) {
    // A path whose file does not exist also gives an empty string, so callers need one test before
    // they turn to their next source.
    const QString path = QString::fromUtf8(media_item_file_path(media));
    return !path.isEmpty() && file_or_resource_exists(path) ? path : QString();
}

// The timeline bar reads the record by byte offset, 57 to 63 for its settings and from 64 for its
// pictures. A field added or moved ahead of these in WindowCell shifts what is read here.
const uint8_t* cell_bytes(const WindowCell& cell) { return reinterpret_cast<const uint8_t*>(&cell); }
uint32_t cell_word(const WindowCell& cell, int offset) {
    // Copying the four bytes avoids a misaligned read. The word comes out in the machine's own
    // byte order.
    uint32_t word;
    std::memcpy(&word, cell_bytes(cell) + offset, 4);
    return word;
}

// Layers go on in a fixed order: background, curve, pictures, ruler, position marker; a later one
// covers an earlier one. The rectangles run to x + w and y + h inclusive, one pixel more than w by
// h.
void cell_timeline_bar_cell(QPainter& painter, const WindowCell& cell, int x, int y, int w, int h) {
    const uint8_t* bytes = cell_bytes(cell);
    const int kind = bytes[57], options = bytes[58], marker = bytes[59];
    const int level_a = bytes[60], level_b = bytes[61], pos_c = bytes[62], pos_d = bytes[63];
    QColor background = scheme_colour(SchemeRole::background);
    // The alternative background differs by one bit of red, so 0x30 becomes 0x20. Black gets a
    // plain dark grey instead, since flipping that bit would tint it red.
    if (options & 0x2)
        background = background.rgb() == qRgb(0, 0, 0) ? QColor(0x20, 0x20, 0x20)
                                                       : QColor(QRgb(background.rgb() ^ 0x100000u));
    painter.fillRect(QRect(QPoint(x, y), QPoint(x + w, y + h)), background);
    const QColor text = scheme_colour(SchemeRole::text);
    if (kind != 0) {
        // Levels count upwards and y downwards, so a higher level gives a smaller offset. With h =
        // 34, level 0 gives 33, level 128 gives 33 - 16 = 17 and level 255 gives 2.
        const int a = (h - 1) - (h - 2) * level_a / 256;
        const int b = (h - 1) - (h - 2) * level_b / 256;
        // Positions are 256ths of the width: 128 in a bar 200 wide is 100, and 255 is 199, so
        // neither reaches the right edge.
        const int c = w * pos_c / 256, d = w * pos_d / 256;
        if (options & 0x1) painter.fillRect(QRect(QPoint(x, y + 1), QPoint(x + 1, y + h - 1)), text);
        // Kind 2 fills the area below the curve in three pieces: flat at level a up to c, sloping
        // from c to d, flat at level b to the end. The other kinds draw just the outline of the
        // same curve.
        if (kind == 2) {
            painter.fillRect(QRect(QPoint(x, y + a), QPoint(x + c, y + h)), text);
            const QPoint quad[4] = {{x + c, y + a}, {x + c, y + h}, {x + d, y + h}, {x + d, y + b}};
            fill_quad(painter, text, quad);
            painter.fillRect(QRect(QPoint(x + d, y + b), QPoint(x + w, y + h)), text);
        } else {
            // With c at 0 there is no flat first stretch to draw. If d is 0 too, the whole change
            // from a to b falls on the left edge.
            if (c != 0)
                painter.fillRect(QRect(QPoint(x, y + a), QPoint(x + c, y + a + 1)), text);
            else if (d == 0)
                painter.fillRect(QRect(QPoint(x, y + a), QPoint(x + 1, y + b)), text);
            painter.setPen(text);
            painter.drawLine(x + c, y + a, x + d, y + b);
            painter.fillRect(QRect(QPoint(x + d, y + b), QPoint(x + w, y + b + 1)), text);
            // The number appears only while none of the three entries names a media item. An entry
            // that is just a dot has a zero word and does not suppress it.
            if ((options & 0x4) && cell_word(cell, 64) == 0 && cell_word(cell, 72) == 0 && cell_word(cell, 80) == 0) {
                const QString number = QString::number(level_b);
                const int t = painter.fontMetrics().boundingRect(number).width();
                int start = x + d;
                // The number starts at d and is pulled back to end at the right edge: with w =
                // 100, a text of 20 and d = 90 it starts at 80. A text wider than the bar starts
                // at its left edge.
                if (t >= w)
                    start = x;
                else if (d + t >= w)
                    start = x + w - t;
                painter.setPen(scheme_colour(SchemeRole::foreground));
                painter.drawText(QRect(QPoint(start, y + 1), QPoint(start + t, y + h)), 0, number);
            }
        }
    }
    // Pictures of entries 2, 1, 0, kept apart from each other along the width.
    const int size = h > 31 ? 32 : 16;
    int placed[3];
    int placed_count = 0;
    // Each entry takes 8 bytes: the media word, the position at +4 and the dot bit at +6. Entry 0
    // comes last, so it gives way to the places already taken by 2 and 1.
    for (int entry = 2; entry >= 0; --entry) {
        const int base = 64 + entry * 8;
        const uint32_t media = cell_word(cell, base);
        const bool dot = bytes[base + 6] & 0x1;
        if (media == 0 && !dot) continue;
        int p = w * bytes[base + 4] / 256;
        // A picture that would cross the right edge is moved back: 32 pixels at 80 in a bar of 100
        // go to 68. In a bar no wider than the picture it starts at 0.
        if (size < w && p + size >= w) p = w - size;
        if (size >= w) p = 0;
        for (int k = 0; k < placed_count; ++k) {
            const int q = placed[k];
            // There is no room to the left of a picture at 0, so the later one moves right to at
            // least one picture width. Otherwise the shift is to the left.
            if (q == 0)
                p = std::max(p, size);
            else if (p < q && q <= p + size)
                p = 2 * p - q;
            else if (q <= p && p < q + size)
                p = p - size;
        }
        // The shifts to the left can pass the edge: p = 5 against q = 20 gives 2 * 5 - 20 = -10.
        // The corrected position is stored for the entries that follow.
        if (p < 0) p = 0;
        placed[placed_count++] = p;
        const QRect square(QPoint(x + p, y + 1), QPoint(x + p + size, y + size + 1));
        if (media != 0) {
            const QString file = media_item_file(media);
            if (!file.isEmpty())
                painter.drawImage(square, QImage(file));
            else if (show_bitmap_reference(media))
                draw_show_bitmap(painter, square, size, size, show_bitmap_number(media));
            else
                draw_cell_icon(painter, square, media, true);
        } else {
            // A dot's own media word is zero, so its colour comes from the cell's media field, and
            // all dots of a cell share it. The brush is cleared again so that later shapes are not
            // filled.
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(QRgb(cell.media & 0xFFFFFFu)));
            painter.drawEllipse(QRect(QPoint(x + p, y + 1), QPoint(x + p + 15, y + 17)));
            painter.setBrush(Qt::NoBrush);
        }
    }
    // Here the two level bytes form one 16-bit length, high byte first: 1 and 44 give 300. This
    // also means that curve levels and a ruler length cannot be set independently.
    if (options & 0x10) {
        const int length = level_a * 256 + level_b;
        painter.setPen(Qt::red);
        painter.drawText(QRect(QPoint(x + 2, y), QPoint(x + w, y + h)), 0, cell_text(cell.text1, sizeof cell.text1));
        painter.drawLine(x, y + h - 1, x + w, y + h - 1);
        if (length != 0) {
            // The step grows with the length to keep the ticks apart. A length of 300 takes steps
            // of 33 and gets ticks 0 to 9, the last at 297/300 of the width. The enclosing test
            // keeps a zero length out of the division.
            const int step = length <= 33 ? 3 : length <= 333 ? 33 : length <= 1999 ? 333 : 1999;
            for (int i = 0; i <= length / step; ++i) {
                const int tick_x = x + int(int64_t(i) * step * w / length);
                painter.drawLine(tick_x, y + h - (i == 0 ? 10 : 6), tick_x, y + h - 1);
            }
        }
    }
    if (options & 0x8) {
        // The marker is 1/200 of the width but at least 3 pixels, and it is pulled back to stay
        // inside: at 255 in a bar of 100 it moves from 99 to 97.
        const int m = std::max(w / 200, 3);
        int p = w * marker / 256;
        if (p + m > w) p = m >= w ? 0 : w - m;
        painter.fillRect(QRect(QPoint(x + p, y), QPoint(x + p + m, y + h)), Qt::red);
    }
}

}  // namespace

// Works from the outside in: the picture is looked up, gaps and edges are cut from the rectangle
// r, the face is drawn into what remains and a contents painter finishes. It returns 0 for an
// index outside the cells and 1 otherwise, also when the cell is left empty. Each exit after the
// font is saved must restore it.
int Boxs::paintCell(QPainter& painter, int index, int x, int y, int w, int h) {
    ConsoleWindow& win = window;
    if (index < 0 || uint32_t(index) >= win.cell_count) return 0;
    WindowCell& cell = win.cells[index];
    cell.snapshot_key = 0xFFFF;
    const QFont kept_font = painter.font();

    bool picture = false;
    QString picture_path;
    if (cell.cell_flags & cell_picture) {
        // A media item's own file first, then a picture named by the cell, then a show bitmap.
        picture_path = media_item_file(cell.media);
        if (!picture_path.isEmpty()) {
            picture = true;
        } else if (picture_media(cell.media) && cell.text3[0] != 0) {
            picture_path = data_path(cell_text(cell.text3, sizeof cell.text3));
            picture = file_or_resource_exists(picture_path);
        } else if (show_bitmap_reference(cell.media)) {
            // A show bitmap sets picture but leaves picture_path empty, so the path alone does not
            // tell whether there is a picture.
            picture = true;
        }
    }
    // A timeline bar ends here, so spans, gaps, edges and the drawn bit below have no effect on
    // it.
    if (cell.paint_flags & cell_timeline_bar) {
        cell_timeline_bar_cell(painter, cell, x, y, w, h);
        painter.setFont(kept_font);
        return 1;
    }

    // Geometry, gaps and edges.
    const int span = ((cell.paint_flags >> 7) & 3) + 1;
    // The two span bits hold the span less one: 0x100 gives 3, so a cell 40 high becomes 120. A
    // fader grows in height only, other cells in both directions.
    const int height = h * span;
    const int width = (cell.cell_flags & cell_fader) ? w : w * span;
    QRect r(QPoint(x, y), QPoint(x + width - 1, y + height - 1));
    if (r.right() > win.client_width + 1) r.setRight(win.client_width + 1);
    // Measured before gaps and edges are cut away, so switching a frame on does not change the
    // text size.
    const int smaller = std::min(r.width(), r.height());
    // Large cells get text a quarter of their smaller side.
    const int text_pixels = smaller > 60 ? smaller / 4 : formatting_settings.big_text_mode == 3 ? 14 : 0;
    const QColor background = scheme_colour(SchemeRole::background);
    // Fills a strip at the top or bottom of r and then shrinks r by it, so the next strip lies
    // further in. A thickness of zero or less changes nothing.
    auto take_rows = [&](bool top, int rows, const QColor& colour) {
        if (rows <= 0) return;
        if (top) {
            painter.fillRect(QRect(r.left(), r.top(), r.width(), rows), colour);
            r.setTop(r.top() + rows);
        } else {
            painter.fillRect(QRect(r.left(), r.bottom() - rows + 1, r.width(), rows), colour);
            r.setBottom(r.bottom() - rows);
        }
    };
    auto take_columns = [&](bool left, int columns, const QColor& colour) {
        if (columns <= 0) return;
        if (left) {
            painter.fillRect(QRect(r.left(), r.top(), columns, r.height()), colour);
            r.setLeft(r.left() + columns);
        } else {
            painter.fillRect(QRect(r.right() - columns + 1, r.top(), columns, r.height()), colour);
            r.setRight(r.right() - columns);
        }
    };
    // Rows are taken before columns, so the corners belong to the rows. The gaps come before the
    // white edges: with cell_frame[0] = 2 and both top bits set, two background rows lie outside
    // two white ones.
    if (cell.cell_flags & cell_gap_top) take_rows(true, win.cell_frame[0], background);
    if (cell.cell_flags & cell_gap_bottom) take_rows(false, win.cell_frame[1], background);
    if (cell.cell_flags & cell_gap_left) take_columns(true, win.cell_frame[2], background);
    if (cell.cell_flags & cell_gap_right) take_columns(false, win.cell_frame[3], background);
    if (cell.paint_flags & paint_edge_top) take_rows(true, win.cell_frame[0], Qt::white);
    if (cell.paint_flags & paint_edge_bottom) take_rows(false, win.cell_frame[1], Qt::white);
    if (cell.paint_flags & paint_edge_left) take_columns(true, win.cell_frame[2], Qt::white);
    if (cell.paint_flags & paint_edge_right) take_columns(false, win.cell_frame[3], Qt::white);

    if (!(cell.cell_flags & cell_drawn)) {
        // With cell_keep_empty the pixels already there stay visible. Gaps and edges have been
        // drawn by now in either case.
        if (!(cell.cell_flags & cell_keep_empty)) painter.fillRect(r, background);
        painter.setFont(kept_font);
        return 1;
    }

    // Face.
    const bool focused_cursor = (cell.cell_flags & cell_cursor) && (win.state & 0x4);
    // Each of the four branches below must set this, since the marker and the contents use it.
    // Their order is the precedence: picture, round, header, ordinary face.
    QColor text_colour;
    if (picture) {
        draw_soft_button(painter, r, focused_cursor ? 1 : 4, focused_cursor ? 2 : 1);
        text_colour = scheme_colour(SchemeRole::alert_text);
    } else if (cell.cell_flags & cell_round) {
        QColor face;
        // A negative colour carries its own RGB in the low 24 bits. Black text needs all three
        // channels above 0xC0, so 0xFFFF00 still gets white text.
        if (cell.colour < 0) {
            const uint32_t rgb = uint32_t(cell.colour) & 0xFFFFFFu;
            face = QColor(QRgb(rgb));
            const bool light = (rgb & 0xFF) > 0xC0 && ((rgb >> 8) & 0xFF) > 0xC0 && ((rgb >> 16) & 0xFF) > 0xC0;
            text_colour = light ? Qt::black : Qt::white;
        } else {
            face = cell.colour == 1 ? QColor(0xFF, 0, 0) : QColor(0x80, 0x40, 0);
            text_colour = Qt::white;
        }
        r.adjust(2, 2, -2, -2);
        if (cell.paint_flags & cell_dial)
            draw_dial_button(painter, r, face, cell.value);
        else
            draw_rounded_button(painter, r, face);
        // Together with the 2 pixels taken before drawing, the contents end up 3 pixels inside the
        // button on each side.
        r.adjust(1, 1, -1, -1);
    } else if (cell.cell_flags & cell_header) {
        if (cell.paint_flags & paint_gradient) {
            const QColor light = scheme_colour(SchemeRole::light_face);
            QLinearGradient gradient(r.topLeft(), r.bottomLeft());
            gradient.setColorAt(0, light);
            gradient.setColorAt(1, header_gradient_bottom(light));
            painter.fillRect(r, gradient);
        } else {
            painter.fillRect(r, focused_cursor ? QColor(Qt::blue) : background);
        }
        text_colour = QColor(Qt::black);
    } else {
        const bool red_frame = (cell.cell_flags & cell_red_frame) && !(cell.cell_flags & cell_fader);
        if (focused_cursor) {
            if (red_frame) {
                draw_soft_button(painter, r, 3, 3);
                if (r.right() - r.left() > 19) {
                    draw_bevel(painter, r, Qt::red, Qt::red);
                    r.adjust(1, 1, -1, -1);
                }
            } else {
                draw_soft_button(painter, r, 1, 3);
            }
        } else {
            // d is the width less one. A red frame gets a second ring only if more than 19 remains
            // after the first: a width of 30 gets two rings, a width of 20 gets one.
            const int d = r.right() - r.left();
            if (red_frame && d >= 5) {
                draw_bevel(painter, r, Qt::red, Qt::red);
                r.adjust(1, 1, -1, -1);
                if (r.right() - r.left() > 19) {
                    draw_bevel(painter, r, Qt::red, Qt::red);
                    r.adjust(1, 1, -1, -1);
                }
            } else if (!red_frame && d < 15) {
                // Widths of 6 to 15 get plain shadow edges, narrower ones none. Both give up their
                // last column and row.
                if (d >= 5) draw_shadow_edges(painter, r.left(), r.top(), d + 1, r.height(), Qt::white);
                r.adjust(0, 0, -1, -1);
            } else if (!red_frame) {
                draw_soft_button(painter, r, cell.colour != 0 ? 0 : 14, 2);
            }
        }
        CellColours colours = cell_code_colours(cell.colour);
        if (cell.cell_flags & cell_selected) {
            colours.face = scheme_colour(SchemeRole::selected_face);
            colours.text = scheme_colour(SchemeRole::selected_text);
        } else if ((cell.cell_flags & cell_cursor) && (win.state & 0x4) && !(cell.cell_flags & cell_fader)) {
            // Grey while the pointer is held on the window, and on a black cell while the cursor
            // keys are moving it (until the cursor settles).
            const QColor grey(0x77, 0x77, 0x77);
            if (win.state & window_pointer_held)
                colours.face = grey;
            else if (input_state.last_cursor_key_tick != 0 && colours.face == QColor(Qt::black))
                colours.face = grey;
        }
        text_colour = colours.text;
        // An own colour replaces the face chosen above, so selection and cursor grey show only
        // through the level fill, which uses that face as its second colour.
        if (cell.colour < 0) {
            const QColor custom = custom_cell_colour(cell.colour);
            QColor basis = custom;
            if (cell.colour & 0x40000000) {
                // Bits 24 to 29 become a level from 0 to 252 in steps of 4. Six bits of 32 give
                // 128, so the text contrasts with the own colour; 31 gives 124 and it contrasts
                // with the face.
                const int level = (cell.colour >> 22) & 0xFC;
                fill_level_rect(painter, r, custom, colours.face, level);
                basis = level < 128 ? colours.face : custom;
            } else {
                painter.fillRect(r, custom);
            }
            text_colour = contrast_colour(basis);
        } else {
            fill_button_face(painter, r, colours.face, r);
        }
    }
    // A square of 4 by 4 pixels that starts one pixel left of r. The contents are painted after it
    // and may cover it.
    if (cell.paint_flags & paint_marker_square)
        painter.fillRect(QRect(QPoint(r.left() - 1, r.bottom() - 3), QPoint(r.left() + 2, r.bottom())), text_colour);

    // The fader test comes first because a fader can also carry a picture, and its painter
    // receives both.
    if (cell.cell_flags & cell_fader)
        paint_fader_contents(painter, win, cell, r, x, y, w, height, text_colour, picture, picture_path);
    else if (picture)
        paint_picture_contents(painter, cell, r, text_colour, picture_path);
    else
        paint_text_contents(painter, win, cell, r, QRect(x, y, width, height), text_colour, text_pixels);
    painter.setFont(kept_font);
    return 1;
}
