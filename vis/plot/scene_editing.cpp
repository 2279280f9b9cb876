// What the mouse does in the stage plot: clicks and rubber bands select console heads, the focus
// modes point the selection at the clicked place, design-mode drags move layout items with undo.
#include <algorithm>
#include <cmath>

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>

#include "core/show/selection.h"
#include "vis/element.h"
#include "vis/layout_move.h"
#include "vis/plot/focus_line.h"
#include "vis/plot/items.h"
#include "vis/plot/scene.h"
#include "vis/room.h"

namespace Plot {

namespace {

// Takes a plain int so that setSelectMode can test a requested mode before casting it. The range
// test relies on the focus modes being consecutive in the enum.
bool is_focus_mode(int m) { return m >= FocusSelectionHold && m <= FocusSelectionOnLineHold; }

// Null is a valid argument, as itemAt gives null over bare plot. is_plot_item has to pass before
// the static_cast, because the scene's item lists are typed as plain QGraphicsItem.
bool clickable_item(QGraphicsItem* g) { return g && is_plot_item(g) && static_cast<Item*>(g)->clickable; }

}  // namespace

// Sends the negated offset that redo sends, so a command needs no absolute positions: a drag with
// dx = 2 is undone by moving each id by -2. The room argument is not used.
void MoveCommand::undo(Vis::Room*) {
    for (const int id : ids) vis_set_head_position(uint32_t(id), QVector3D(-dx, -dy, -dz), true, false);
}

void MoveCommand::redo(Vis::Room*) {
    for (const int id : ids) vis_set_head_position(uint32_t(id), QVector3D(dx, dy, dz), true, false);
}

// Ignores values outside 0 to 7, SubSelectFixtures and the mode already set, so selectModeChanged
// is emitted just for real changes.
void Scene::setSelectMode(int m) {
    if (m == SubSelectFixtures || m < 0 || m > 7 || m == selectMode) return;
    if (is_focus_mode(m)) {
        // The focus modes act on the console's selection, so without one the request is dropped
        // and the current mode stays.
        if (!room || !room->hasCvSelection) return;
        // Saved just when coming from a non-focus mode, so hopping between focus modes keeps the
        // way back: SelectWholeFixtures, then FocusSelectionHold, then FocusSelection still
        // returns to SelectWholeFixtures.
        if (!is_focus_mode(selectMode)) savedSelectMode = selectMode;
    }
    selectMode = SelectMode(m);
    clearSelection();
    for (Item* i : plotItems()) i->setSelectMode(selectMode);
    // The line exists in this one mode. On leaving it, the delete also clears the QPointer, and
    // deleting null is harmless when there was no line.
    if (selectMode == FocusSelectionOnLineHold) createFocusLine();
    else delete focusLine.data();
    announceRect();
    Q_EMIT selectModeChanged(selectMode);
}

// Deletes a previous line first, so the scene holds at most one. The scene owns the new one after
// addItem; focusLine merely tracks it.
void Scene::createFocusLine() {
    delete focusLine.data();
    auto* line = new FocusLine(this);
    focusLine = line;
    addItem(line);
    line->updatePos();
}

// Called when the console selection appears or goes. Losing it ends a focus mode; the saved mode
// is not a focus mode, so setSelectMode's selection check cannot block the return.
void Scene::updateHasCvSelection(bool hasSelection) {
    if (!hasSelection && is_focus_mode(selectMode)) setSelectMode(savedSelectMode);
}

// Two separate selections are cleared: the heads selected through the room, and Qt's own item
// selection in this scene.
void Scene::deselectAll() {
    if (room) room->deselectAll();
    clearSelection();
}

void Scene::setEnableRubberBanding(bool on) {
    if (on == rubberBandingEnabled) return;
    rubberBandingEnabled = on;
    // Switching off in mid-drag finishes the band as a mouse release would, including the
    // reordering of the selection.
    if (!on && rubberBandActive) stopRubberBanding();
}

void Scene::stopRubberBanding() {
    // Heads the band took in end the selection from left to right on the plot as drawn: by their
    // place in the scene, as heads of different fixtures sit in different parents' coordinates.
    std::vector<std::pair<double, uint32_t>> order;
    for (Item* i : bandItems) {
        if (!i->clickable) continue;
        if (Vis::Element* e = i->element()) order.emplace_back(i->scenePos().x(), e->firstChannel());
    }
    // bandItems is ordered by pointer, which says nothing about the plot, hence the sort. Channels
    // 7, 12 and 9 at x = 4.0, 1.5 and 3.2 go out as 12, 9, 7.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> channels;
    // Channel 0 is left out of the list sent to the console.
    for (const auto& [x, ch] : order)
        if (ch) channels.push_back(ch);
    if (!channels.empty()) move_heads_to_selection_end(channels.data(), uint32_t(channels.size()));
    const QRectF old = rubberBandRect();
    rubberBandActive = false;
    bandItems.clear();
    // The band's old area grows by one unit per side to cover its outline. The repaint is merely
    // scheduled here, so the band is already inactive when it happens.
    update(old.adjusted(-1, -1, 1, 1));
}

// Unites the bounds of the visible, clickable items whose element is selected.
QRectF Scene::sceneRectSelected() {
    QRectF r;
    for (Item* i : plotItems()) {
        if (!i->clickable || !i->isVisible()) continue;
        Vis::Element* e = i->element();
        if (e && e->isSelected()) r |= i->sceneBoundingRect();
    }
    // An empty union, or one without width or height, cannot be fitted to a view, so the whole
    // drawing is used. The margin is a twentieth per side: 10 by 4 becomes 11 by 4.4.
    if (r.width() == 0 || r.height() == 0) r = drawingBounds();
    return r.adjusted(-r.width() / 20, -r.height() / 20, r.width() / 20, r.height() / 20);
}

// Expects the list topmost first, as itemNear requests it. A head ends the search at once;
// otherwise the topmost clickable item is kept, or null if there is none.
Item* Scene::pickPreferringHeads(const QList<QGraphicsItem*>& items) {
    Item* first = nullptr;
    for (QGraphicsItem* g : items) {
        if (g->type() == PlotHeadItemType) return static_cast<Item*>(g);
        if (!first && clickable_item(g)) first = static_cast<Item*>(g);
    }
    return first;
}

Item* Scene::itemNear(QGraphicsSceneMouseEvent* event, Item* (*picker)(const QList<QGraphicsItem*>& items)) const {
    QWidget* w = event->widget();
    // The event's widget is the view's viewport, so the view is its parent. Without a view, pixels
    // cannot be turned into scene units and nothing is found.
    QGraphicsView* view = w ? qobject_cast<QGraphicsView*>(w->parentWidget()) : nullptr;
    if (!view) return nullptr;
    const QPointF at = event->scenePos();
    for (int i = 1; i < 30; ++i) {
        // Converts i pixels to scene units at the current zoom: at 50 pixels per metre, i = 5
        // reaches 0.1 m each way. The absolute values keep the box valid when the view mirrors an
        // axis. Starting small makes a near item win over a farther one.
        const QPointF d = view->mapToScene(i, i) - view->mapToScene(0, 0);
        const QRectF box(at - QPointF(std::fabs(d.x()), std::fabs(d.y())), at + QPointF(std::fabs(d.x()), std::fabs(d.y())));
        if (Item* item = picker(items(box, Qt::IntersectsItemShape, Qt::DescendingOrder))) return item;
    }
    return nullptr;
}

void Scene::focusAt(const QPointF& p) {
    if (room) room->focusSelection(planeToRoomPoint(p));
}

// Shared by press and double click. True means the event is dealt with and the base class must not
// see it; false hands it on to Qt's normal handling.
bool Scene::handlePress(QGraphicsSceneMouseEvent* event) {
    const bool focus = selectMode == FocusSelectionHold || selectMode == FocusSelection;
    // While an item holds the mouse, further presses belong to it, so they go to the base class.
    // The focus modes take the click regardless.
    if (mouseGrabberItem() && !focus) return false;
    if (focus) {
        focusAt(event->scenePos());
        return true;
    }
    if (selectMode != SelectElementsAndFixtures && selectMode != SelectWholeFixtures) return false;
    // The accepted flag steers the loop below and is the return value, so it must start out false.
    event->setAccepted(false);
    QGraphicsItem* hit = itemAt(event->scenePos(), QTransform());
    Item* target = nullptr;
    // The exact hit is tried first; the widening search runs only when that is missing or not
    // clickable.
    if (clickable_item(hit)) target = static_cast<Item*>(hit);
    else target = itemNear(event, &Scene::pickPreferringHeads);
    // Offers the press to the target and then up its parents until one keeps it. The flag is set
    // before each sendEvent, so an item has to ignore the event actively to pass it on.
    for (QGraphicsItem* g = target; g && !event->isAccepted(); g = g->parentItem()) {
        if (!is_plot_item(g)) continue;
        event->setAccepted(true);
        sendEvent(g, event);
    }
    // A band starts even if an item took the press, since a click and a drag begin alike. Items
    // join it in mouseMoveEvent, so a plain click ends with an empty band and reorders nothing.
    if (rubberBandingEnabled) {
        rubberBandActive = true;
        bandStart = bandEnd = event->scenePos();
        bandItems.clear();
        update(QRectF(bandStart - QPointF(1.5, 1.5), QSizeF(3, 3)));
    }
    return event->isAccepted();
}

void Scene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (!handlePress(event)) QGraphicsScene::mousePressEvent(event);
}

void Scene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (!handlePress(event)) QGraphicsScene::mouseDoubleClickEvent(event);
}

// Handles three cases in turn: aiming the focus while the left button is held, stretching the
// rubber band, and otherwise noting the offset of a possible layout drag before Qt moves the
// items.
void Scene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && (selectMode == FocusSelectionHold || selectMode == FocusSelection)) {
        focusAt(event->scenePos());
        return;
    }
    if (rubberBandActive) {
        // Repaints the old rectangle before bandEnd changes; the matching call after the selection
        // work covers the new one. Without this one a shrinking band would leave traces.
        update(rubberBandRect().adjusted(-1, -1, 1, 1));
        bandEnd = event->scenePos();
        const QList<QGraphicsItem*> under = items(rubberBandRect(), Qt::IntersectsItemShape, Qt::DescendingOrder);
        const bool whole = selectMode == SelectWholeFixtures;
        // Items the band no longer touches are deselected and dropped. erase returns the next
        // iterator, so the loop advances by itself just when it keeps an item.
        for (auto it = bandItems.begin(); it != bandItems.end();) {
            Item* i = *it;
            if (i->clickable && !under.contains(i)) {
                // The band took in every channel of a whole fixture; it lets go of all of them.
                if (Vis::Element* e = i->element()) {
                    if (whole) e->setSelected(false, true);
                    else e->selectInConsole(false, true);
                }
                it = bandItems.erase(it);
            } else {
                ++it;
            }
        }
        std::vector<uint32_t> channels;
        for (QGraphicsItem* g : under) {
            if (!clickable_item(g)) continue;
            Item* i = static_cast<Item*>(g);
            if (bandItems.count(i)) continue;
            Vis::Element* e = i->element();
            // Heads that were already selected do not join the band, so shrinking it later does
            // not deselect them, and stopRubberBanding does not move them to the end.
            if (!e || e->isSelected()) continue;
            if (whole) e->collectChannels(channels);
            else e->appendChannel(channels);
            bandItems.insert(i);
        }
        // The channels of all newly caught items go to the console in one call per mouse move.
        if (!channels.empty() && (whole || selectMode == SelectElementsAndFixtures))
            select_heads_and_update(channels.data(), uint32_t(channels.size()), true);
        update(rubberBandRect().adjusted(-1, -1, 1, 1));
        event->accept();
        return;
    }
    // Measured from where the button went down, not from the last move, so each event overwrites
    // the offset and the last one holds the whole drag. A press at (2, 1) now at (3.5, 1) gives
    // (1.5, 0) on the plot, which is then turned into room axes.
    const QPointF d = event->scenePos() - event->buttonDownScenePos(Qt::LeftButton);
    const QVector3D room_d = planeToRoomDirection(QVector3D(float(d.x()), float(d.y()), 0));
    pendingMove.dx = room_d.x(), pendingMove.dy = room_d.y(), pendingMove.dz = room_d.z();
    QGraphicsScene::mouseMoveEvent(event);
}

void Scene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    // FocusSelection lasts for one click or drag and then returns to the saved mode; the Hold
    // modes stay on after the release.
    if (selectMode == FocusSelection) {
        setSelectMode(savedSelectMode);
        return;
    }
    if (rubberBandActive) {
        stopRubberBanding();
        event->accept();
        return;
    }
    // A release without moved items records nothing. Resetting pendingMove empties ids, which lets
    // itemMoved collect afresh for the next drag.
    if (selectMode == SelectItems && !pendingMove.ids.empty()) {
        pushUndo(pendingMove);
        pendingMove = MoveCommand();
    }
    QGraphicsScene::mouseReleaseEvent(event);
}

// Collects the dragged ids once per drag; later calls return while ids is filled. An object whose
// parent is also selected is left out, so the command names the parent alone.
void Scene::itemMoved() {
    if (!pendingMove.ids.empty()) return;
    for (QGraphicsItem* g : selectedItems()) {
        if (g->type() != PlotObjectItemType) continue;
        auto* o = static_cast<ObjectItem*>(g);
        if (!o->parentObjectItem || !o->parentObjectItem->isSelected()) pendingMove.ids.push_back(int(o->roomObjectId));
    }
}

// Records a command without running it. undoIndex points at the last command in effect, -1 for
// none, and anything after it can be redone. A new command drops that tail: with three commands
// and undoIndex 0, the stack shrinks to one, then holds two with undoIndex 1.
void Scene::pushUndo(const MoveCommand& command) {
    if (undoIndex < int(undoStack.size()) - 1) undoStack.resize(size_t(undoIndex + 1));
    undoIndex = int(undoStack.size());
    undoStack.push_back(command.clone());
    Q_EMIT undoAvailableChanged(true);
    Q_EMIT redoAvailableChanged(false);
}

void Scene::undo() {
    if (undoIndex < 0 || undoIndex >= int(undoStack.size())) return;
    undoStack[size_t(undoIndex)]->undo(room.get());
    // Stepping back leaves the command on the stack, where redo finds it at undoIndex + 1.
    --undoIndex;
    Q_EMIT redoAvailableChanged(true);
    Q_EMIT undoAvailableChanged(undoIndex >= 0);
}

void Scene::redo() {
    if (undoIndex + 1 >= int(undoStack.size())) return;
    undoStack[size_t(undoIndex + 1)]->redo(room.get());
    ++undoIndex;
    Q_EMIT redoAvailableChanged(undoIndex + 1 < int(undoStack.size()));
    Q_EMIT undoAvailableChanged(true);
}

void Scene::clearUndo() {
    // Both states are computed from the stack and index, so they must be read before the reset to
    // know which signals are due.
    const bool had_undo = undoAvailable(), had_redo = redoAvailable();
    undoStack.clear();
    undoIndex = -1;
    pendingMove = MoveCommand();
    if (had_undo) Q_EMIT undoAvailableChanged(false);
    if (had_redo) Q_EMIT redoAvailableChanged(false);
}

namespace {

// The ruler's steps along one axis: the major step is the first of 1, 10, 100 ... metres at least
// `spacing` painter units apart; the minor step a quarter of it where there is room, else a half.
void ruler_steps(double units_per_metre, float spacing, float& major, float& minor) {
    // Starts a decade low because the loop multiplies before it tests, making 1 the first
    // candidate. The 1e9 limit ends the loop at tiny scales.
    float m = 0.1f;
    do m *= 10;
    while (float(units_per_metre * m) < spacing && m < 1e9f);
    major = m;
    // At 12 units per metre and spacing 30, 1 m is too tight, so major is 10 and, with 120 units
    // to divide, minor is 2.5. At 40 units, major is 1 and minor 0.5.
    minor = units_per_metre * m > 50 ? m / 4 : m / 2;
}

}  // namespace

// Draws the border of width frameWidth inside target, with ruler ticks and labels on all four
// sides. A width of zero means no frame and no clipping. The painter keeps the changed font, pen
// and clip afterwards.
void Scene::drawFrame(QPainter* painter, const QRectF& target, const QRectF& sceneArea, QPointF scale) {
    const float a = frameWidth;
    if (a == 0 || scale.x() <= 0 || scale.y() <= 0) return;
    const Theme& theme = *projection.theme;
    const QPointF origin = sceneArea.topLeft();
    const double sx = scale.x(), sy = scale.y();
    // A front elevation counts heights upward: its labels read the room's sign again.
    const bool front = elevation == ElevationFront;
    // In landscape the front elevation's reversed axis is x instead of y, so the sign moves with
    // it.
    const double x_sign = front && projection.landscape ? -1 : 1, y_sign = front && !projection.landscape ? -1 : 1;
    // For these two object types the x labels count from half the object's length: with size 4,
    // the mark at -2 reads 0. The ticks themselves stay where they are.
    double x_offset = 0;
    if (elevation == ElevationCustom && filter == FilterAttachObject && room)
        if (Vis::RoomObject* o = room->object(attachObject); o && (o->typeCode() == 0x10401 || o->typeCode() == 0x10402))
            x_offset = o->size.x() / 2;
    const QRectF inner(target.x() + a, target.y() + a, target.width() - 2 * a, target.height() - 2 * a);
    float major_x, minor_x, major_y, minor_y;
    // Labels are written to the right of their tick, so columns need more spacing than rows.
    ruler_steps(sx, 30, major_x, minor_x);
    ruler_steps(sy, 20, major_y, minor_y);
    painter->setFont(theme.scaleFont(painter->font()));
    painter->setPen(theme.framePen());
    painter->drawRect(inner);
    painter->drawRect(target);
    const int text_flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;

    const float x0 = float(origin.x() + a / sx), x1 = float(x0 + (target.width() - 2 * a) / sx);
    // Counts whole minor steps and multiplies, so rounding does not build up and the fmod test
    // finds the major marks. With x0 = -1.3 and a step of 0.5, n starts at -2 and the first tick
    // is at -1.
    for (float n = std::ceil(x0 / minor_x); n * minor_x <= x1; ++n) {
        const float m = n * minor_x;
        const double column = int((m - origin.x()) * sx + target.x());
        // Minor ticks span half the border, on the side next to the drawing, and get no label.
        if (std::fmod(m, major_x) != 0) {
            painter->drawLine(QPointF(column, target.y() + a / 2), QPointF(column, inner.top()));
            painter->drawLine(QPointF(column, inner.bottom() + 1), QPointF(column, target.bottom() - a / 2));
            continue;
        }
        painter->drawLine(QPointF(column, target.top()), QPointF(column, inner.top()));
        painter->drawLine(QPointF(column, inner.bottom()), QPointF(column, target.bottom()));
        const QString label = QString::number((m + x_offset) * x_sign, 'g', 6);
        // The very wide rectangle keeps the label from being wrapped or cut at the next tick.
        painter->drawText(QRectF(column + a / 4, target.top(), 1e4, a), text_flags, label);
        painter->drawText(QRectF(column + a / 4, inner.bottom(), 1e4, a), text_flags, label);
    }
    const float y0 = float(origin.y() + a / sy), y1 = float(y0 + (target.height() - 2 * a) / sy);
    for (float n = std::ceil(y0 / minor_y); n * minor_y <= y1; ++n) {
        const float m = n * minor_y;
        const double row = int((m - origin.y()) * sy + target.y());
        if (std::fmod(m, major_y) != 0) {
            painter->drawLine(QPointF(target.x() + a / 2, row), QPointF(inner.left(), row));
            painter->drawLine(QPointF(inner.right() + 1, row), QPointF(target.right() - a / 2, row));
            continue;
        }
        painter->drawLine(QPointF(target.left(), row), QPointF(inner.left(), row));
        painter->drawLine(QPointF(inner.right(), row), QPointF(target.right(), row));
        const QString label = QString::number(m * y_sign, 'g', 6);
        painter->drawText(QRectF(target.left(), row + a / 4, a, 1e4), text_flags, label);
        painter->drawText(QRectF(inner.right(), row + a / 4, a, 1e4), text_flags, label);
    }
    // Set last, as the border lies outside inner. What the same painter draws next stays within
    // the frame, and intersecting respects a clip that was already there.
    painter->setClipRect(inner, Qt::IntersectClip);
}

// Draws the dashed lines through scene zero, and a square where they cross. Unlike drawFrame, it
// restores the painter's state.
void Scene::drawDatum(QPainter* painter, const QRectF& target, const QRectF& sceneArea, QPointF scale) {
    if (!showDatum || scale.x() <= 0 || scale.y() <= 0) return;
    const Theme& theme = *projection.theme;
    painter->save();
    QPen pen(theme.datumColour(), 0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->setPen(pen);
    // A line is drawn only if zero lies strictly inside the area; on its very edge it is left out.
    const bool across = sceneArea.top() < 0 && sceneArea.bottom() > 0;
    const bool along = sceneArea.left() < 0 && sceneArea.right() > 0;
    const int y = int(target.y() + target.height() - sceneArea.bottom() * scale.y());
    const int x = int((0 - sceneArea.left()) * scale.x() + target.x());
    if (across) painter->drawLine(QPointF(target.x() - 1, y), QPointF(target.x() + target.width() + 1, y));
    if (along) painter->drawLine(QPointF(x, target.y() - 1), QPointF(x, target.y() + target.height() + 1));
    if (across && along) {
        QPen mark(theme.datumMarkColour(), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        mark.setCosmetic(true);
        painter->setPen(mark);
        // locusSize is in painter units, so the mark does not grow with the zoom. The default 10
        // gives -5, centring the square on the crossing.
        const int l = -(locusSize / 2);
        painter->drawRect(QRectF(x + l, y + l, locusSize, locusSize));
    }
    painter->restore();
}

}  // namespace Plot
