/*
 * Draws the console's front panel with a QPainter, reading the item table, the panel metrics and
 * the lamp, level and channel tables without writing to them. paint_panel is the way in: it skips
 * the modes that paint no panel and repaints that lie inside the window area, fills the background
 * when needed, then offers each table item to paint_panel_item. That function filters by layer and
 * region and hands the item to the painter for its kind. The background has to go first, because
 * it would cover items already drawn.
 */
#include "console/shell/panel_painting.h"

// The show model first: one of its records has a field that Qt's keywords would take.
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"

#include <QImage>
#include <QPainter>
#include <cstdio>

#include "console/shell/panel_input.h"
#include "console/shell/panel_items.h"
#include "console/shell/panel_modes.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/panel_layout.h"
#include "core/input/setup_options.h"
#include "core/programmer/programmer_services.h"

namespace {

constexpr int full_screen_window_mode = 4, hidden_mode = 6, ostrel_mode = 17, ostrel_panel_mode = 18;
constexpr int full_mode = 12;

QColor panel_background() { return scheme_slot_colour(scheme_panel_background); }
QColor panel_text() { return scheme_slot_colour(scheme_line_colour); }

// Pictures are drawn whole, scaled into their target.
void picture(QPainter& p, const QRect& target, const char* name) { p.drawImage(target, QImage(QString::fromLatin1(name))); }

// Wing keys and panel keys have separate lamp tables of different lengths. A number past the end
// of its table reads as lamp 0, which lamp_colour treats as unlit.
int lamp_of(const PanelItem& it) {
    if (it.kind == PANEL_WING_KEY) return it.number < 131 ? panel_state_table.wing_key_lamps[it.number] : 0;
    return it.number < 223 ? panel_state_table.key_lamps[it.number] : 0;
}

// Green for 2, 5 and 7; red for 1, 4 and 6, except the blue select keys; none for the rest.
QColor lamp_colour(const PanelItem& it, int lamp, bool& lit) {
    // The caller has to test lit before using the result: for lamp 0, 3 or anything above 7 the
    // returned colour is an invalid QColor.
    lit = true;
    if (lamp == 2 || lamp == 5 || lamp == 7) return Qt::green;
    if (lamp == 1 || lamp == 4 || lamp == 6) {
        // Panel keys 39 to 48 are blue in any mode, wing keys 45 to 59 only in wing mode. Key 40
        // with lamp 1 is blue, but with lamp 2 it is green, since green was decided above.
        const bool blue = (it.kind == PANEL_KEY && it.number >= 39 && it.number <= 48) ||
                          (it.kind == PANEL_WING_KEY && panel_state.wing_mode == halvard_wing_mode && it.number >= 45 &&
                           it.number <= 59);
        return blue ? Qt::blue : Qt::red;
    }
    lit = false;
    return {};
}

void paint_button(QPainter& p, const PanelItem& it) {
    QRect r(it.x, it.y, it.width, it.height);
    // A pressed button sinks one pixel down and to the right.
    if (it.press_state & 1) r.adjust(1, 1, 0, 0);
    QFont font = p.font();
    // The size follows the button's width: 15 pixels above 60, otherwise 12. The painter keeps
    // this font afterwards, and the other item painters here set none of their own.
    font.setPixelSize(r.width() > 60 ? 15 : 12);
    p.setFont(font);
    picture(p, r, ":/gfx/button.png");
    if (it.kind == PANEL_KEY || it.kind == PANEL_WING_KEY) {
        bool lit = false;
        const QColor colour = lamp_colour(it, lamp_of(it), lit);
        if (lit) {
            // The lamp is a small bar centred near the bottom edge: 5 by 5 pixels on buttons up to
            // 40 wide, 9 by 7 on wider ones. It is placed from the item and not from r, so it
            // stays put while the button is pressed.
            const int d = it.width <= 40 ? 2 : 4, cx = it.x + it.width / 2;
            p.fillRect(QRect(QPoint(cx - d, it.y + it.height - 2 - 2 * d), QPoint(cx + d, it.y + it.height - d)), colour);
        }
    }
    p.setPen(panel_text());
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, QString::fromLatin1(it.text));
}

void paint_encoder(QPainter& p, const PanelItem& it) {
    const QRect r(it.x, it.y, it.width, it.height);
    const bool left = it.number <= 3;
    if (it.style & panel_style_dial) {
        // The dial turns about its own centre by auxiliary degrees: move the origin there, rotate,
        // move it back. The restore is needed so that the text below is drawn upright and in
        // place.
        p.save();
        p.translate(it.x + it.width / 2, it.y + it.height / 2);
        p.rotate(it.auxiliary);
        p.translate(-(it.x + it.width / 2), -(it.y + it.height / 2));
        picture(p, r, ":/gfx/execencdial.png");
        p.restore();
    } else {
        const bool large = it.style & panel_style_large;
        const char* name = left ? (large ? ":/gfx/encoderfullleftblue.png" : ":/gfx/encodersmallleftblue.png")
                                : (large ? ":/gfx/encoderfullrightblue.png" : ":/gfx/encodersmallrightblue.png");
        if (!(it.press_state & 1)) {
            picture(p, r, name);
        } else {
            // The pressed half moves one pixel outwards.
            const int half = it.height / 2, shift = left ? -1 : 1;
            // Bit 0 of press_state says pressed and bit 1 picks the half: 3 shifts the upper half,
            // 1 the lower. With an odd height the lower half takes the spare row, for example 25
            // and 26 of 51.
            const bool upper = it.press_state & 2;
            picture(p, QRect(it.x + (upper ? shift : 0), it.y, it.width, half), name);
            picture(p, QRect(it.x + (upper ? 0 : shift), it.y + half, it.width, it.height - half), name);
        }
    }
    p.setPen(panel_text());
    // The text box is 10 pixels wide and ends 8 pixels short of the right edge on a left encoder,
    // or starts 8 pixels in from the left edge on a right one. It begins 7 pixels above the middle
    // and is half the item high.
    const int x = left ? it.x + it.width - 18 : it.x + 8;
    const int top = it.y + it.height / 2 - 7, bottom = it.y + 2 * (it.height / 2) - 8;
    p.drawText(QRect(x, top, 10, bottom - top + 1), 0, QString::fromLatin1(it.text));
}

void paint_fader(QPainter& p, const PanelItem& it) {
    // Each kind has its own level table, 24 wing faders and 61 panel faders; a number beyond it is
    // drawn at level 0.
    const int level = it.kind == PANEL_WING_FADER ? (it.number < 24 ? panel_state_table.wing_fader_levels[it.number] : 0)
                                                  : (it.number < 61 ? panel_state_table.fader_levels[it.number] : 0);
    const int cx = it.x + it.width / 2;
    picture(p, QRect(QPoint(cx - 3, it.y), QPoint(cx + 2, it.y + it.height - 1)), ":/gfx/fadertrack.png");
    const bool large = it.style & panel_style_large;
    // Travel is the height less the knob's 37 or 27 rows, and the scale starts half a knob down,
    // so a mark lines up with the knob's centre. A large fader 237 high has a travel of 200: level
    // 255 puts the knob's top at 0, level 0 at 200, and its last row is then 236, the item's last.
    const int travel = it.height - (large ? 37 : 27), first = it.y + (large ? 18 : 13);
    p.setPen(Qt::white);
    for (int j = 0; j <= 10; ++j) {
        const int y = first + j * travel / 10;
        // The two end marks are drawn two pixels thick, the nine between them one.
        for (int extra = 0; extra <= ((j == 0 || j == 10) ? 1 : 0); ++extra) {
            p.drawLine(it.x - 3, y + extra, cx - 5, y + extra);
            p.drawLine(cx + 5, y + extra, it.x + it.width + 2, y + extra);
        }
    }
    const int top = it.y + travel * (255 - level) / 255;
    if (large) {
        const QRect knob = it.width >= 45 ? QRect(QPoint(it.x, top), QPoint(it.x + it.width - 1, top + 36))
                                          : QRect(QPoint(it.x + 3, top), QPoint(it.x + 28, top + 36));
        picture(p, knob, ":/gfx/faderknob.png");
    } else {
        picture(p, QRect(QPoint(it.x + 2, top), QPoint(it.x + 20, top + 26)), ":/gfx/faderknobsmall.png");
    }
}

void paint_logo(QPainter& p, const PanelItem& it) {
    const int scheme = setup_value(opt_colour_scheme);
    // Wing mode decides first, whatever the colour scheme. Only schemes 3 and 4 look at the panel
    // mode, to give mode 12 its own picture.
    const char* name = panel_state.wing_mode ? ":/gfx/PanelLogoHalvard.png"
                       : (scheme == 3 || scheme == 4)
                           ? (get_panel_mode() == full_mode ? ":/gfx/PanelLogoFull.png" : ":/gfx/PanelLogoBlack.png")
                           : ":/gfx/PanelLogo.png";
    picture(p, QRect(it.x, it.y, it.width, it.height), name);
}

void paint_frame(QPainter& p, const PanelItem& it) {
    const int x = it.x, y = it.y, w = it.width, h = it.height;
    // Four bars two pixels thick, each starting and ending one pixel short of the corner, so the
    // four corner pixels keep the background.
    p.fillRect(QRect(QPoint(x + 1, y), QPoint(x + w - 2, y + 1)), Qt::white);
    p.fillRect(QRect(QPoint(x + 1, y + h - 2), QPoint(x + w - 2, y + h - 1)), Qt::white);
    p.fillRect(QRect(QPoint(x, y + 1), QPoint(x + 1, y + h - 2)), Qt::white);
    p.fillRect(QRect(QPoint(x + w - 2, y + 1), QPoint(x + w - 1, y + h - 2)), Qt::white);
}

// Channels count from 0 here and from 1 in the readback. The shift keeps the high byte of a 16-bit
// level, so 0x80FF becomes 128.
uint8_t readback_level(int channel) { return uint8_t(channel_readback_values(uint32_t(channel) + 1) >> 8); }

void paint_output_view(QPainter& p, const PanelItem& it) {
    const int cw = it.width / 5, rh = it.height / 10;
    p.setPen(Qt::white);
    for (int i = 0; i < 48; ++i) {
        // Columns of ten channels, the fifth holding the last eight: i = 23 is channel 24, in
        // column 2, row 3. The division rounds down, so only level 255 reaches 100 and shows as
        // FF; 254 gives 99, and the number never needs a third digit.
        const int percent = readback_level(i) * 100 / 255;
        char text[16];
        if (percent == 100) std::snprintf(text, sizeof text, "%02d  FF", i + 1);
        else std::snprintf(text, sizeof text, "%02d  %02d", i + 1, percent);
        p.drawText(QRect(it.x + (i / 10) * cw, it.y + 3 + (i % 10) * rh, cw, rh), Qt::AlignCenter, QString::fromLatin1(text));
    }
}

bool in_programmer(int channel) {
    // Slots count from 1, so the channel count itself is still a valid slot. Without a table, or
    // past the last channel, the answer is false and the cell stays white.
    const uint32_t slot = uint32_t(channel) + 1;
    return channel_slot_table && slot <= console_channel_count() &&
           (channel_slot_table[slot].selection_flags & SEL_IN_PROGRAMMER);
}

void paint_level_cell(QPainter& p, const PanelItem& it) {
    char text[8];
    // Shows the raw level from 000 to 255, not the percentage that the output view shows.
    std::snprintf(text, sizeof text, "%03d", readback_level(it.number));
    p.setPen(in_programmer(it.number) ? Qt::yellow : Qt::white);
    p.drawText(QRect(it.x, it.y, it.width, it.height), Qt::AlignCenter, QString::fromLatin1(text));
}

void paint_item(QPainter& p, const PanelItem& it) {
    const QRect r(it.x, it.y, it.width, it.height);
    // The item's rectangle is cleared first, so an earlier lamp, knob position or text does not
    // show through. A kind without a case below is left as plain background.
    p.fillRect(r, panel_background());
    switch (it.kind) {
        case PANEL_BUTTON:
        case PANEL_KEY:
        case PANEL_MODE_BUTTON:
        case PANEL_EXTRA_KEY:
        case PANEL_WING_KEY: paint_button(p, it); break;
        case PANEL_ENCODER: paint_encoder(p, it); break;
        case PANEL_FADER:
        case PANEL_WING_FADER: paint_fader(p, it); break;
        case PANEL_LOGO: paint_logo(p, it); break;
        case PANEL_LABEL:
        case PANEL_HEADING:
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, QString::fromLatin1(it.text));
            break;
        case PANEL_BAR: p.fillRect(r, Qt::white); break;
        case PANEL_FRAME: paint_frame(p, it); break;
        case PANEL_OUTPUT_VIEW: paint_output_view(p, it); break;
        case PANEL_LEVEL_CELL: paint_level_cell(p, it); break;
        case PANEL_LEGEND:
            // The legend table is read only up to number 60; a higher number leaves the cell
            // blank.
            if (it.number <= 60) {
                p.setPen(Qt::white);
                p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, QString::fromLatin1(panel_legend_table[it.number]));
            }
            break;
        default: break;
    }
}

QRect window_area() {
    const PanelMetrics& m = panel_metrics;
    return QRect(m.origin_x, m.origin_y, m.panel_width, m.panel_height);
}

}  // namespace

int paint_panel_item(QPainter& painter, int index, const QRegion& region, int layer) {
    if (index < 0 || index >= panel_item_table.count) return 0;
    const PanelItem& it = panel_item_table.items[index];
    // Items with the playback window style form layer 1 and all others layer 0, so one pass never
    // paints both.
    const int item_layer = (it.style & panel_style_playback_window) ? 1 : 0;
    if (item_layer != layer || !region.intersects(QRect(it.x, it.y, it.width, it.height))) return 0;
    paint_item(painter, it);
    return 1;
}

void paint_panel_background(QPainter& p) {
    const QRect area = window_area();
    const int W = panel_state.width, H = panel_state.height;
    const QColor colour = panel_background();
    // In mode 18 only the band below the window area is filled, with no bands at the sides or top
    // and no border.
    if (get_panel_mode() == ostrel_panel_mode) {
        p.fillRect(QRect(QPoint(0, area.bottom() + 1), QPoint(W - 1, H - 1)), colour);
        return;
    }
    // Bands above, below, left and right of the area. QRect's right and bottom are the last pixel
    // inside, hence the + 1; a band of no width or height paints nothing.
    p.fillRect(QRect(0, 0, W, area.top()), colour);
    p.fillRect(QRect(QPoint(0, area.bottom() + 1), QPoint(W - 1, H - 1)), colour);
    p.fillRect(QRect(0, area.top(), area.left(), area.height()), colour);
    p.fillRect(QRect(QPoint(area.right() + 1, area.top()), QPoint(W - 1, area.bottom())), colour);
    // The border lies on the bands just filled, so it has to follow them. The strip along the top
    // is left out when the area starts less than 10 pixels down.
    const QColor border(64, 64, 64);
    p.fillRect(QRect(area.left() - 4, area.top(), 4, area.height() + 4), border);
    p.fillRect(QRect(area.left() - 4, area.bottom() + 1, area.width() + 8, 4), border);
    p.fillRect(QRect(area.right() + 1, area.top(), 4, area.height() + 4), border);
    if (area.top() >= 10) p.fillRect(QRect(area.left() - 4, area.top() - 4, area.width() + 8, 4), border);
    // The compact mode leaves the rest of the full panel height below it.
    if (get_panel_mode() == 1 && panel_state.saved_height > H)
        p.fillRect(QRect(0, H, W, panel_state.saved_height - H), colour);
}

void paint_panel(QPainter& painter, const QRect& rect, const QRegion& region, int layer) {
    const int mode = get_panel_mode();
    if (mode == full_screen_window_mode || mode == hidden_mode || mode == ostrel_mode) return;
    const QRect area = window_area();
    // The comparisons are strict, so a repaint that touches the area's edge still goes on to the
    // panel. Mode 18 compares heights only.
    const bool inside = mode == ostrel_panel_mode
                            ? area.height() >= rect.bottom()
                            : area.left() < rect.left() && rect.right() < area.left() + area.width() &&
                                  area.top() < rect.top() && rect.bottom() < area.top() + area.height();
    if (inside) return;
    const QRect band(0, area.top() + area.height(), 3840, panel_state.height);
    // The whole background is redrawn only when the repaint starts in the top 30 rows or, in wing
    // mode, reaches below the window area. Otherwise the items touched clear just their own
    // rectangles.
    if (rect.top() <= 29 || (panel_state.wing_mode && region.intersects(band))) paint_panel_background(painter);
    for (int i = 0; i < panel_item_table.count; ++i) paint_panel_item(painter, i, region, layer);
}
