/*
 * Chooses screens and window positions, and logs display changes. The free functions decide on
 * plain rectangles and indexes, while the Screens methods feed them the current QGuiApplication
 * list on each call and turn an index back into a screen. That works because the rectangles keep
 * the order of the list. The constructor uses qApp as a signal sender, so the application object
 * must exist first.
 */
#include "media/src/screens.h"

#include "media/src/media_log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

// The available area leaves out space the desktop reserves, such as task bars; the full geometry
// includes it.
QVector<QRect> screen_rects(bool available) {
    QVector<QRect> rects;
    for (QScreen* s : QGuiApplication::screens()) rects.push_back(available ? s->availableGeometry() : s->geometry());
    return rects;
}

int primary_index() { return QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()); }

}  // namespace

// With 3 screens and primary 0 the result is 1; with 2 and primary 1 it is 0. A primary of -1,
// from a failed lookup, gives 0.
int output_screen_index(int count, int primary) {
    if (count <= 0) return -1;
    if (count >= 2)
        for (int i = 0; i < count; ++i)
            if (i != primary) return i;
    return primary >= 0 && primary < count ? primary : 0;
}

QRect window_rect_on_screens(const QRect& rect, const QVector<QRect>& available) {
    // Only the top-left corner counts, so a window may hang over the edge and still stay put.
    for (const QRect& a : available)
        if (a.contains(rect.topLeft())) return rect;
    int nearest = -1;
    // Also the distance limit: when no centre is closer than this, or the list is empty, rect
    // comes back unchanged.
    long long best = 999999;
    for (int i = 0; i < available.size(); ++i) {
        const QPoint c = available[i].center();
        // Measured from rect's corner to the area's centre, in doubles so that the squares cannot
        // overflow an int. For two 1920x1080 areas side by side and a corner at 4000,100 the
        // distances are 3072 and 1203, so the window goes to 2020,100.
        const double dx = double(rect.left()) - c.x(), dy = double(rect.top()) - c.y();
        const long long d = static_cast<long long>(std::sqrt(dx * dx + dy * dy));
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    if (nearest < 0) return rect;
    return QRect(available[nearest].topLeft() + QPoint(100, 100), rect.size());
}

// Uses only rect's size, not its place. A 600x440 window on a 1920x1080 screen at 0,0 gives 959 -
// 299 = 660 and 539 - 219 = 320.
QPoint centred_position_on(const QRect& screen, const QRect& rect) {
    const QPoint c = screen.center();
    return QPoint(c.x() - (rect.right() - rect.left()) / 2, c.y() - (rect.bottom() - rect.top()) / 2);
}

// Going by the centre gives a window that straddles two screens to the one holding its middle.
int screen_index_at(const QRect& rect, const QVector<QRect>& geometries) {
    if (geometries.size() >= 2)
        for (int i = 0; i < geometries.size(); ++i)
            if (geometries[i].contains(rect.center())) return i;
    return geometries.isEmpty() ? -1 : 0;
}

Screens::Screens() {
    connect(qApp, &QGuiApplication::screenAdded, this, [this] { onScreenCountChanged(QGuiApplication::screens().size()); });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { onScreenCountChanged(QGuiApplication::screens().size()); });
    for (QScreen* s : QGuiApplication::screens()) {
        if (s == QGuiApplication::primaryScreen()) {
            connect(s, &QScreen::virtualGeometryChanged, this, [](const QRect& r) {
                media_log(LogCategory::M, "Virtual geometry changed: %d,%d %dx%d", r.x(), r.y(), r.width(), r.height());
            }, Qt::DirectConnection);
            // Only the screen that is primary at this moment drives the window; the slot drops the
            // signal's rectangle and reads the geometry afresh.
            connect(s, &QScreen::geometryChanged, this, &Screens::setWidgetSize);
        }
        // The captured s is the sender itself, so it exists whenever this runs.
        connect(s, &QScreen::geometryChanged, this, [s](const QRect& r) {
            media_log(LogCategory::M, "%s geometry changed: %d,%d %dx%d", qPrintable(s->name()), r.x(), r.y(), r.width(), r.height());
        }, Qt::DirectConnection);
        connect(s, &QScreen::physicalSizeChanged, this, [s](const QSizeF& size) {
            media_log(LogCategory::M, "%s phys size changed: %fx%f", qPrintable(s->name()), size.width(), size.height());
        }, Qt::DirectConnection);
    }
}

void Screens::onScreenCountChanged(int count) {
    media_log(LogCategory::I, "Screen count changed: %d", count);
    if (!media_log_enabled(LogCategory::D)) return;
    for (QScreen* s : QGuiApplication::screens())
        media_log(LogCategory::D, " Screen %s %c", qPrintable(s->name()), s == QGuiApplication::primaryScreen() ? '*' : ' ');
}

void Screens::setWidgetSize() {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    const QRect g = primary->geometry();
    media_log(LogCategory::M, "Screens::setWidgetSize: %d,%d %dx%d", g.x(), g.y(), g.width(), g.height());
    // The QPointer turns null when the widget is deleted, so a late geometry change does no harm.
    if (!window_) return;
    window_->move(g.topLeft());
    window_->resize(g.size());
}

QScreen* Screens::outputScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int i = output_screen_index(screens.size(), primary_index());
    if (i < 0) {
        media_log(LogCategory::F, "Couldn't find a screen!");
        return nullptr;
    }
    QScreen* s = screens[i];
    const QRect g = s->geometry();
    media_log(LogCategory::I, "Found %d screens: using screen %s: geometry: (%d,%d) %dx%d", int(screens.size()), qPrintable(s->name()),
              g.x(), g.y(), g.width(), g.height());
    return s;
}

QRect Screens::windowRect(const QRect& rect, bool onOutputScreen) {
    if (onOutputScreen) {
        QScreen* s = outputScreen();
        // The offset is added to the screen's own origin: an output screen at 1920,0 puts the
        // window at 1940,30. The rect argument plays no part here.
        const QPoint origin = s ? s->geometry().topLeft() : QPoint(0, 0);
        return QRect(origin + QPoint(20, 30), QSize(600, 440));
    }
    return window_rect_on_screens(rect, screen_rects(true));
}

QScreen* Screens::screenAt(const QRect& rect) {
    const int i = screen_index_at(rect, screen_rects(false));
    return i < 0 ? nullptr : QGuiApplication::screens()[i];
}

QPoint Screens::centredPosition(QScreen* screen, const QRect& rect) {
    return screen ? centred_position_on(screen->geometry(), rect) : QPoint(0, 0);
}
