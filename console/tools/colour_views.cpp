/*
 * Shows the colours of a shared ColourState and turns presses, drags and wheel turns into edits of
 * it. The wheel and the faders follow one loop: a mouse position becomes a colour, or on a fader
 * an offset in Relative mode, and goes to adjust(); the state's signals then move dots or repaint.
 * The edited colour itself is read from the state each time, which keeps the widgets in step.
 * Fader input also relies on the handle and label rectangles stored by the last paint.
 */
#include "console/tools/colour_views.h"

#include "core/input/key_codes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "console/tools/colour_gels.h"
#include "console/windows/button_painting.h"
#include "console/windows/colour_schemes.h"
#include "resources/console_resources.h"

namespace {

constexpr double dot_half = 5;
// Dots closer than this to one already placed are left out (hundredths of a degree, 16-bit).
constexpr int near_hue = 500, near_saturation = 2000;
// A fan's end is picked by a press near its dot, when the two ends are apart.
constexpr double ends_apart = 20, near_end = 50;

}  // namespace

ColourWheelPoint::ColourWheelPoint(QGraphicsItem* parent) : QGraphicsItem(parent) {
    // setSelected() has no effect on an item without ItemIsSelectable, and
    // ItemIgnoresTransformations keeps fitInView() from scaling the ring along with the picture.
    setFlags(ItemIsSelectable | ItemClipsToShape | ItemIgnoresTransformations);
    setZValue(100);
}

void ColourWheelPoint::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::black, isSelected() ? 2 : 1));
    painter->setBrush(Qt::NoBrush);
    // A 2-pixel pen reaches one pixel outside the outline, so the thick ring just fits the 10 by
    // 10 bounding box.
    painter->drawEllipse(QRectF(1, 1, 8, 8));
}

ColourWheel::ColourWheel(ColourState* s, QWidget* parent) : QGraphicsView(parent), state(s) {
    setScene(&scene);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    setType(Wheel);
    connect(state, &ColourState::colourSelectionChanged, this, &ColourWheel::changePoints);
    connect(state, &ColourState::colourChanged, this, &ColourWheel::movePoint);
    connect(state, &ColourState::selectedColourChanged, this, &ColourWheel::setSelected);
    // Takes in colours the state already held before the connections above existed.
    changePoints(0);
}

// Loads a picture the first time it is wanted and afterwards just hides and shows it. The
// reference names the member for the requested kind, so storing the new pixmap item fills that
// member.
void ColourWheel::setType(ColourWheel::WheelType t) {
    type = t;
    QGraphicsPixmapItem*& item = t == Square ? squareItem : wheelItem;
    if (!item) {
        load_console_resources();
        item = scene.addPixmap(QPixmap(t == Square ? QStringLiteral(":gfx/coloursquare.png")
                                                   : QStringLiteral(":gfx/colourwheel.png")));
    }
    if (shown && shown != item) shown->setVisible(false);
    shown = item;
    shown->setTransformationMode(Qt::SmoothTransformation);
    shown->setPos(0, 0);
    shown->setZValue(50);
    shown->setVisible(true);
    // The dots belong to the picture shown.
    for (ColourWheelPoint* p : points)
        if (p) p->setParentItem(shown);
    fitPicture();
    for (uint i = 0; i < points.size(); ++i) movePoint(i);
}

void ColourWheel::toggleType() { setType(type == Wheel ? Square : Wheel); }

void ColourWheel::fitPicture() {
    if (!shown) return;
    // Without a set rectangle the scene's extent grows with its items and does not shrink, so the
    // hidden picture would count too.
    scene.setSceneRect(shown->sceneBoundingRect());
    // The whole picture, margins included (the item's own shape is only its opaque part).
    fitInView(shown->sceneBoundingRect(), type == Wheel ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
}

void ColourWheel::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    fitPicture();
}

QRect ColourWheel::pictureRect() const {
    return shown ? mapFromScene(shown->sceneBoundingRect()).boundingRect() : QRect();
}

// Undoes the fit scale, so a press means the same colour at whatever size the view has.
QPointF ColourWheel::toPicture(const QPoint& view_point) const {
    return shown ? shown->mapFromScene(mapToScene(view_point)) : QPointF(view_point);
}

// On the square hue runs left to right and saturation bottom to top; on the wheel hue is the angle
// counterclockwise from the right and saturation the distance from the centre. In a 256-pixel
// picture R is 123, so hue 0.25 at full saturation lands at (128, 5) on the wheel, and hue 0.5 at
// full saturation lands there on the square. A null colour gives the picture's corner.
QPointF ColourWheel::colourToPoint(const Colour& c) const {
    if (c.isNull || !shown) return QPointF(0, 0);
    const QRectF b = shown->boundingRect();
    const double w = b.width(), h = b.height();
    if (type == Square) return QPointF(5 + (w - 10) * c.hueF(), (h - 5) - (h - 10) * c.saturationF());
    const double R = w / 2 - 5, a = double(c.hueRadians()), s = c.saturationF();
    return QPointF(w / 2 + std::cos(a) * s * R, w / 2 - std::sin(a) * s * R);
}

Colour ColourWheel::pointToColour(double x, double y) const {
    const QRectF b = shown ? shown->boundingRect() : QRectF(0, 0, 256, 256);
    const double w = b.width(), h = b.height();
    const double X = std::clamp(x - 5, 0.0, w), Y = std::clamp(y - 5, 0.0, h);
    Colour c;
    if (type == Square) {
        c.setHsvF(float(X / (w - 10)), float(1 - Y / (h - 10)), 1);
        return c;
    }
    // t and u are the offsets from the centre with both signs turned, which puts atan2 half a turn
    // off; adding pi makes up for it. For (128, 5) in a 256-pixel picture t = 0 and u = -123,
    // atan2 gives -pi/2 and the hue is 0.25.
    const double R = w / 2 - 5, t = R - X, u = Y - R;
    // Outside the circle the saturation stays full, so a drag past the rim still follows the
    // angle.
    const double sat = std::min(std::sqrt(t * t + u * u) / R, 1.0);
    c.setHsvF(float((std::atan2(u, t) + M_PI) / (2 * M_PI)), float(sat), 1);
    return c;
}

// Rebuilds the dots for the count the state gives, not the argument. Deleting a dot also takes it
// out of the scene; the null slots are then filled in index order.
void ColourWheel::changePoints(uint) {
    for (ColourWheelPoint* p : points) delete p;
    points.assign(state->pointCount(), nullptr);
    for (uint i = 0; i < points.size(); ++i) movePoint(i);
    setSelected();
}

// Records a colour for the nearness test. A hue close to the seam is stored twice: 35800 is also
// kept as -200, so hue 100 is found 300 away, within the limit of 500.
void ColourWheel::addShown(const Colour& c) {
    shownPoints.emplace_back(c.hue, c.saturation);
    // Nearness works across hue 0.
    if (c.hue < near_hue) shownPoints.emplace_back(c.hue + 36000, c.saturation);
    if (c.hue > 36000 - near_hue) shownPoints.emplace_back(c.hue - 36000, c.saturation);
}

bool ColourWheel::nearShown(const Colour& c) const {
    for (const auto& [h, sat] : shownPoints)
        if (std::abs(int(c.hue) - h) < near_hue && std::abs(int(c.saturation) - sat) < near_saturation) return true;
    return false;
}

// The slot stays, as null, so positions in points keep matching the edit point indexes.
void ColourWheel::dropPoint(uint index) {
    delete points[index];
    points[index] = nullptr;
}

// Places, creates or removes the dot of one edit point. A full pass has to run upwards from 0,
// because index 0 empties shownPoints and later points are compared with what was recorded since.
// A middle point near a recorded colour gets no dot; the last point skips that test.
void ColourWheel::movePoint(uint index) {
    const uint n = state->pointCount();
    if (index >= n || index >= points.size()) return;
    for (uint i = 0; i < points.size(); ++i)
        if (points[i]) points[i]->setVisible(i < n);
    const Colour c = state->pointColour(index);
    const bool last = index == n - 1;
    if (index == 0) {
        // A pass over the points starts: both ends always get their dots.
        shownPoints.clear();
        if (!c.isNull) addShown(c);
        // Recorded ahead of its turn so that middle points give way to the far end.
        if (const Colour end = state->pointColour(n - 1); !end.isNull) addShown(end);
        if (c.isNull) return dropPoint(index);
    } else {
        if (c.isNull || (!last && nearShown(c))) return dropPoint(index);
        if (!last) addShown(c);
    }
    if (!points[index]) points[index] = new ColourWheelPoint(shown);
    points[index]->setVisible(true);
    points[index]->setPos(colourToPoint(c) - QPointF(dot_half, dot_half));
}

void ColourWheel::recalculate() {
    for (uint i = 0; i < points.size(); ++i) movePoint(i);
}

// In a fan the selected end gets the thick ring. An end with a null colour has no dot, and then
// nothing changes.
void ColourWheel::setSelected() {
    if (state->isFan()) {
        if (points.size() < 2 || !points.front() || !points.back()) return;
        const bool end = state->selectedEnd() == ColourState::End;
        points.back()->setSelected(end);
        points.front()->setSelected(!end);
    } else if (state->currentMode() == ColourState::Single) {
        if (!points.empty() && points.front()) points.front()->setSelected(true);
    }
}

std::vector<unsigned> ColourWheel::dotIndexes() const {
    std::vector<unsigned> shown_dots;
    for (unsigned i = 0; i < points.size(); ++i)
        if (points[i] && points[i]->isVisible()) shown_dots.push_back(i);
    return shown_dots;
}

// A null or black selected colour gets full intensity, because at intensity 0 the picked hue would
// not show.
void ColourWheel::editAt(QPointF point) {
    Colour c = pointToColour(point.x(), point.y());
    const Colour sel = state->selectedColour();
    // The wheel sets hue and saturation; the intensity stays the edited colour's.
    c.setHsv(c.hue, c.saturation, !sel.isNull && sel.intensity != 0 ? sel.intensity : 65535);
    state->adjust(c);
}

void ColourWheel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) return toggleType();
    if (state->currentMode() == ColourState::Relative) return;
    const QPointF at = toPicture(e->pos());
    // The origin from which mouseMoveEvent() scales a fine drag.
    pressX = at.x(), pressY = at.y();
    if (state->isFan()) {
        const QPointF a = colourToPoint(state->selectedColour()), b = colourToPoint(state->otherColour());
        auto dist = [](QPointF u, QPointF v) { return std::hypot(u.x() - v.x(), u.y() - v.y()); };
        // Swaps ends for a press near the other end but not near the selected one. With dots 100
        // apart, a press 10 short of the other end is 90 from the selected one and swaps; with
        // dots 30 apart, a press right on the other end does not.
        if (dist(a, b) >= ends_apart && dist(at, b) < near_end && dist(at, a) > near_end)
            state->setSelected(state->selectedEnd() == ColourState::End ? ColourState::Start : ColourState::End);
    }
    // Comes after the swap, since the edit goes to the end selected by then.
    editAt(at);
}

void ColourWheel::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton) || state->currentMode() == ColourState::Relative) return;
    const QPointF at = toPicture(e->pos());
    // Pressed at x = 100 with the pointer now at 160, a fine drag edits at 110.
    const QPointF pressed(pressX, pressY);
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
    QRect frame = rect();
    draw_soft_button(p, frame, 0, 2);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    auto fill = [&](const QRect& part, const Colour& c) {
        if (!c.isNull) p.fillRect(part, screen_colour(c));
    };
    if (state->currentMode() == ColourState::Single) {
        fill(r, state->selectedColour());
    } else if (state->isFan()) {
        const bool end = state->selectedEnd() == ColourState::End;
        // The right part takes what halving leaves over: a width of 101 splits into 50 and 51,
        // without a gap.
        const QRect left(r.left(), r.top(), r.width() / 2, r.height()), right(r.left() + r.width() / 2, r.top(), r.width() - r.width() / 2, r.height());
        fill(left, end ? state->otherColour() : state->selectedColour());
        fill(right, end ? state->selectedColour() : state->otherColour());
    }
}

void ColourPreview::mousePressEvent(QMouseEvent* e) {
    if (!state->isFan()) return;
    state->setSelected(2 * e->pos().x() >= width() ? ColourState::End : ColourState::Start);
}

namespace {
// Indexed by Colour::Type, so the order must follow that enum. QT_TRANSLATE_NOOP just marks the
// texts; tr() in the constructor looks them up.
const char* const fader_labels[] = {QT_TRANSLATE_NOOP("ColourFader", "Hue"),   QT_TRANSLATE_NOOP("ColourFader", "Sat"),
                                    QT_TRANSLATE_NOOP("ColourFader", "Int"),   QT_TRANSLATE_NOOP("ColourFader", "Red"),
                                    QT_TRANSLATE_NOOP("ColourFader", "Green"), QT_TRANSLATE_NOOP("ColourFader", "Blue"),
                                    QT_TRANSLATE_NOOP("ColourFader", "Cyan"),  QT_TRANSLATE_NOOP("ColourFader", "Mag"),
                                    QT_TRANSLATE_NOOP("ColourFader", "Yell")};
constexpr int handle_height = 16;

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
    // v must not be negative; the callers pass 0 to 1. 0.5 gives 32767.
    const uint16_t m = v >= 1 ? 65535 : uint16_t(v * 65535);
    switch (t) {
        // Hue takes the fraction itself, since stored hues count hundredths of a degree and do not
        // span the 16-bit scale.
        case Colour::Hue: c.setHsvF(float(v), float(c.saturationF()), float(c.intensityF())); break;
        case Colour::Saturation: c.setHsv(c.hue, m, c.intensity); break;
        case Colour::Intensity: c.setHsv(c.hue, c.saturation, m); break;
        case Colour::Red: c.setRgb(m, c.green, c.blue); break;
        case Colour::Green: c.setRgb(c.red, m, c.blue); break;
        case Colour::Blue: c.setRgb(c.red, c.green, m); break;
        // The two components that stay are the complements of the present RGB values: green 65535
        // gives magenta 0.
        case Colour::Cyan: c.setCmy(m, uint16_t(65535 - c.green), uint16_t(65535 - c.blue)); break;
        case Colour::Magenta: c.setCmy(uint16_t(65535 - c.red), m, uint16_t(65535 - c.blue)); break;
        default: c.setCmy(uint16_t(65535 - c.red), uint16_t(65535 - c.green), m); break;
    }
    return c;
}
}  // namespace

ColourFader::ColourFader(ColourState* s, Colour::Type t, QWidget* parent) : QFrame(parent), state(s), type(t) {
    if (t >= Colour::Hue && t <= Colour::Yellow) label = tr(fader_labels[t]);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    connect(state, &ColourState::selectedColourChanged, this, [this] { update(); });
    connect(state, &ColourState::modeChanged, this, [this] { update(); });
}

// A press on the label steps the value by where the handle was last painted: upper third to 0,
// lower third to half, middle third to full. At height 100, H is 55 and the handle travels 39, so
// presses go from full (top 5) to 0 (top 44), to half (top 24) and back to full. On the track the
// handle's centre follows the pointer: y = 13 gives 1 and y = 52 gives 0.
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
    // Stretches 0 to 1 over offsets from -1 to 1, so the middle of the track means no offset.
    if (state->currentMode() == ColourState::Relative) return state->adjust(type, float(2 * v - 1));
    const Colour c = state->selectedColour();
    if (c.isNull) return;
    state->adjust(with_component(c, type, v));
}

void ColourFader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect track(QPoint(margin, margin), QPoint(width() - 1 - margin, height() - 1 - 2 * margin - labelHeight));
    const Colour c = state->selectedColour();
    const bool relative = state->currentMode() == ColourState::Relative;
    double q;
    QColor top, bottom;
    if (relative || state->pointCount() == 0 || c.isNull) {
        // Undoes the 2v - 1 of setValueAt(): offset 0 puts the handle in the middle.
        q = state->pointCount() ? (state->offset(type) + 1) / 2 : relative ? 0.5 : 0;
        static const QColor pure[] = {Qt::red, Qt::white, Qt::white, Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
        top = type == Colour::Saturation ? QColor(Qt::black) : pure[type];
        bottom = type == Colour::Saturation ? QColor(Qt::white) : QColor(Qt::black);
    } else {
        q = component(c, type);
        // The track's ends show the edited colour with this component at full and at zero, so they
        // change as other components are edited.
        top = screen_colour(with_component(c, type, 1));
        bottom = screen_colour(with_component(c, type, 0));
    }
    if (type == Colour::Hue) {
        const int n = track.height();
        if (hueImage.isNull() || hueImage.height() != n) {
            hueImage = QImage(1, std::max(1, n), QImage::Format_RGB32);
            for (int i = 0; i < hueImage.height(); ++i)
                hueImage.setPixelColor(0, i, QColor::fromHsvF(std::clamp(1 - double(i) / n, 0.0, 0.9999), 1, 1));
        }
        p.drawImage(track, hueImage);
    } else {
        QLinearGradient g(track.topLeft(), track.bottomLeft());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.fillRect(track, g);
    }
    // Kept for setValueAt(), wheelEvent() and the cursor test. q = 1 puts the handle at the top of
    // the track, q = 0 at its bottom.
    handleRect = QRect(0, track.top() + int((track.height() - handle_height) * (1 - q)), width() - 2, handle_height);
    p.fillRect(handleRect, QColor(0xAA, 0xAA, 0xAA));
    p.setPen(QColor(0x55, 0x55, 0x55));
    p.drawRect(handleRect.adjusted(0, 0, -1, -1));
    labelRect = QRect(QPoint(margin, height() - margin - labelHeight), QPoint(width() - 1 - margin, height() - margin - 1));
    QRect frame = labelRect;
    draw_soft_button(p, frame, 0, 2);
    const QColor text = QColor(QRgb(scheme_text_colour));
    const QColor label_colours[] = {text, text, text, Qt::red, Qt::green, QColor(0x55, 0x55, 0xFF), Qt::cyan, Qt::magenta, Qt::yellow};
    p.setPen(type >= Colour::Hue && type <= Colour::Yellow ? label_colours[type] : text);
    p.drawText(labelRect, Qt::AlignCenter, label);
}

void ColourFader::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) setValueAt(e->pos().x(), e->pos().y(), false);
}

// Tracked while the pointer is inside: the hand shows over the handle also before a press.
void ColourFader::mouseMoveEvent(QMouseEvent* e) {
    // Passing true lets a drag that runs over the label go on moving the handle instead of
    // stepping the value.
    if (e->buttons() & Qt::LeftButton) setValueAt(e->pos().x(), e->pos().y(), true);
    setCursor(handleRect.contains(e->pos()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ColourFader::enterEvent(QEvent* event) {
    setMouseTracking(true);
    QFrame::enterEvent(event);
}

void ColourFader::leaveEvent(QEvent* event) {
    setMouseTracking(false);
    setCursor(Qt::ArrowCursor);
    QFrame::leaveEvent(event);
}

// Uses the drag path, so the position is not taken for a label press. With the handle's top at 24
// in a 100-pixel fader, a turn of 120 gives y = 24 - 12 + 8 = 20 and a value of about 0.82.
void ColourFader::wheelEvent(QWheelEvent* e) {
    // 12 pixels of handle travel per 120 units of wheel turn; the handle's centre follows.
    setValueAt(0, handleRect.top() - e->angleDelta().y() / 10 + handle_height / 2, true);
}
