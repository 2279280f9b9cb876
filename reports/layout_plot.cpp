/*
 * Flattens the layout's linked item list into one 2D drawing and paints it into a rectangle the
 * caller chooses. rebuild() reads the list for the current view and leaves circles, bars, a title
 * and a bounding rectangle in scene coordinates, from which the sizing and painting methods work.
 * A changed layout or display mode shows only after the next rebuild, so the display mode has to
 * be set before setView(). Pen and font are the caller's.
 */
#include "reports/layout_plot.h"

#include <QPainter>
#include <algorithm>

#include "core/show/layout_items.h"
#include "reports/fixture_table_model.h"

namespace {

// Heads whose position is at most this high stand on the floor.
constexpr float floor_height = 1.0f;

}  // namespace

LayoutPlot::LayoutPlot() { rebuild(); }

void LayoutPlot::setView(quint16 v) {
    view = v;
    rebuild();
}

QVector<uint32_t> LayoutPlot::attachObjectIds() const {
    QVector<uint32_t> ids;
    for (const LayoutItem* item = layout_item_list; item; item = item->next)
        if (item->type == layout_object) ids.push_back(item->id);
    return ids;
}

// An unknown id falls back to the first object, or to 0 in a layout without objects. Only view 8
// filters by this id, so the other views need no rebuild.
void LayoutPlot::setAttachObject(uint32_t id) {
    const QVector<uint32_t> ids = attachObjectIds();
    attachObject = ids.contains(id) ? id : (ids.isEmpty() ? 0 : ids.first());
    if (view == 8) rebuild();
}

void LayoutPlot::rebuild() {
    heads.clear();
    bars.clear();
    static const char* const titles[9] = {"", "Flown Plot", "Floor Plot", "Front View", "Rigging Plan", "", "",
                                          "Rigging Side Elevation", ""};
    titleText = view < 9 ? QString::fromLatin1(titles[view]) : QString();
    const bool side = view == 7, front = view == 3;
    // A head at x 2, y 5, z 3 lands at (2, -3) in plan, (2, -5) from the front and (3, -5) from
    // the side.
    auto plane = [&](const LayoutItem& i) {
        // Scene y grows downwards: up-stage (positive z) and height go up the page.
        if (front) return QPointF(i.x, -i.y);
        if (side) return QPointF(i.z, -i.y);
        return QPointF(i.x, -i.z);
    };
    for (const LayoutItem* item = layout_item_list; item; item = item->next) {
        if (item->type == layout_object) {
            if (view == 8 && item->id == attachObject) titleText = record_text(item->name, sizeof item->name);
            if (view != 4 && view != 7) continue;
            const QPointF c = plane(*item);
            // The minimum of 0.05 keeps an object without a size visible. In plan, a length of 6
            // centred on x 2 spans -1 to 5.
            const float along = side ? std::max(item->width, 0.05f) : std::max(item->length, 0.05f);
            bars.push_back({QRectF(c.x() - along / 2, c.y() - 0.05, along, 0.1)});
            continue;
        }
        if (item->type != layout_head) continue;
        if (view == 1 && item->y <= floor_height) continue;
        if (view == 2 && item->y > floor_height) continue;
        // Without the test for 0, heads whose parent id is 0 would match when no object is chosen.
        if (view == 8 && (attachObject == 0 || item->parent_id != attachObject)) continue;
        // Channels count from 1 through universes of 512: 512 is universe 1, address 512, and 513
        // is universe 2, address 1. Channel 0 gives 0 for both, as the unsigned c - 1 would wrap.
        const uint32_t c = item->channel;
        const QString label = displayMode == 1 ? dmx_address_text(c ? int((c - 1) / 512 + 1) : 0, c ? int((c - 1) % 512 + 1) : 0)
                                               : QString::number(item->head_number);
        heads.push_back({plane(*item), label});
    }
    QRectF bounds;
    for (const Head& h : heads) bounds |= QRectF(h.at - QPointF(0.25, 0.25), QSizeF(0.5, 0.5));
    for (const Bar& b : bars) bounds |= b.rect;
    // An empty plot gets a 2 by 2 square. Together with the margin this keeps both sides of rect
    // above zero, which the divisions in heightForWidth() and toTarget() rely on.
    if (bounds.isEmpty()) bounds = QRectF(-1, -1, 2, 2);
    const qreal mx = std::max(bounds.width() / 20, 0.3), my = std::max(bounds.height() / 20, 0.3);
    rect = bounds.adjusted(-mx, -my, mx, my);
}

float LayoutPlot::heightForWidth(float width) const { return float(width * rect.height() / rect.width()); }

// Fits the width first and falls back to the height. A 20 by 10 scene in a 100 by 40 area would
// need height 50, so it becomes 80 by 40.
QRectF LayoutPlot::printRect(const QRectF& area) const {
    const qreal h = heightForWidth(float(area.width()));
    if (h <= area.height()) return QRectF(area.topLeft(), QSizeF(area.width(), h));
    return QRectF(area.topLeft(), QSizeF(area.height() * rect.width() / rect.height(), area.height()));
}

// Each axis scales on its own, so a target without the plot's proportions, such as those
// printRect() returns, stretches the drawing.
QPointF LayoutPlot::toTarget(const QPointF& p, const QRectF& target) const {
    return QPointF(target.left() + (p.x() - rect.left()) * target.width() / rect.width(),
                   target.top() + (p.y() - rect.top()) * target.height() / rect.height());
}

void LayoutPlot::drawFrame(QPainter* painter, const QRectF& target) const {
    if (frameWidth <= 0) return;
    const qreal half = frameWidth / 2;
    painter->drawRect(target.adjusted(half, half, -half, -half));
}

void LayoutPlot::render(QPainter* painter, const QRectF& target) const {
    const qreal unit = target.width() / rect.width();
    // The circle's 0.2 stays inside the 0.25 that rebuild() reserves around each head; the minimum
    // of 2 keeps it visible at small scales.
    const qreal radius = std::max(0.2 * unit, 2.0);
    for (const Bar& b : bars) painter->drawRect(QRectF(toTarget(b.rect.topLeft(), target), toTarget(b.rect.bottomRight(), target)));
    for (const Head& h : heads) {
        const QPointF c = toTarget(h.at, target);
        painter->drawEllipse(c, radius, radius);
        painter->drawText(QRectF(c.x() - 4 * radius, c.y() + radius, 8 * radius, 2 * radius), Qt::AlignHCenter | Qt::AlignTop,
                          h.label);
    }
}

void LayoutPlot::drawDatum(QPainter* painter, const QRectF& target) const {
    if (view != 4 && view != 7) return;
    QPen dashed = painter->pen();
    dashed.setStyle(Qt::DashLine);
    dashed.setCosmetic(true);
    painter->save();
    painter->setPen(dashed);
    const QPointF origin = toTarget(QPointF(0, 0), target);
    // An axis is drawn only where zero lies within the plot, as toTarget() would otherwise put the
    // line outside target.
    if (rect.left() <= 0 && rect.right() >= 0) painter->drawLine(QPointF(origin.x(), target.top()), QPointF(origin.x(), target.bottom()));
    if (rect.top() <= 0 && rect.bottom() >= 0) painter->drawLine(QPointF(target.left(), origin.y()), QPointF(target.right(), origin.y()));
    if (rect.contains(QPointF(0, 0))) painter->drawRect(QRectF(origin - QPointF(locusSize / 2.0, locusSize / 2.0), QSizeF(locusSize, locusSize)));
    painter->restore();
}
