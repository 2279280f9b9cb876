// The legend of an on-screen fader button: a title row, a picture, up to three more lines on
// optional coloured bars, and the level meter at the right edge.
#include <QPainter>
#include <algorithm>

#include "console/windows/button_painting.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/soft_button_painting.h"
#include "console/windows/window_colour_roles.h"
#include "core/input/setup_options.h"

namespace {

// The picture decides the layout: draw_picture returns how far below the face's top the text
// starts, and draw_fader_contents places the remaining lines from there.
constexpr uint16_t style_title_band = 0x400;
constexpr uint16_t style_line3_bar = 0x2000, style_line3_lit = 0x8000;
constexpr uint16_t style_line5_bar = 0x1000, style_line5_lit = 0x4000;
constexpr int picture_top = 15;
const QColor meter_back(0x60, 0x60, 0x60);

bool has_text(const char* line) { return line[0] != 0; }

// The offset of the text below the picture, after drawing the picture.
int draw_picture(QPainter& p, const QRect& rect, const ButtonFace& x, const EncoderFace& e, const QString& media) {
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    const uint32_t icon_size = setup_value(opt_icon_size);
    // With either of these icon sizes no swatch, media picture, bitmap or icon is drawn, and the
    // text moves up to just below the title row.
    if (icon_size == 5 || icon_size == 6) return picture_top;
    if (e.style & encoder_style_swatch) {
        // The low 24 bits of the image number are the colour here, not an image id, so this test
        // has to come before the ones that look the id up.
        p.fillRect(QRect(l + (r - l + 1) / 2 - 10, t + picture_top, 20, 20), QColor(QRgb(uint32_t(x.image) & 0xFFFFFF)));
        return 35;
    }
    if (!media.isEmpty()) {
        // The picture covers 50 rows, top + 15 to top + 64, so the text starts at 65.
        draw_media_picture(p, media, edges(l, t + picture_top, r, t + picture_top + 49));
        return 65;
    }
    if (is_show_bitmap_image(x.image)) {
        draw_show_bitmap(p, QRect(l + (r - l + 1) / 2 - 16, t + picture_top, 32, 32), 32, 32, show_bitmap_of_image(x.image));
        return 47;
    }
    IconEntry* icon = face_icon(x.image);
    if (!icon) return picture_top;
    const int top = t + picture_top;
    if (b - top > 62) {
        const int size = has_text(x.text[2]) || has_text(x.text[4]) ? 32 : 64;
        draw_face_icon(p, icon, l + (r - l + 1 - size) / 2, top, size);
    } else {
        draw_face_icon(p, icon, l + (r - l - 31) / 2, top + 12, 32);
    }
    return picture_top + 64;
}

// A bar behind a line: the light face, or lit in the alert colour one pixel inside.
void fill_bar(QPainter& p, const QRect& bar, bool lit, bool shrink_bottom) {
    fill_button_face(p, bar, scheme_colour(SchemeRole::light_face), QRectF(bar));
    if (lit) {
        // The light face stays visible as a one-pixel edge above the lit part, and below it too
        // when shrink_bottom is set. The pen set here stays in force for the caller's text.
        p.fillRect(bar.adjusted(0, 1, 0, shrink_bottom ? -1 : 0), scheme_colour(SchemeRole::alert_face));
        p.setPen(scheme_colour(SchemeRole::alert_text));
    } else {
        p.setPen(scheme_colour(SchemeRole::text));
    }
}

}  // namespace

void draw_fader_contents(QPainter& p, QRect rect, const ButtonFace& x, const EncoderFace& e,
                         const FaceColours& colours, const QString& media_picture) {
    if (x.style & style_title_band) p.setPen(scheme_colour(SchemeRole::accent_text));
    p.drawText(rect, Qt::AlignLeft, line_text(x.text[0]));
    p.drawText(rect, Qt::AlignRight, line_text(x.text[3]));

    const int offset = draw_picture(p, rect, x, e, media_picture);
    p.setPen(colours.text);
    QRect text = edges(rect.left(), rect.top() + offset, rect.right(), rect.bottom());
    const int l = text.left(), r = text.right();
    if (has_text(x.text[2]) || has_text(x.text[4])) {
        p.drawText(text, Qt::AlignHCenter, line_text(x.text[1]));
        text.setTop(text.top() + 16);
        Qt::Alignment line3_alignment = Qt::AlignLeft | Qt::AlignTop;
        if (x.style & style_line3_bar) {
            const QRect bar = edges(l, text.top(), r, std::min(text.top() + 13, text.bottom()));
            fill_bar(p, bar, (x.style & style_line3_lit) != 0, true);
            line3_alignment = Qt::AlignHCenter | Qt::AlignTop;
            p.drawText(bar, line3_alignment, line_text(x.text[2]));
        } else {
            text.setBottom(text.bottom() + 16);
            p.drawText(text, line3_alignment, line_text(x.text[2]));
        }
        text.translate(0, 14);
        // fill_bar may have left the alert pen set.
        p.setPen(colours.text);
        if (x.style & style_line5_bar) {
            const QRect bar = edges(l, text.top(), r, text.bottom());
            fill_bar(p, bar, (x.style & style_line5_lit) != 0, false);
            p.drawText(bar, Qt::AlignHCenter | Qt::AlignTop, line_text(x.text[4]));
        } else {
            p.drawText(text, line3_alignment, line_text(x.text[4]));
        }
    } else {
        // The offset can leave 12 rows or fewer, or even a negative height; the line then goes
        // just below the title.
        if (text.bottom() - text.top() + 1 <= 12) text = edges(l, rect.top() + 14, r, rect.bottom());
        p.drawText(text, Qt::AlignHCenter, line_text(x.text[1]));
    }

    // The level meter: 21 rows, blue from the bottom by the level.
    const int b = rect.bottom(), h = x.level * 20 / 255;
    const int mr = rect.right();
    p.fillRect(edges(mr - 5, b - 22, mr - 2, b - h - 2), meter_back);
    // Drawn after the grey because both include row b - h - 2. At level 0 that shared row stays
    // blue, and at 255 all 21 rows are.
    p.fillRect(edges(mr - 5, b - h - 2, mr - 2, b - 2), Qt::blue);
}
