// The legend of an encoder: its letter, the three legend lines with a picture, and the texts of its
// push function, in the wide strip form of the Halvard layout or the normal upright form.
#include <QPainter>

#include "console/windows/drawing_helpers.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_painting.h"
#include "console/windows/whole_words.h"
#include "console/windows/window_colour_roles.h"

namespace {

constexpr int legend_pixel_size = 20;

// Ids 400 to 405 give A to F by offset, so 403 gives D. An empty string for any other id tells
// draw_encoder_contents to draw no letter.
QString encoder_letter(int id) {
    if (id >= 400 && id <= 405) return QString(QChar('A' + (id - 400)));
    if (id == 406) return QStringLiteral("Y");
    if (id == 407) return QStringLiteral("X");
    return {};
}

void set_pixel_size(QPainter& p, int size) {
    QFont f = p.font();
    f.setPixelSize(size);
    p.setFont(f);
}

bool has_text(const char* line) { return line[0] != 0; }

void draw_wide(QPainter& p, QRect rect, const ButtonFace& x, const EncoderFace& e, const QFont& widget_font,
               const QString& media) {
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    set_pixel_size(p, legend_pixel_size);
    p.setPen(scheme_colour(SchemeRole::text));
    // The ticks split the width in thirds and are placed from zero, not from l and t, so rect is
    // expected to start at the origin. At a width of 300, d is 100 and the ticks stand at 100 and
    // 200.
    const int d = (r - l + 1) / 3;
    p.drawLine(d, (b - t) - 2, d, b - t);
    p.drawLine(2 * d, (b - t) - 2, 2 * d, b - t);
    draw_plain_line(p, edges(l, t + 5, r, b), Qt::AlignHCenter, line_text(e.legend[0]));
    draw_plain_line(p, edges(l, t + 30, r, b), Qt::AlignHCenter, line_text(e.legend[1]));
    p.setFont(widget_font);
    draw_plain_line(p, edges(l, t + 55, r, b), Qt::AlignHCenter, line_text(e.legend[2]));

    // The picture keeps to a column 40 pixels wide at the right.
    const int m = (b - 4) / 2;
    // The style is tested first because a swatch keeps its colour in image, as RGB in the low 24
    // bits; the tests below would take that number for a picture.
    if (e.style & encoder_style_swatch) {
        p.fillRect(edges(r - 40, m - 16, r - 9, m + 15), QColor(QRgb(uint32_t(e.image) & 0xFFFFFF)));
    } else if (!media.isEmpty()) {
        // A picture takes the last 50 columns over the whole height; a movie's first frame keeps
        // clear of the strip's ticks.
        const bool movie = media.contains(QLatin1String(".vzf"));
        draw_media_picture(p, media, movie ? QRect(r - 50, t, 50, b - t - 4) : edges(r - 49, t, r, b));
    } else if (is_show_bitmap_image(e.image)) {
        draw_show_bitmap(p, QRect(r - 36, m - 16, 32, 32), 32, 32, show_bitmap_of_image(e.image));
    } else if (IconEntry* icon = face_icon(e.image)) {
        // The sums come to r - 36 and m - 16, the same 32 pixel square the show bitmap uses: (41 -
        // 32) / 2 is 4, and 5 - 21 is -16.
        draw_face_icon(p, icon, r - 40 + (41 - 32) / 2, 5 + (b - 4) / 2 - 21, 32);
    }

    if (!has_text(x.text[0]) && !has_text(x.text[1])) return;
    draw_outline(p, r - 10, 5, r - 7, 7);
    p.drawLine(r - 13, 8, r - 3, 8);
    QRect push = edges(r - 100, 10, r - 3, b);
    if (has_text(x.text[0])) {
        draw_plain_line(p, push, Qt::AlignRight, line_text(x.text[0]));
        // The step down follows only a first text, so a lone second text takes the place right
        // under the push mark.
        push.translate(0, 14);
    }
    draw_plain_line(p, push, Qt::AlignRight, line_text(x.text[1]));
}

// The spacing is settled before anything is drawn: g is the gap above the first legend line, u and
// v are the steps down to the second line and to the picture or third line, and s is the room for
// one push text.
void draw_upright(QPainter& p, QRect rect, const ButtonFace& x, const EncoderFace& e, const QFont& widget_font,
                  const QString& media) {
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    const bool swatch = (e.style & encoder_style_swatch) != 0;
    IconEntry* icon = swatch || !media.isEmpty() || is_show_bitmap_image(e.image) ? nullptr : face_icon(e.image);
    int s = has_text(x.text[0]) || has_text(x.text[1]) ? 18 : 0;   // room for the push texts
    int g, u, v, n, c;
    if (icon || swatch || (e.image >= -49152 && e.image <= -32768)) {
        g = 5, u = 18, v = 18, n = 55, c = 41;
    } else if (has_text(e.legend[2])) {
        g = 12, u = 20, v = 20, n = 66, c = 52;
    } else {
        g = 12, u = 22, v = 4, n = 52, c = 38;
    }
    c += 54;
    // n + s is the least height for the normal spacing, and only a height beyond c moves the
    // legend down. An icon without push texts has n 55 and c 95, so b at 115 raises g from 5 to
    // 15, while b at 80 leaves it at 5.
    if (b >= n + s) {
        if (b > c) g += (b - c) / 2;   // centred in a tall encoder
    } else if (b > 62) {
        s = 15, u = 16, v = 16, g = 2;
    } else {
        s = 12, u = 12, v = 12, g = 0;
    }
    // The larger type needs wider steps, and g = 10 replaces any centring worked out above. Even
    // the tightest s of 12 becomes 22, so in this layout the push mark is drawn whenever there is
    // a push text.
    const bool large = halvard_layout() == halvard_layout_kind;
    if (large) {
        set_pixel_size(p, legend_pixel_size);
        u += 10, v += 10, s += 10;
        g = 10;
    }
    p.setPen(scheme_colour(SchemeRole::text));
    const int middle = t + (b - t + 1) / 2;
    p.drawLine(0, middle, 2, middle);
    p.drawLine(r - 2, middle, r, middle);
    draw_plain_line(p, edges(l, t + g, r, b), Qt::AlignHCenter, line_text(e.legend[0]));
    draw_plain_line(p, edges(l, t + g + u, r, b), Qt::AlignHCenter, line_text(e.legend[1]));
    p.setFont(widget_font);

    const int y0 = t + g + u + v;
    const int x0 = l + (r - l + 1) / 2;
    if (swatch) {
        p.fillRect(edges(x0 - 10, y0, x0 + 9, y0 + 19), QColor(QRgb(uint32_t(e.image) & 0xFFFFFF)));
    } else if (!media.isEmpty()) {
        draw_media_picture(p, media, edges(l, b - 50, r, b));
    } else if (is_show_bitmap_image(e.image)) {
        draw_show_bitmap(p, QRect(x0 - 16, y0, 32, 32), 32, 32, show_bitmap_of_image(e.image));
    } else if (icon) {
        draw_face_icon(p, icon, x0 - 16, y0, 32);
        draw_plain_line(p, edges(l, y0 + 36, r, b), Qt::AlignHCenter, line_text(e.legend[2]));
    } else if (e.image == 0) {
        draw_wrapped_text(p, edges(l, y0, r, b - s), Qt::AlignCenter, line_text(e.legend[2]));
    }

    if (!has_text(x.text[0]) && !has_text(x.text[1])) return;
    // With both texts, s 18 and b 100, the mark starts at 64, the first text at 68 and the second
    // at 82. The tight spacings 15 and 12 leave the mark out.
    int y = has_text(x.text[1]) ? b - 2 * s : b - s;
    if (s >= 18) {
        const int x1 = l + (r - l + 1) / 2;
        draw_outline(p, x1 - 2, y, x1 + 1, y + 2);
        p.drawLine(x1 - 5, y + 3, x1 + 5, y + 3);
        y += 4;
    }
    if (has_text(x.text[0])) {
        draw_plain_line(p, edges(l, y, r, b), Qt::AlignHCenter, line_text(x.text[0]));
        y += 14;
    }
    draw_plain_line(p, edges(l, y, r, b), Qt::AlignHCenter, line_text(x.text[1]));
}

}  // namespace

void draw_encoder_contents(QPainter& p, const SoftButton& button, QRect rect, const ButtonFace& x,
                           const EncoderFace& e, const QString& media_picture) {
    // Saved before the type size changes; both forms return to this font for the third legend line
    // and the push texts.
    const QFont widget_font = p.font();
    // Wide needs at least 31 pixels more width than height: 100 by 69 qualifies, 100 by 70 does
    // not.
    const bool wide = halvard_layout() != 0 && rect.right() - rect.left() >= rect.bottom() - rect.top() + 31;
    if (halvard_layout() == halvard_layout_kind || button.monitor >= 0) {
        const QString letter = encoder_letter(button.buttonId);
        if (!letter.isEmpty()) {
            p.setPen(scheme_colour(SchemeRole::text));
            p.drawText(rect, (wide ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop, letter);
        }
    }
    if (wide)
        draw_wide(p, rect, x, e, widget_font, media_picture);
    else
        draw_upright(p, rect, x, e, widget_font, media_picture);
}
