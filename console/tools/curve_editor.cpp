/*
 * Draws one dimmer curve and lets the user edit its handles. Scene::setCurve turns a stored record
 * into Handle items, rebuildCurve copies them into the spline, and CurveItem paints that spline.
 * Mouse drags and the slots that change a handle's x or level go through requestHandleMove, which
 * clamps, moves and rebuilds. The list handles_ is the shared state: the scene's slots keep it
 * ordered by x, and owner_ leads from a handle back to its scene so that a deletion from outside
 * still reaches the list. Scene::curve goes the other way and fills a record through a window
 * hook.
 */
#include "console/tools/curve_editor.h"

#include <QDebug>
#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/windows/button_painting.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/window_hooks.h"
#include "console/tools/curve_editor_contents.h"
#include "core/input/command_keys.h"
#include "core/show/show_records.h"

namespace {

constexpr double top_x = 255.0;
constexpr double top_value = 65535.0;
// The left end of the outermost horizontal grid lines: 0.06 * 255 = 15.3 levels left of zero, so
// the two constants must change together.
constexpr double label_x = -15.3;
// Device pixels, not scene units; Handle::paint converts them with the current zoom.
constexpr int handle_pixels = 15;

// A scene unit is far wider than it is high on screen, because 255 levels span the width and 65535
// the height. A cosmetic pen ignores that stretch and keeps lines equally thin in both directions.
QPen cosmetic_pen(const QColor& colour, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, 0, style, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

// The share of the area a grid line overhangs at each end.
double overhang(int i, int count) {
    if (i == 0 || i == count) return 0.06;
    if (2 * i == count) return 0.04;
    return 0.024;
}

QPainterPath grid_path() {
    QPainterPath path;
    for (int i = 0; i <= 20; ++i) {
        const double x = top_x * i / 20, o = overhang(i, 20) * top_value;
        path.moveTo(x, -o);
        path.lineTo(x, top_value + o);
    }
    for (int j = 0; j <= 10; ++j) {
        const double y = top_value * j / 10, o = overhang(j, 10) * top_x;
        path.moveTo(-o, y);
        path.lineTo(top_x + o, y);
    }
    return path;
}

}  // namespace

namespace CurveEditor {

// Background 0xD4D0C8 or black, text black or white, grid grey; handles red (0xB00000 in the dark
// schemes), the selected ones cyan (yellow in the dark schemes).
QColor background_colour() { return QColor(QRgb(scheme_background)); }
QColor text_colour() { return QColor(QRgb(scheme_text_colour)); }
QColor grid_colour() { return scheme_slot_colour(4); }
QColor handle_colour() { return scheme_slot_colour(3); }
QColor selected_handle_colour() { return scheme_slot_colour(2); }

}  // namespace CurveEditor

// --- Handle

Handle::Handle(double x, double value, uint8_t cpt) : x_(x), value_(value), cpt_(cpt) {
    setFlag(ItemIsSelectable);
    setAcceptedMouseButtons(Qt::LeftButton);
}

// Runs for a deletion from outside as well as from the scene. Scene::removeHandle and ~Scene clear
// owner_ first, so the list is not updated a second time from here.
Handle::~Handle() {
    if (owner_) owner_->handleDestroyed(this);
}

void Handle::setPlace(double x, double value) {
    // An unchanged place returns early, so no geometry change is announced to the scene. For a
    // real change the announcement must come before the members are written, while boundingRect
    // still gives the old area.
    if (x == x_ && value == value_) return;
    prepareGeometryChange();
    x_ = x;
    value_ = value;
}

// The item's own position stays at the origin, so these item coordinates are also scene
// coordinates. The level is flipped: 65535 centres the handle on y = 0, the top.
QRectF Handle::boundingRect() const {
    return QRectF(x_ - width_ / 2, top_value - value_ - height_ / 2, width_, height_);
}

void Handle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QColor colour = isSelected() ? CurveEditor::selected_handle_colour() : CurveEditor::handle_colour();
    const QTransform& t = painter->worldTransform();
    // The difference of two mapped points leaves only the scale, without the translation. At 3
    // device pixels per input level a handle becomes 15 / 3 = 5 levels wide; a zero scale keeps
    // the previous size.
    const QPointF one = t.map(QPointF(1, 1)) - t.map(QPointF(0, 0));
    // Kept for the bounds without announcing a change of geometry: the scene would report that as
    // a change of the curve at every first paint and every zoom.
    if (one.x() != 0 && one.y() != 0) {
        width_ = handle_pixels / std::abs(one.x());
        height_ = handle_pixels / std::abs(one.y());
    }
    QColor fill = colour;
    fill.setAlphaF(0.4);
    painter->setPen(cosmetic_pen(colour));
    painter->setBrush(fill);
    const QRectF r = boundingRect();
    // A non-zero cpt_ marks a smooth handle, drawn round; a corner is drawn square. rebuildCurve
    // makes the same distinction.
    if (cpt_) painter->drawEllipse(r);
    else painter->drawRect(r);
}

void Handle::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    event->accept();
    if (!owner_) return;
    // In remove mode the press deletes the handles already selected, and this one may be among
    // them. Nothing after the call may touch a member of this handle.
    if (command_mode & mode_remove) {
        owner_->removeSelectedHandles();
        clear_command_mode(1);
        return;
    }
    // Control adds the handle to the selection; without it the handle becomes the only one
    // selected.
    if (!(event->modifiers() & Qt::ControlModifier)) owner_->clearSelection();
    setSelected(true);
}

void Handle::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && owner_) owner_->requestHandleMove(this, event->scenePos());
}

// Left empty to keep the base class from changing the selection again on release; the press has
// already settled it.
void Handle::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {}

QDebug operator<<(QDebug debug, const Handle& handle) {
    QDebugStateSaver saver(debug);
    debug.noquote() << QStringLiteral("(%1, %2)").arg(handle.x()).arg(handle.value());
    return debug;
}

// --- CurveItem

void CurveItem::prepareSplineChange() {
    prepareGeometryChange();
}

void CurveItem::setColour(const QColor& c) {
    colour_ = c;
    update();
}

QRectF CurveItem::boundingRect() const {
    // Starts from the full output range and grows where the spline overshoots it, so a peak at
    // 70000 moves the top to y = -4465. Values that are not finite are skipped, since they would
    // spoil the rectangle.
    double lo = 0, hi = top_value;
    for (int i = 0; i < 255; ++i) {
        const double y = top_value - spline_.valueAt(float(i));
        if (std::isfinite(y)) lo = std::min(lo, y), hi = std::max(hi, y);
    }
    return QRectF(0, lo, top_x, hi - lo);
}

void CurveItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const double device_x = painter->worldTransform().map(QPointF(top_x, top_value)).x();
    // About two device pixels per sample: with the right edge at device x 850, 510 / 850 gives a
    // step of 0.6 levels. A right edge at or left of zero falls back to whole levels.
    const float step = device_x > 0 ? float(510.0 / device_x) : 1.0f;
    auto scene_y = [&](float x) {
        const float v = spline_.valueAt(x);
        // Written as a negation so that a value that is not a number also lands on the bottom
        // line. Overshoot is flattened to the range here, although the spline itself keeps it.
        if (!(v > 0)) return top_value;
        if (v >= 65535) return 0.0;
        return top_value - v;
    };
    QPolygonF line;
    line << QPointF(0, top_value - spline_.valueAt(0));
    // The lower limit of 0.01 keeps x advancing at extreme zoom, where a tiny step could stall the
    // loop.
    for (float x = 1; x < 255; x += std::max(step, 0.01f)) line << QPointF(x, scene_y(x));
    painter->setPen(cosmetic_pen(colour_));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(line);
}

// --- Scene

namespace CurveEditor {

Scene::Scene(QObject* parent) : QGraphicsScene(parent) {
    // Handle::paint changes a handle's bounds without announcing it. A spatial index would keep
    // the old bounds, so the scene does without one.
    setItemIndexMethod(NoIndex);
    QPainterPath diagonals;
    diagonals.moveTo(0, 0);
    diagonals.lineTo(top_x, top_value);
    diagonals.moveTo(top_x, 0);
    diagonals.lineTo(0, top_value);
    diagonals_ = addPath(diagonals);
    // The negative z values put grid, axes, labels and curve behind the handles, which stay at the
    // default of 0 and so receive the mouse first.
    diagonals_->setZValue(-4);
    grid_ = addPath(grid_path());
    grid_->setZValue(-3);
    QPainterPath axes;
    axes.moveTo(0, 0);
    axes.lineTo(0, top_value);
    axes.lineTo(top_x, top_value);
    axes_ = addPath(axes);
    axes_->setZValue(-2);
    const struct {
        const char* text;
        double x, y;
    } labels[] = {{"100%", label_x, 0},         {"50%", label_x, top_value / 2}, {"0%", label_x, top_value},
                  {"0%", 0, top_value},         {"50%", top_x / 2, top_value},   {"100%", top_x, top_value}};
    for (const auto& l : labels) {
        QGraphicsSimpleTextItem* item = addSimpleText(QString::fromLatin1(l.text));
        item->setPos(l.x, l.y);
        // Keeps the text at its normal size and shape under the uneven stretch of the view.
        item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        item->setZValue(-2);
        labels_ << item;
    }
    curve_ = new CurveItem;
    curve_->setZValue(-1);
    addItem(curve_);
    // The pens first: the grid's bounds are those of its lines only once its pen is cosmetic.
    colourSchemeChanged();
    // A fixed rectangle, overhang included, keeps the view from rescaling when the curve
    // overshoots or a handle moves.
    setSceneRect(grid_->boundingRect());
    connect(this, &QGraphicsScene::selectionChanged, this, &Scene::emitSelectionValues);
}

Scene::~Scene() {
    // The base deletes the items after this body: neither the handles nor the selection change
    // their removal signals may call back into this part of the scene by then.
    disconnect(this, &QGraphicsScene::selectionChanged, this, &Scene::emitSelectionValues);
    for (Handle* h : handles_) h->owner_ = nullptr;
    handles_.clear();
}

void Scene::colourSchemeChanged() {
    diagonals_->setPen(cosmetic_pen(grid_colour(), Qt::DotLine));
    grid_->setPen(cosmetic_pen(grid_colour()));
    axes_->setPen(cosmetic_pen(text_colour()));
    for (QGraphicsSimpleTextItem* l : labels_) l->setBrush(text_colour());
    curve_->setColour(text_colour());
    update();
}

void Scene::rebuildCurve() {
    // Announced while the old curve still stands, so the scene repaints the area it covered.
    curve_->prepareSplineChange();
    CurveSpline& s = curve_->spline();
    s.clear();
    // The spline holds copies, so a change to a handle shows in the curve only after another
    // rebuild.
    for (const Handle* h : handles_) s.addPoint(h->x(), h->value(), h->cpt() != 0);
    s.build();
    curve_->update();
}

// Returns a separate list, so callers may move or delete handles while they walk through it.
QList<Handle*> Scene::selectedHandles() const {
    QList<Handle*> out;
    for (QGraphicsItem* item : selectedItems())
        if (item->type() == Handle::handle_type && handles_.contains(static_cast<Handle*>(item)))
            out << static_cast<Handle*>(item);
    return out;
}

void Scene::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    emit nameChanged(name_);
}

void Scene::clear() {
    // Each removal takes the list's first handle and also respreads and rebuilds, so the loop ends
    // with an empty spline.
    clearSelection();
    while (!handles_.isEmpty()) removeHandle(handles_.first(), true);
    name_.clear();
}

void Scene::addHandle(QPointF pos, uint8_t cpt) {
    auto* h = new Handle(pos.x(), pos.y(), cpt);
    h->owner_ = this;
    // Goes past handles with the same x, so equal positions keep their order of insertion and a
    // vertical step keeps its direction.
    int at = 0;
    while (at < handles_.size() && !(handles_[at]->x() > pos.x())) ++at;
    handles_.insert(at, h);
    addItem(h);
    rebuildCurve();
    QPainterPath square;
    // Selects what lies in a square of two units around the new place. That replaces the old
    // selection and includes other handles overlapping the spot.
    square.addRect(QRectF(pos.x() - 1, top_value - pos.y() - 1, 2, 2));
    setSelectionArea(square);
}

void Scene::addHandle() {
    const QList<QGraphicsItem*> selected = selectedItems();
    // With three or more handles the new one goes halfway between the selected handle and its left
    // neighbour, or the right one for the first handle. Selecting (100, 20000) after (0, 0) gives
    // (50, 10000).
    if (handles_.size() >= 3 && !selected.isEmpty()) {
        QGraphicsItem* last = selected.last();
        const int i = last->type() == Handle::handle_type ? handles_.indexOf(static_cast<Handle*>(last)) : -1;
        if (i >= 0) {
            const Handle* a = handles_[i];
            const Handle* b = i == 0 ? handles_[1] : handles_[i - 1];
            addHandle(QPointF((a->x() + b->x()) / 2, (a->value() + b->value()) / 2), 0);
            return;
        }
    }
    // Without a usable selection the first two calls make the ends (0, 0) and (255, 65535), and
    // later ones add the centre. setCurve relies on this for its default straight line.
    if (handles_.isEmpty()) addHandle(QPointF(0, 0), 0);
    else if (handles_.size() == 1) addHandle(QPointF(top_x, top_value), 0);
    else addHandle(QPointF(top_x / 2, top_value / 2), 0);
}

void Scene::removeSelectedHandles() {
    // The count is checked again before each removal: with four handles all selected, two go and
    // two remain, since a curve needs both ends.
    for (Handle* h : selectedHandles())
        if (handles_.size() >= 3) removeHandle(h, false);
}

void Scene::removeHandle(Handle* node, bool removeAll) {
    if (!removeAll && handles_.size() < 3) return;
    // Setting this area again at the end selects whatever handles lie under it after the others
    // have been respread.
    const QPainterPath area = selectionArea();
    clearSelection();
    const int i = handles_.indexOf(node);
    if (i >= 0) {
        handles_.removeAt(i);
        // Must precede the delete, or the destructor would call handleDestroyed and respread a
        // second time.
        node->owner_ = nullptr;
        removeItem(node);
        delete node;
        spreadHandles();
    }
    setSelectionArea(area);
}

void Scene::handleDestroyed(Handle* handle) {
    if (handles_.size() < 3) {
        // Deleted from outside with two or fewer left: it is gone all the same.
        handles_.removeAll(handle);
        rebuildCurve();
        return;
    }
    handles_.removeAll(handle);
    spreadHandles();
}

// Stretches the handles so that the first lies at 0 and the last at 255 again. If the first of 0,
// 51, 153, 255 goes, the rest move to 0, 127.5 and 255. Rounding to float removes the division
// error, so the last one compares equal to 255 next time.
void Scene::spreadHandles() {
    if (handles_.size() >= 2) {
        const double first = handles_.first()->x(), last = handles_.last()->x();
        // All at one x cannot be stretched: left as they are.
        if (!(first == 0 && last == top_x) && last != first)
            for (Handle* h : handles_) h->setPlace(float((h->x() - first) * top_x / (last - first)), h->value());
    }
    rebuildCurve();
}

void Scene::emitSelectionValues() {
    const QList<QGraphicsItem*> selected = selectedItems();
    // Sent for an empty selection too, so listeners learn that it has gone; the values follow only
    // for a handle. They are shares from 0 to 1: x = 51 is sent as 0.2.
    emit hasSelectionChanged(!selected.isEmpty());
    if (selected.isEmpty() || selected.first()->type() != Handle::handle_type) return;
    const auto* h = static_cast<const Handle*>(selected.first());
    emit selectedXChanged(float(h->x() / top_x));
    emit selectedYChanged(float(h->value() / top_value));
    emit selectedTypeChanged(h->cpt());
}

void Scene::requestHandleMove(Handle* handle, QPointF newPos) {
    const int i = handles_.indexOf(handle);
    if (i < 0) return;
    double x = std::clamp(newPos.x(), 0.0, top_x);
    const double value = std::clamp(top_value - newPos.y(), 0.0, top_value);
    // The end handles are pinned to 0 and 255, and the others may not pass their neighbours, so
    // the list stays ordered. With neighbours at 50 and 100, a drag to 120 stops at 100; the equal
    // x then makes a vertical step.
    if (i == 0) x = 0;
    else x = std::max(x, handles_[i - 1]->x());
    if (i == handles_.size() - 1 && handles_.size() > 1) x = top_x;
    else if (i + 1 < handles_.size()) x = std::min(x, handles_[i + 1]->x());
    // Sent before setPlace, because the comparison needs the old place.
    if (x != handle->x()) emit selectedXChanged(float(x / top_x));
    if (value != handle->value()) emit selectedYChanged(float(value / top_value));
    handle->setPlace(x, value);
    rebuildCurve();
}

void Scene::adjustSelectedX(int delta) {
    for (Handle* h : selectedHandles()) requestHandleMove(h, QPointF(h->x() + delta, top_value - h->value()));
}

void Scene::setSelectedX(float f) {
    // Takes per cent, unlike the shares sent by selectedXChanged: 20 gives x = 51.
    for (Handle* h : selectedHandles()) requestHandleMove(h, QPointF(f * top_x / 100, top_value - h->value()));
}

void Scene::adjustSelectedY(int delta) {
    for (Handle* h : selectedHandles())
        requestHandleMove(h, QPointF(h->x(), top_value - h->value() - delta * top_value / 255));
}

void Scene::setSelectedY(float f) {
    for (Handle* h : selectedHandles()) requestHandleMove(h, QPointF(h->x(), top_value - f * top_value / 100));
}

void Scene::cycleSelectedY(bool shift) {
    for (Handle* h : selectedHandles()) {
        double c = top_value / 2;
        if (handles_.size() >= 3 && h->x() > 0.01 && h->x() < 254.99) {
            const double first = handles_.first()->value(), last = handles_.last()->value();
            // An inner handle takes its middle stop from the straight line between the end levels:
            // from 0 to 65535, x = 51 gives 13107. End handles and two-handle curves use half
            // level.
            c = float(first + (last - first) * h->x() / top_x);
        }
        double v;
        // From zero this goes to the middle, then full, then zero; shift reverses the order. The
        // margin of 0.1 absorbs rounding, so a handle resting on a stop is recognised.
        if (!shift) v = h->value() > 65534.9 ? 0 : h->value() >= c - 0.1 ? top_value : c;
        else v = h->value() > 65534.9 ? c : h->value() >= c - 0.1 ? 0 : top_value;
        requestHandleMove(h, QPointF(h->x(), top_value - v));
    }
}

void Scene::adjustSelectedType(int) {
    const QList<Handle*> selected = selectedHandles();
    if (!selected.isEmpty()) {
        // The first selected handle decides and the others follow it, so a mixed selection becomes
        // uniform.
        const uint8_t type = selected.first()->cpt() == 1 ? 0 : 1;
        for (Handle* h : selected) h->setCpt(type);
    }
    rebuildCurve();
    emitSelectionValues();
}

void Scene::setCurve(const curve_t& curve) {
    clear();
    const int count = std::min<int>(curve.handle_count, curve_handle_capacity);
    // A curve needs two ends, so a record with fewer handles is shown as the straight line from 0
    // to full.
    if (count < 2) {
        addHandle();
        addHandle();
    } else {
        for (int i = 0; i < count; ++i)
            addHandle(QPointF(curve.handle_x[i], curve.handle_value[i]), curve.handle_bytes[i]);
    }
    spreadHandles();
    // The length is bounded by the array, as the name may fill it without a terminating zero.
    setName(QString::fromUtf8(curve.name, int(strnlen(curve.name, sizeof curve.name))));
}

curve_t Scene::curve() {
    CurveEditorContents contents;
    for (const Handle* h : handles_) contents.handles.append({h->x(), h->value(), h->cpt()});
    contents.name = name_;
    // The record is sampled from the drawn curve, rebuilt from the handles as they are now.
    contents.rebuild_curve = [this] { rebuildCurve(); };
    // Captures the scene, so the hook may use these functions only while the scene exists.
    contents.value_at = [this](double x) { return double(curve_->spline().valueAt(float(x))); };
    curve_t record{};
    // Without a hook the caller gets a record with its fields zeroed.
    if (auto fill = window_hooks().fill_curve_from_editor) fill(record, contents);
    return record;
}

// --- View

View::View(Scene* scene, QWidget* parent) : QGraphicsView(scene, parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    setInteractive(true);
    setDragMode(RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setFrameShape(QFrame::NoFrame);
}

void View::fitScene() {
    if (!scene()) return;
    // The two axes have unrelated units, so each is scaled by itself to fill the window.
    fitInView(scene()->sceneRect(), Qt::IgnoreAspectRatio);
    // The gradient is laid out in scene coordinates, so it must be measured after the fit and made
    // again whenever the size or scheme changes.
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    setBackgroundBrush(button_gradient(background_colour(), visible));
}

void View::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    fitScene();
}

void View::colourSchemeChanged() {
    fitScene();
    if (auto* s = qobject_cast<Scene*>(scene())) s->colourSchemeChanged();
}

}  // namespace CurveEditor
