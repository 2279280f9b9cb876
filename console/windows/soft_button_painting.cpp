// The face of a soft button drawn from the face the modifiers pick: frame, fill and the contents
// of its kind.
// The core's headers name members "slots", which Qt's headers define as a keyword: they come first.
#include "core/input/subsystem_hooks.h"
#include "core/programmer/media_items.h"
#include "core/services/file_lookup.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "console/windows/button_painting.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/icon_cache.h"
#include "console/windows/icon_library.h"
#include "console/windows/layout_preview.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_painting.h"
#include "console/windows/whole_words.h"
#include "console/windows/window_colour_roles.h"

namespace {

// The same bit is tested in the fader contents, which pick the title's text colour to suit the
// band filled here; the two values must agree.
constexpr uint16_t style_title_band = 0x400;
constexpr int title_band_height = 14;
constexpr int encoder_band_height = 25;
constexpr int media_picture_height = 50;

bool background_is_black() { return scheme_colour(SchemeRole::background) == QColor(Qt::black); }

void draw_playback_button(QPainter& p, QRect rect, const ButtonFace& x) {
    p.setPen(background_is_black() ? Qt::white : Qt::black);
    p.fillRect(rect, scheme_colour(SchemeRole::background));
    // From 101 rows up the text starts 30 rows lower. The rectangle is a copy, so moving its top
    // affects only these three lines.
    if (rect.bottom() - rect.top() > 99) rect.setTop(rect.top() + 30);
    for (int i = 0; i < 3; ++i) {
        draw_plain_line(p, rect, Qt::AlignLeft, line_text(x.text[i]));
        rect.setTop(rect.top() + 15);
    }
}

// The rectangle is the caller's own: after each light-scheme bevel it shrinks by one pixel on
// every side, so the later fill and contents stay inside the frame.
void draw_frame(QPainter& p, QRect& rect, bool pressed) {
    if (scheme_is_dark()) {
        draw_soft_button(p, rect, pressed ? 11 : 10, 2);
        return;
    }
    const QColor grey(0x80, 0x80, 0x80);
    if (pressed) {
        draw_bevel(p, rect, Qt::black, Qt::black);
        rect.adjust(1, 1, -1, -1);
        draw_bevel(p, rect, grey, grey);
    } else {
        draw_bevel(p, rect, Qt::white, Qt::black);
        rect.adjust(1, 1, -1, -1);
        draw_bevel(p, rect, QColor(0xC8, 0xD0, 0xD4), grey);
    }
    rect.adjust(1, 1, -1, -1);
}

// Fills the face by kind and gives the colours its contents are drawn in.
FaceColours fill_face(QPainter& p, const QRect& rect, uint32_t kind, const ButtonFace& x, const EncoderFace& e,
                      bool media_picture) {
    QRect fill = rect;
    // The low byte of a style is the colour index; the bits above it are flags such as the title
    // band and the grouping gaps.
    int index = x.style & 0xFF;
    if (kind == soft_button_kind_fader) {
        if (x.style & style_title_band) {
            p.fillRect(edges(rect.left(), rect.top(), rect.right(), rect.top() + title_band_height),
                       scheme_colour(SchemeRole::accent_face));
            // The band includes this row, but the fill is painted later and covers it, so 14 rows
            // of the band stay visible.
            fill.setTop(rect.top() + title_band_height);
        }
    } else if (kind == soft_button_kind_encoder) {
        // With button index 1 over an encoder index of 0, the top is plain background and the last
        // 26 rows take the alert colour. With an encoder index of 2 the button's colour fills the
        // whole face instead.
        if (index != 0 && (e.style & 0xFF) == 0) {
            // Only a band at the bottom shows the button's colour over the encoder's plain face.
            const int band_top = rect.bottom() - encoder_band_height;
            p.fillRect(edges(rect.left(), rect.top(), rect.right(), band_top), scheme_colour(SchemeRole::background));
            fill.setTop(band_top);
        } else if (x.style == 0) {
            index = e.style & 0xFF;
        }
    }
    // The picture takes the bottom of the face.
    if (media_picture && kind != soft_button_kind_fader) fill.setBottom(rect.bottom() - media_picture_height);
    const FaceColours colours = face_colours_of_index(index, kind == soft_button_kind_fader);
    fill_button_face(p, fill, colours.face, QRectF(fill));
    // The caller draws the contents with the text colour of the same pair, so legend and face
    // match.
    return colours;
}

}  // namespace

// Face and text colours come as a pair. An index with no colour of its own for this kind of button
// falls through to the background pair: 3 on a fader button, 5 on any other.
FaceColours face_colours_of_index(int index, bool fader_button) {
    switch (index) {
    case 1: return {scheme_colour(SchemeRole::alert_face), scheme_colour(SchemeRole::alert_text)};
    case 2: return {scheme_colour(SchemeRole::light_face), scheme_colour(SchemeRole::text)};
    case 3:
        if (!fader_button) return {scheme_colour(SchemeRole::accent_face), scheme_colour(SchemeRole::accent_text)};
        break;
    case 5:
        if (fader_button) return {QColor(0xFF, 0xA5, 0x00), scheme_colour(SchemeRole::alert_text)};
        break;
    default: break;
    }
    return {scheme_colour(SchemeRole::background), scheme_colour(SchemeRole::foreground)};
}

// An empty result stands for no picture. The existence check belongs here because callers reserve
// room for the picture on this result alone, before anything is loaded.
QString face_media_picture(const EncoderFace& e) {
    if ((e.style & encoder_style_swatch) || e.image == 0) return {};
    const QString file = QString::fromUtf8(media_item_file_path(uint32_t(e.image)));
    return !file.isEmpty() && file_or_resource_exists(file) ? file : QString();
}

void draw_media_picture(QPainter& p, const QString& path, const QRect& rect) {
    // The test is case-sensitive and matches the extension anywhere in the path.
    if (path.contains(QLatin1String(".vzf"))) {
        draw_movie_thumbnail(p, rect.left(), rect.top(), rect.width(), rect.height(), path.toUtf8().constData());
        return;
    }
    // The file is read again at each paint. One that can't be decoded draws nothing, though its
    // room stays reserved; one that can is stretched to the rectangle without keeping its
    // proportions.
    const QImage picture(path);
    if (!picture.isNull()) p.drawImage(rect, picture);
}

// Image 0 means no icon. Show bitmaps have negative ids and must be sorted out before this lookup,
// as the fader picture does.
IconEntry* face_icon(int image) { return image != 0 ? find_cached_icon(uint32_t(image)) : nullptr; }

void draw_face_icon(QPainter& p, IconEntry* icon, int x, int y, int size) {
    draw_icon(p, QPoint(x, y), size, size, icon, !background_is_black(), true, false);
}

void draw_outline(QPainter& p, int l, int t, int r, int b) {
    const QPen kept = p.pen();
    p.drawRect(QRect(l, t, r - l, b - t));   // a one-pixel pen covers both edges
    p.setPen(kept);
}

// True when the modifiers now pick another face than the one last painted. A face with an image
// that is no swatch is always repainted, since a change in the picture behind the same id wouldn't
// show in the face.
bool SoftButton::passRefreshNeeded() const {
    const int index = faceIndex();
    if (index != paintedFace) return true;
    const EncoderFace& e = encoderFaces[index];
    return !(e.style & encoder_style_swatch) && e.image != 0;
}

// Works from the outside in: gaps, frame, fill, contents. Each step narrows or colours what the
// next one draws on, so the order matters.
void SoftButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    set_fractional_dpi_antialiasing(*this, p);
    QRect rect = edges(0, 0, width() - 1, height() - 1);
    // Fader buttons show their normal face whatever modifiers are held.
    const int index = kind == soft_button_kind_fader ? face_normal : faceIndex();
    // Remembered for passRefreshNeeded, which compares it with the face the modifiers pick.
    paintedFace = index;
    const ButtonFace& x = faces[index];
    const EncoderFace& e = encoderFaces[index];

    // Grouping gaps beside neighbouring buttons.
    const QColor background = scheme_colour(SchemeRole::background);
    // Three columns are filled but the rectangle keeps the innermost, so the gap is two wide. On a
    // button 80 wide, columns 77 to 79 are filled and the face ends at 77.
    if (x.style & 0x100) {
        p.fillRect(edges(rect.right() - 2, rect.top(), rect.right(), rect.bottom()), background);
        rect.setRight(rect.right() - 2);
    }
    if (x.style & 0x200) {
        p.fillRect(edges(rect.left(), rect.top(), rect.left() + 2, rect.bottom()), background);
        rect.setLeft(rect.left() + 2);
    }
    // Playback buttons leave here, so they get the gaps but no frame, colour index or pressed
    // look.
    if (kind == soft_button_kind_playback) {
        draw_playback_button(p, rect, x);
        return;
    }
    // The pressed bit is kept on face 0 only.
    draw_frame(p, rect, (x.state & button_state_pressed) != 0);
    // Looked up before the fill, which on an encoder has to leave the bottom 50 rows free for the
    // picture.
    const QString media_picture = kind == soft_button_kind_encoder || kind == soft_button_kind_fader
                                      ? face_media_picture(e) : QString();
    const FaceColours colours = fill_face(p, rect, kind, x, e, !media_picture.isEmpty());
    p.setPen(colours.text);

    if (kind == soft_button_kind_bank) {
        // From 51 rows up the two lines start 10 rows down, otherwise 5; the second follows 16
        // rows below the first.
        rect.setTop(rect.top() + (rect.bottom() - rect.top() >= 50 ? 10 : 5));
        draw_plain_line(p, rect, Qt::AlignHCenter, line_text(x.text[0]));
        rect.setTop(rect.top() + 16);
        draw_plain_line(p, rect, Qt::AlignHCenter, line_text(x.text[1]));
    } else if (kind == soft_button_kind_encoder) {
        draw_encoder_contents(p, *this, rect, x, e, media_picture);
    } else if (kind == soft_button_kind_fader) {
        draw_fader_contents(p, rect, x, e, colours, media_picture);
    } else if (kind == soft_button_kind_extra) {
        // The preview numbers start at 1: button 500 shows layout 1. It begins 15 rows down to
        // clear the name.
        p.drawText(rect, Qt::AlignHCenter, line_text(x.text[0]));
        // A layout button of the Halvard layout shows its layout in miniature below its name.
        if (halvard_layout()) draw_layout_preview(p, rect.adjusted(5, 15, -5, -5), buttonId - 499);
    }
}
