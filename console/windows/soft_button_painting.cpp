// The face of a soft button drawn from the face the modifiers pick.
#include <QPaintEvent>
#include <QPainter>

#include "console/windows/button_painting.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/soft_button.h"
#include "console/windows/window_colour_roles.h"

namespace {

struct FaceColours {
    QColor face, text;
};

FaceColours colours_of_index(int index) {
    switch (index) {
    case 1: return {scheme_colour(SchemeRole::alert_face), scheme_colour(SchemeRole::alert_text)};
    case 2: return {scheme_colour(SchemeRole::light_face), scheme_colour(SchemeRole::text)};
    case 3: return {scheme_colour(SchemeRole::accent_face), scheme_colour(SchemeRole::accent_text)};
    default: return {scheme_colour(SchemeRole::background), scheme_colour(SchemeRole::foreground)};
    }
}

QString line_text(const char* line) { return QString::fromUtf8(line); }

// A rectangle (l, t, r, b) with both edges inside, as the drawing steps speak of it.
QRect edges(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }

void draw_playback_button(QPainter& p, QRect rect, const ButtonFace& x) {
    const QColor background = scheme_colour(SchemeRole::background);
    p.setPen(background == QColor(Qt::black) ? Qt::white : Qt::black);
    p.fillRect(rect, background);
    if (rect.bottom() - rect.top() > 99) rect.setTop(rect.top() + 30);
    for (int i = 0; i < 3; ++i) {
        p.drawText(rect, Qt::AlignLeft, line_text(x.text[i]));
        rect.setTop(rect.top() + 15);
    }
}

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

}  // namespace

void SoftButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    set_fractional_dpi_antialiasing(*this, p);
    QRect rect = edges(0, 0, width() - 1, height() - 1);
    const ButtonFace& x = faces[kind == soft_button_kind_fader ? face_normal : faceIndex()];

    // Grouping gaps beside neighbouring buttons.
    const QColor background = scheme_colour(SchemeRole::background);
    if (x.style & 0x100) {
        p.fillRect(edges(rect.right() - 2, rect.top(), rect.right(), rect.bottom()), background);
        rect.setRight(rect.right() - 2);
    }
    if (x.style & 0x200) {
        p.fillRect(edges(rect.left(), rect.top(), rect.left() + 2, rect.bottom()), background);
        rect.setLeft(rect.left() + 2);
    }
    if (kind == soft_button_kind_playback) {
        draw_playback_button(p, rect, x);
        return;
    }
    // The pressed bit is kept on face 0 only.
    draw_frame(p, rect, (x.state & button_state_pressed) != 0);

    const FaceColours colours = colours_of_index(x.style & 0xFF);
    fill_button_face(p, rect, colours.face, QRectF(rect));
    p.setPen(colours.text);

    if (kind == soft_button_kind_bank) {
        rect.setTop(rect.top() + (rect.bottom() - rect.top() >= 50 ? 10 : 5));
        p.drawText(rect, Qt::AlignHCenter, line_text(x.text[0]));
        rect.setTop(rect.top() + 16);
        p.drawText(rect, Qt::AlignHCenter, line_text(x.text[1]));
    } else if (kind == soft_button_kind_extra) {
        p.drawText(rect, Qt::AlignHCenter, line_text(x.text[0]));
    }
}
