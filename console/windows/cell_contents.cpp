/*
 * Paints the inside of one console cell: a fader, a picture, or up to three texts with icon and
 * markers. The caller picks the entry point and passes the rectangle to paint in;
 * paint_fader_contents goes on to paint_picture_fader when told that a picture is used. cell.media
 * serves as picture reference, icon number or marker colour, and the cell's flags decide which
 * reading applies. Pen, brush and font may come back changed, so whatever is painted next has to
 * set its own.
 */
#include "console/windows/cell_contents.h"

#include <QFile>
#include <QFontMetrics>
#include <QStringList>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cstring>

#include "console/windows/cell_icons.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_records.h"
#include "console/windows/whole_words.h"
#include "core/input/setup_options.h"

namespace {

// Painting attributes of a cell beside the bits the framework reads (window_records.h).
constexpr uint16_t cell_red_frame = 0x200, cell_round = 0x8000;

// Reads at most 40 bytes, so a text that fills all 40 needs no terminating zero.
QString line(const char* text) { return QString::fromUtf8(text, int(strnlen(text, 40))); }
bool picture_media(uint32_t media) { return (media & 0xFF000000u) == 0xFD000000u; }
// Red is in the low byte here, while QRgb has blue there: media 0x0000FF makes a red colour dot
// but a blue corner marker.
QColor swapped_rgb(uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
void set_pixel_size(QPainter& painter, int pixels) {
    QFont font = painter.font();
    font.setPixelSize(pixels);
    painter.setFont(font);
}
bool is_execute(int id) { return id == 27 || id == 39 || id == 40; }

// The picture file with "from" replaced by "to" when that file exists, else empty.
QString companion_picture(const QString& path, const char* from, const char* to) {
    // The first match anywhere in the path is the one replaced, directories included: "a/trck.png"
    // becomes "a/knob.png".
    const int at = path.indexOf(QLatin1String(from));
    if (at < 0) return {};
    QString other = path;
    other.replace(at, int(std::strlen(from)), QLatin1String(to));
    return QFile::exists(other) ? other : QString();
}

void paint_picture_fader(QPainter& painter, const WindowCell& cell, const QRect& rect, int x, int w, int h,
                         const QColor& text, const QString& path) {
    const int band = cell.text2[0] ? 20 : 0;
    const int centre = x + w / 2;
    painter.fillRect(rect, scheme_colour(SchemeRole::background));
    const QImage track(path);
    if (track.isNull() || track.height() == 0) return;
    const int track_width = std::min(track.width() * h / track.height(), rect.width());
    painter.drawImage(QRect(centre - track_width / 2, rect.top(), track_width, rect.height() - band), track);
    const QString knob_path = companion_picture(path, "trck.", "knob.");
    if (!knob_path.isEmpty()) {
        const QImage knob(knob_path);
        const int k = (h - band) / 3;
        if (!knob.isNull() && knob.height() > 0) {
            const int knob_width = std::min(knob.width() * k / knob.height(), track_width);
            // The knob rises as the value grows. h = 200 with a 20 pixel text band gives a 60
            // pixel knob and 120 pixels of travel: value 0 puts its top at 120, 128 at 60 and 255
            // at 1. Multiplying before dividing keeps the steps fine.
            const int top = rect.top() + (h - band - k) - int(cell.value) * (h - band - k) / 256;
            painter.drawImage(QRect(centre - knob_width / 2, top, knob_width, k), knob);
        }
    }
    if (picture_media(cell.media) && cell.text2[0]) {
        painter.setPen(text);
        const int lift = ((cell.paint_flags >> 7) & 3) ? 19 : 17;
        painter.drawText(QRect(QPoint(rect.left(), rect.bottom() - lift), rect.bottomRight()), Qt::AlignHCenter,
                         line(cell.text2));
    }
}

}  // namespace

void paint_fader_contents(QPainter& painter, const ConsoleWindow& window, const WindowCell& cell, const QRect& rect,
                          int x, int y, int w, int h, const QColor& text, bool picture, const QString& path) {
    if (picture) {
        paint_picture_fader(painter, cell, rect, x, w, h, text, path);
        return;
    }
    const int c = x + w / 2;
    // With h = 244 the knob's top runs from 220 at value 0 through 120 at 128 towards 20 at 256,
    // which keeps its four rows between the track's ends. h has to exceed 44, or there is no
    // travel left.
    const int knob_offset = h - (h - 44) * int(cell.value) / 256 - 24;
    int knob = 20, cap = 10, tick = 5;
    QColor tick_colour = text;
    // knob, cap and tick are half-lengths around c. In the windows is_execute names, a fader
    // without third text or colour dot gets bars that stop about 10 pixels short of each side: w =
    // 80 gives 30.
    if (is_execute(window.id) && cell.text3[0] == 0 && !(cell.cell_flags & cell_colour_dot)) {
        knob = cap = tick = w / 2 - 10;
        tick_colour = QColor(0xC0, 0xC0, 0xC0);
    }
    painter.setPen(Qt::NoPen);
    // The corner colour wins when both flags are set; both markers take their colour from media.
    if (cell.paint_flags & cell_corner_colour) {
        const QPoint corner[3] = {{rect.right(), rect.bottom() - 8}, {rect.right() - 8, rect.bottom()},
                                  {rect.right(), rect.bottom()}};
        painter.setBrush(QColor(QRgb(cell.media & 0xFFFFFFu)));
        painter.drawPolygon(corner, 3);
    } else if (cell.cell_flags & cell_colour_dot) {
        painter.setBrush(swapped_rgb(cell.media));
        painter.drawRect(QRect(QPoint(c + 10, y + h / 2 - 10), QPoint(c + 19, y + h / 2 - 1)));
    }
    painter.setBrush(Qt::NoBrush);
    if (cell.cell_flags & cell_round) set_pixel_size(painter, 14);
    painter.setPen(text);
    const int span_lift = ((cell.paint_flags >> 7) & 3) ? 19 : 17;
    painter.drawText(QRect(QPoint(rect.left(), y), QPoint(rect.right(), y + h)), Qt::AlignHCenter | Qt::AlignTop,
                     line(cell.text1));
    painter.drawText(QRect(QPoint(rect.left(), y + h - span_lift), QPoint(rect.right(), y + h)),
                     Qt::AlignHCenter | Qt::AlignTop, line(cell.text2));
    if (cell.text3[0]) {
        const QString third = line(cell.text3);
        const int line_height = 14;
        // Longer third texts are split: "H100" prints "  H" and, 14 pixels lower, "100". The upper
        // line is a fixed string, and the text's first character is dropped whatever it is.
        if (third.size() > 3) {
            painter.drawText(QRect(QPoint(rect.left(), y + h / 2 - 16), QPoint(rect.right(), y + h)), 0,
                             QStringLiteral("  H"));
            painter.drawText(QRect(QPoint(rect.left(), y + h / 2 - 16 + line_height), QPoint(rect.right(), y + h)), 0,
                             third.mid(1));
        } else {
            painter.drawText(QRect(QPoint(rect.left(), y + h / 2 - 10), QPoint(rect.right(), y + h)), 0, third);
        }
    }
    // Half-widths around the centre column: 3 gives a track 7 pixels wide, 1 gives 3 pixels.
    const int half_track = (cell.cell_flags & cell_red_frame) ? 3 : 1;
    painter.fillRect(QRect(QPoint(c - half_track, y + 20), QPoint(c + half_track, y + h - 20)), text);
    painter.fillRect(QRect(QPoint(c - cap, y + 20), QPoint(c + cap, y + 21)), text);
    painter.fillRect(QRect(QPoint(c - cap, y + h - 21), QPoint(c + cap, y + h - 20)), text);
    painter.setPen(tick_colour);
    for (int k = 1; k <= 9; ++k) {
        const int tick_y = y + 20 + k * (h - 40) / 10;
        painter.drawLine(c - tick, tick_y, c + tick, tick_y);
    }
    // Drawn last so that the knob covers the track and the ticks; drawn earlier, the tick lines
    // would cross it.
    painter.fillRect(QRect(QPoint(c - knob, y + knob_offset), QPoint(c + knob, y + knob_offset + 3)), text);
}

void paint_picture_contents(QPainter& painter, const WindowCell& cell, const QRect& rect, const QColor& text,
                            const QString& path) {
    const QColor background = scheme_colour(SchemeRole::background);
    // Movie and gif names are caught first, so the dial flag doesn't change how they are drawn.
    // The UTF-8 buffer is a temporary that lives only until the call returns, so the pointer must
    // not be kept.
    if (path.contains(QLatin1String(".vzf"))) {
        draw_movie_thumbnail(painter, rect.x(), rect.y(), rect.width(), rect.height(), path.toUtf8().constData());
    } else if (path.contains(QLatin1String(".gif"))) {
        draw_gif_frame(painter, rect.x(), rect.y(), rect.width(), rect.height(), path.toUtf8().constData());
    } else if (!path.isEmpty() && (cell.paint_flags & cell_dial)) {
        painter.fillRect(rect, background);
        QRect area = rect;
        if (cell.text2[0]) area.setBottom(area.bottom() - 20);
        const int side = std::min(area.width(), area.height());
        const QRect square(area.x() + (area.width() - side) / 2, area.y() + (area.height() - side) / 2, side, side);
        painter.drawImage(square, QImage(path));
        const QString dial = companion_picture(path, "base.", "dial.");
        if (!dial.isEmpty()) {
            painter.save();
            // The painter turns about the square's centre: move the origin there, rotate, move
            // back. Without save() and restore() the text below would be rotated too. Value 128
            // gives 180 degrees, and 255 a full turn, the same position as 0.
            painter.translate(square.center());
            painter.rotate(int(cell.value) * 360 / 255);
            painter.translate(-square.center());
            painter.drawImage(square, QImage(dial));
            painter.restore();
        }
        if (cell.text2[0]) {
            painter.setPen(text);
            painter.drawText(QRect(rect.left(), rect.bottom() - 19, rect.width(), 20), Qt::AlignCenter, line(cell.text2));
        }
    } else if (!path.isEmpty()) {
        painter.fillRect(rect, background);
        QImage image(path);
        // Colour 1 shows as the picture's negative, except for names with "up." or "dn.".
        // invertPixels() leaves transparency alone by default.
        if (picture_media(cell.media) && cell.colour == 1 && !path.contains(QLatin1String("up.")) &&
            !path.contains(QLatin1String("dn.")))
            image.invertPixels();
        painter.drawImage(rect, image);
    } else if (path.isEmpty() && show_bitmap_reference(cell.media)) {
        draw_show_bitmap(painter, rect, rect.width(), rect.height(), show_bitmap_number(cell.media));
    }
    // Cells with the dial flag are left out here, since the dial branch writes text2 into its own
    // strip.
    if (picture_media(cell.media) && cell.text2[0] && !(cell.paint_flags & cell_dial)) {
        const QFont kept = painter.font();
        set_pixel_size(painter, 14);
        painter.setPen(text);
        draw_wrapped_text(painter, rect, Qt::AlignCenter, line(cell.text2));
        painter.setFont(kept);
    }
}

void paint_text_contents(QPainter& painter, const ConsoleWindow& window, const WindowCell& cell, const QRect& rect,
                         const QRect& cell_area, const QColor& text, int text_pixels) {
    // area is the room left for text and shrinks as dot, icon and first line take their share;
    // rect stays as the reference for placing them.
    QRect area = rect;
    const int cell_width = cell_area.width(), cell_height = cell_area.height();
    uint32_t icon = cell.media;
    // Markers.
    painter.setPen(Qt::NoPen);
    if (cell.paint_flags & cell_corner_colour) {
        const QColor marker(QRgb(cell.media & 0xFFFFFFu));
        if (rect.bottom() - rect.top() < 30) {
            const QPoint corner[3] = {{rect.right() + 1, rect.bottom() - 8}, {rect.right() - 8, rect.bottom() + 1},
                                      {rect.right() + 1, rect.bottom() + 1}};
            painter.setBrush(marker);
            painter.drawPolygon(corner, 3);
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.fillRect(QRect(QPoint(rect.left(), rect.bottom() - 4), QPoint(rect.right(), rect.bottom() + 1)),
                             marker);
        }
    } else if (cell.cell_flags & cell_colour_dot) {
        const QColor dot = swapped_rgb(cell.media);
        if (cell.cell_flags & cell_picture) {
            const int cx = rect.center().x();
            const QRect place = int(setup_value(opt_icon_size)) == 1 ? QRect(QPoint(cx, rect.top()), QPoint(cx + 9, rect.top() + 9))
                                                        : QRect(QPoint(cx - 5, rect.top()), QPoint(cx + 4, rect.top() + 9));
            painter.fillRect(place, dot);
            // media holds the dot's colour in this case and can't name the icon as well, so a
            // fixed icon number takes its place.
            icon = 0x21000024u;
        } else {
            painter.fillRect(QRect(QPoint(rect.left(), rect.top()), QPoint(rect.left() + 9, rect.top() + 9)), dot);
            area.setLeft(area.left() + 12);
        }
    }

    // Icon.
    enum Placement { placement_none, placement_top, placement_large, placement_medium };
    Placement placement = placement_none;
    bool icon_drawn = false;
    bool show_second = true;
    const bool has1 = cell.text1[0], has2 = cell.text2[0], has3 = cell.text3[0];
    const int size_option = int(setup_value(opt_icon_size));
    if ((cell.cell_flags & cell_picture) && !(size_option == 6 && window.id == 5) && icon_is_known(icon)) {
        QRect place;
        // Low cells put a 16 pixel icon left of the text and keep placement_none, so the second
        // line still uses the area narrowed here.
        if (cell_height < 26) {
            place = QRect(rect.left(), rect.top() - 1, 16, 16);
            area.setLeft(area.left() + 18);
        } else {
            if (!has1 && !has2 && !has3) {
                placement = placement_top;
                place = QRect(rect.center().x() - 16 + 1, rect.top(), 32, 32);
            } else if (size_option == 2 || ((has1 || has3) && !has2) ||
                       (size_option == 3 && QString::fromUtf8(cell.text2).compare("---", Qt::CaseInsensitive) == 0) ||
                       (size_option >= 4 && size_option <= 6 && halvard_layout_active())) {
                placement = placement_large;
                place = QRect(rect.right() - 30, rect.bottom() - 32, 32, 32);
                // In a cell under 60 pixels wide the icon takes about half the width, and the
                // second line is left out.
                show_second = cell_width > 59;
            } else if (size_option >= 4 && size_option <= 6) {
                placement = placement_medium;
                place = QRect(rect.right() - 22, rect.bottom() - 24, 24, 24);
                show_second = cell_width > 59;
            } else {
                placement = placement_top;
                place = QRect(rect.center().x() - 8 + 1, rect.top(), 16, 16);
            }
        }
        // The icon may reach over the face's bevel, not out of the cell.
        if (place.top() < cell_area.top()) place.moveTop(cell_area.top());
        // The top was moved inside the cell first, so cutting the height now keeps the icon within
        // it: a 32 pixel icon in a 28 pixel cell becomes 28 by 28.
        if (place.height() > cell_height) place.setSize(QSize(cell_height, cell_height));
        icon_drawn = draw_cell_icon(painter, place, icon, cell.colour == 0);
    }

    // First and third lines.
    if (text_pixels) set_pixel_size(painter, text_pixels);
    painter.setPen(text);
    QString second = line(cell.text2);
    bool joined = false;
    if (has1 || has3) {
        area.setTop(area.top() - 1);
        const bool big_icon = placement == placement_large || placement == placement_medium;
        // The else branch joins the first two texts. It takes a cell at most 79 wide and 44 high,
        // an icon at the right and a second text of 11 bytes or more.
        if (cell_width > 79 || cell_height > 44 || strnlen(cell.text2, 40) < 11 || !big_icon) {
            // A first text of exactly 39 bytes followed by a second one is treated as one text
            // running on through the fields, so no spaces go in between.
            if (strnlen(cell.text1, 40) == 39 && has2) {
                second = line(cell.text1) + line(cell.text2) + line(cell.text3);
                joined = true;
            } else {
                draw_plain_line(painter, area, Qt::AlignLeft | Qt::AlignTop, line(cell.text1));
            }
        } else {
            second = line(cell.text1) + QLatin1Char(' ') + line(cell.text2);
            joined = true;
        }
        draw_plain_line(painter, area, Qt::AlignRight | Qt::AlignTop, line(cell.text3));
        area.setTop(area.top() + 15);
    } else if ((cell.cell_flags & (cell_colour_dot | cell_picture)) && cell_height > 25 && icon_drawn) {
        area.setTop(area.top() + 15);
    }

    // Second line (or the joined text).
    if (second.isEmpty() || !show_second) return;
    // Taken before area is replaced below. It is 14 after a first or third line (-1 + 15) and 15
    // under an icon alone, so the later test for more than 14 picks out cells without those lines.
    const int moved = area.top() - rect.top();
    if (placement == placement_large) {
        area = QRect(QPoint(rect.left(), rect.top() + 15), QPoint(rect.right() - 30, rect.bottom()));
    } else if (placement == placement_medium) {
        const int below = second.contains(QLatin1String("All ")) ? 5 : 13;
        area = QRect(QPoint(rect.left(), rect.top() + below), QPoint(rect.right() - 22, rect.bottom()));
    }
    if (cell_height <= 44 && moved > 14 && second.startsWith(QLatin1String("All "))) area.setTop(area.top() - 15);
    // The first and third texts are already drawn, so the 14 pixel size reaches only the second
    // line or joined text.
    if ((cell.cell_flags & cell_round) && !text_pixels) set_pixel_size(painter, 14);
    const int align = joined ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter;
    if (text_pixels) set_pixel_size(painter, text_pixels);
    draw_wrapped_text(painter, area, align, second);
}
