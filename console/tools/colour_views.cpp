#include "console/tools/colour_views.h"

#include "core/input/key_codes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "console/tools/colour_gels.h"

namespace {

constexpr int picture_size = 256;

// The hue and saturation field at full intensity: round (hue round the circle from the right,
// counter-clockwise; saturation outward) or square (hue left to right, saturation upward), with
// a 5-pixel margin, matching colourToPoint and pointToColour.
QImage draw_picture(ColourWheel::WheelType type, const QColor& background) {
    QImage img(picture_size, picture_size, QImage::Format_RGB32);
    img.fill(background);
    const double w = picture_size, R = w / 2 - 5;
    for (int y = 0; y < picture_size; ++y)
        for (int x = 0; x < picture_size; ++x) {
            double hue, sat;
            if (type == ColourWheel::Square) {
                if (x < 5 || y < 5 || x >= picture_size - 5 || y >= picture_size - 5) continue;
                hue = (x - 5) / (w - 10), sat = 1 - (y - 5) / (w - 10);
            } else {
                const double dx = x + 0.5 - w / 2, dy = w / 2 - (y + 0.5);
                sat = std::sqrt(dx * dx + dy * dy) / R;
                if (sat > 1) continue;
                hue = std::atan2(dy, dx) / (2 * M_PI);
                if (hue < 0) hue += 1;
            }
            img.setPixelColor(x, y, QColor::fromHsvF(std::clamp(hue, 0.0, 0.9999), std::clamp(sat, 0.0, 1.0), 1));
        }
    return img;
}

}  // namespace

ColourWheel::ColourWheel(ColourState* s, QWidget* parent) : QFrame(parent), state(s) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    setType(Wheel);
    connect(state, &ColourState::colourSelectionChanged, this, [this] { update(); });
    connect(state, &ColourState::colourChanged, this, [this] { update(); });
    connect(state, &ColourState::selectedColourChanged, this, [this] { update(); });
}

void ColourWheel::setType(ColourWheel::WheelType t) {
    type = t;
    picture = draw_picture(t, QColor(0x20, 0x20, 0x20));
    update();
}

QRect ColourWheel::pictureRect() const {
    const int side = std::max(10, std::min(width(), height()));
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

QPointF ColourWheel::colourToPoint(const Colour& c) const {
    if (c.isNull) return QPointF(0, 0);
    const double w = pictureRect().width(), h = pictureRect().height();
    if (type == Square) return QPointF(5 + (w - 10) * c.hueF(), (h - 5) - (h - 10) * c.saturationF());
    const double R = w / 2 - 5, a = double(c.hueRadians()), s = c.saturationF();
    return QPointF(w / 2 + std::cos(a) * s * R, w / 2 - std::sin(a) * s * R);
}

Colour ColourWheel::pointToColour(double x, double y) const {
    const double w = pictureRect().width(), h = pictureRect().height();
    const double X = std::clamp(x - 5, 0.0, w), Y = std::clamp(y - 5, 0.0, h);
    Colour c;
    if (type == Square) {
        c.setHsvF(float(X / (w - 10)), float(1 - Y / (h - 10)), 1);
        return c;
    }
    const double R = w / 2 - 5, t = R - X, u = Y - R;
    const double sat = std::min(std::sqrt(t * t + u * u) / R, 1.0);
    c.setHsvF(float((std::atan2(u, t) + M_PI) / (2 * M_PI)), float(sat), 1);
    return c;
}

void ColourWheel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x20, 0x20, 0x20));
    const QRect r = pictureRect();
    p.drawImage(r, picture);
    p.setRenderHint(QPainter::Antialiasing);
    const Colour selected = state->selectedColour();
    for (unsigned i : shownPoints()) {
        const Colour c = state->pointColour(i);
        const QPointF at = colourToPoint(c) + r.topLeft();
        p.setPen(QPen(Qt::black, !selected.isNull && c == selected ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 4, 4);
    }
}

std::vector<unsigned> ColourWheel::shownPoints() const {
    // A dot close to one already placed (either end, or an earlier middle point) is left out, so a
    // fan whose middle hardly differs shows just its ends; nearness wraps across hue 0.
    const unsigned n = state->pointCount();
    std::vector<std::pair<int, int>> placed;
    auto place = [&](const Colour& c) {
        placed.emplace_back(c.hue, c.saturation);
        if (c.hue < 500) placed.emplace_back(c.hue + 36000, c.saturation);
        if (c.hue > 35500) placed.emplace_back(c.hue - 36000, c.saturation);
    };
    auto near = [&](const Colour& c) {
        for (const auto& [h, sat] : placed)
            if (std::abs(c.hue - h) < 500 && std::abs(c.saturation - sat) < 2000) return true;
        return false;
    };
    std::vector<unsigned> shown;
    for (unsigned i = 0; i < n; ++i) {
        const Colour c = state->pointColour(i);
        if (c.isNull) continue;
        if (i == 0) {
            place(c);
            if (const Colour last = state->pointColour(n - 1); !last.isNull) place(last);
        } else if (i + 1 < n) {
            if (near(c)) continue;
            place(c);
        }
        shown.push_back(i);
    }
    return shown;
}

void ColourWheel::editAt(QPointF point) {
    Colour c = pointToColour(point.x(), point.y());
    const Colour sel = state->selectedColour();
    if (!sel.isNull && sel.intensity != 0) c.setHsv(c.hue, c.saturation, sel.intensity);
    state->adjust(c);
}

void ColourWheel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) return toggleType();
    if (state->currentMode() == ColourState::Relative) return;
    pressed = QPointF(e->pos() - pictureRect().topLeft());
    if (state->isFan()) {
        const QPointF a = colourToPoint(state->selectedColour()), b = colourToPoint(state->otherColour());
        auto dist = [](QPointF u, QPointF v) { return std::hypot(u.x() - v.x(), u.y() - v.y()); };
        if (dist(a, b) >= 20 && dist(pressed, b) < 50 && dist(pressed, a) > 50)
            state->setSelected(state->selectedEnd() == ColourState::End ? ColourState::Start : ColourState::End);
    }
    editAt(pressed);
}

void ColourWheel::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton) || state->currentMode() == ColourState::Relative) return;
    const QPointF at(e->pos() - pictureRect().topLeft());
    // With the console's SHIFT held the colour moves a sixth as far as the pointer: a fine drag.
    editAt(shift_held() ? pressed + (at - pressed) / 6.0 : at);
}

ColourPreview::ColourPreview(ColourState* s, QWidget* parent) : QFrame(parent), state(s) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    connect(state, &ColourState::selectedColourChanged, this, [this] { update(); });
    connect(state, &ColourState::modeChanged, this, [this] { update(); });
}

void ColourPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x40, 0x40, 0x40));
    const QRect r = rect().adjusted(1, 1, -1, -1);
    auto fill = [&](const QRect& part, const Colour& c) {
        if (!c.isNull) p.fillRect(part, screen_colour(c));
    };
    if (state->currentMode() == ColourState::Single) {
        fill(r, state->selectedColour());
    } else if (state->isFan()) {
        const bool end = state->selectedEnd() == ColourState::End;
        const QRect left(r.left(), r.top(), r.width() / 2, r.height()), right(r.left() + r.width() / 2, r.top(), r.width() - r.width() / 2, r.height());
        fill(left, end ? state->otherColour() : state->selectedColour());
        fill(right, end ? state->selectedColour() : state->otherColour());
    }
}

void ColourPreview::mousePressEvent(QMouseEvent* e) {
    if (!state->isFan()) return;
    state->setSelected(e->pos().x() >= width() / 2 ? ColourState::End : ColourState::Start);
}

namespace {
const char* const fader_labels[] = {"Hue", "Sat", "Int", "Red", "Green", "Blue", "Cyan", "Mag", "Yell"};

double component(const Colour& c, Colour::Type t) {
    switch (t) {
        case Colour::Hue: return c.hueF();
        case Colour::Saturation: return c.saturationF();
        case Colour::Intensity: return c.intensityF();
        case Colour::Red: return c.redF();
        case Colour::Green: return c.greenF();
        case Colour::Blue: return c.blueF();
        case Colour::Cyan: return c.cyanF();
        case Colour::Magenta: return c.magentaF();
        default: return c.yellowF();
    }
}

// The colour with one component replaced (fraction v, m = v on the 16-bit scale).
Colour with_component(Colour c, Colour::Type t, double v) {
    const uint16_t m = v >= 1 ? 65535 : uint16_t(v * 65535);
    switch (t) {
        case Colour::Hue: c.setHsvF(float(v), float(c.saturationF()), float(c.intensityF())); break;
        case Colour::Saturation: c.setHsv(c.hue, m, c.intensity); break;
        case Colour::Intensity: c.setHsv(c.hue, c.saturation, m); break;
        case Colour::Red: c.setRgb(m, c.green, c.blue); break;
        case Colour::Green: c.setRgb(c.red, m, c.blue); break;
        case Colour::Blue: c.setRgb(c.red, c.green, m); break;
        case Colour::Cyan: c.setCmy(m, uint16_t(65535 - c.green), uint16_t(65535 - c.blue)); break;
        case Colour::Magenta: c.setCmy(uint16_t(65535 - c.red), m, uint16_t(65535 - c.blue)); break;
        default: c.setCmy(uint16_t(65535 - c.red), uint16_t(65535 - c.green), m); break;
    }
    return c;
}
}  // namespace

ColourFader::ColourFader(ColourState* s, Colour::Type t, QWidget* parent) : QFrame(parent), state(s), type(t) {
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    connect(state, &ColourState::selectedColourChanged, this, [this] { update(); });
    connect(state, &ColourState::modeChanged, this, [this] { update(); });
}

void ColourFader::setValueAt(int x, int y, bool dragging) {
    const int H = height() - 3 * margin - labelHeight;
    double v;
    if (!dragging && labelRect.contains(QPoint(x, y))) {
        const int top = handleRect.top();
        if (top * 3 < H) v = 0;
        else if (top * 3 > 2 * H) v = 0.5;
        else if (top * 3 > H && top * 3 < 2 * H) v = 1;
        else return;
    } else {
        // A track shorter than the handle has no travel: the value follows the top half.
        v = H > 16 ? std::clamp(1 - double(y - margin - 8) / (H - 16), 0.0, 1.0) : (y < height() / 2 ? 1.0 : 0.0);
    }
    if (state->currentMode() == ColourState::Relative) return state->adjust(type, float(2 * v - 1));
    const Colour c = state->selectedColour();
    if (c.isNull) return;
    state->adjust(with_component(c, type, v));
}

void ColourFader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    const QRect track(QPoint(margin, margin), QPoint(width() - 1 - margin, height() - 1 - 2 * margin - labelHeight));
    const Colour c = state->selectedColour();
    const bool relative = state->currentMode() == ColourState::Relative;
    double q;
    QColor top, bottom;
    if (relative || state->pointCount() == 0 || c.isNull) {
        q = state->pointCount() ? (state->offset(type) + 1) / 2 : relative ? 0.5 : 0;
        static const QColor pure[] = {Qt::red, Qt::white, Qt::white, Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
        top = type == Colour::Saturation ? QColor(Qt::black) : pure[type];
        bottom = type == Colour::Saturation ? QColor(Qt::white) : QColor(Qt::black);
    } else {
        q = component(c, type);
        top = screen_colour(with_component(c, type, 1));
        bottom = screen_colour(with_component(c, type, 0));
    }
    if (type == Colour::Hue) {
        for (int i = 0; i < track.height(); ++i)
            p.fillRect(track.left(), track.top() + i, track.width(), 1, QColor::fromHsvF(std::clamp(1 - double(i) / track.height(), 0.0, 0.9999), 1, 1));
    } else {
        QLinearGradient g(track.topLeft(), track.bottomLeft());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.fillRect(track, g);
    }
    handleRect = QRect(0, track.top() + int((track.height() - 16) * (1 - q)), width() - 2, 16);
    p.fillRect(handleRect, QColor(0xAA, 0xAA, 0xAA));
    p.setPen(QColor(0x55, 0x55, 0x55));
    p.drawRect(handleRect.adjusted(0, 0, -1, -1));
    labelRect = QRect(QPoint(margin, height() - margin - labelHeight), QPoint(width() - 1 - margin, height() - margin - 1));
    static const QColor label_colours[] = {Qt::white, Qt::white, Qt::white, Qt::red, Qt::green, QColor(0x55, 0x55, 0xFF), Qt::cyan, Qt::magenta, Qt::yellow};
    p.setPen(label_colours[type]);
    p.drawText(labelRect, Qt::AlignCenter, tr(fader_labels[type]));
}

void ColourFader::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) setValueAt(e->pos().x(), e->pos().y(), false);
}

void ColourFader::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) setValueAt(e->pos().x(), e->pos().y(), true);
}

void ColourFader::wheelEvent(QWheelEvent* e) { setValueAt(0, handleRect.top() - e->angleDelta().y() / 10 + 8, true); }
