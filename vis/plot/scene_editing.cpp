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

bool is_focus_mode(int m) { return m >= FocusSelectionHold && m <= FocusSelectionOnLineHold; }

bool clickable_item(QGraphicsItem* g) { return g && is_plot_item(g) && static_cast<Item*>(g)->clickable; }

// The whole fixture of an item: its object's head record.
Vis::Element* fixture_record(Item* item) {
    Vis::RoomObject* o = item->roomObject();
    return o ? o->elementByNumber(0) : nullptr;
}

void append_whole_channels(Item* item, std::vector<uint32_t>& out) {
    Vis::RoomObject* o = item->roomObject();
    if (!o) return;
    for (const uint32_t c : o->firstChannels())
        if (c) out.push_back(c);
    if (out.empty())
        if (Vis::Element* e = o->elementByNumber(0); e && e->firstChannel()) out.push_back(e->firstChannel());
}

}  // namespace

void MoveCommand::undo() {
    for (const int id : ids) vis_set_head_position(uint32_t(id), QVector3D(-dx, -dy, -dz), true, false);
}

void MoveCommand::redo() {
    for (const int id : ids) vis_set_head_position(uint32_t(id), QVector3D(dx, dy, dz), true, false);
}

void Scene::setSelectMode(int m) {
    if (m == SubSelectFixtures || m < 0 || m > 7 || m == selectMode) return;
    if (is_focus_mode(m)) {
        if (!room || !room->hasCvSelection) return;
        if (!is_focus_mode(selectMode)) savedSelectMode = selectMode;
    }
    selectMode = SelectMode(m);
    clearSelection();
    for (Item* i : plotItems()) i->setSelectMode(selectMode);
    if (selectMode == FocusSelectionOnLineHold) createFocusLine();
    else delete focusLine.data();
    announceRect();
    Q_EMIT selectModeChanged(selectMode);
}

void Scene::createFocusLine() {
    delete focusLine.data();
    auto* line = new FocusLine(this);
    focusLine = line;
    addItem(line);
    line->updatePos();
}

void Scene::updateHasCvSelection(bool hasSelection) {
    if (!hasSelection && is_focus_mode(selectMode)) setSelectMode(savedSelectMode);
}

void Scene::deselectAll() {
    if (room) room->deselectAll();
    clearSelection();
}

void Scene::setEnableRubberBanding(bool on) {
    if (on == rubberBandingEnabled) return;
    rubberBandingEnabled = on;
    if (!on && rubberBandActive) stopRubberBanding();
}

void Scene::stopRubberBanding() {
    // Heads the band took in end the selection from left to right on the plot as drawn.
    std::vector<std::pair<double, uint32_t>> order;
    for (Item* i : bandItems) {
        if (!i->clickable) continue;
        Vis::Element* e = selectMode == SelectWholeFixtures ? fixture_record(i) : i->element();
        if (e) order.emplace_back(i->scenePos().x(), e->firstChannel());
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> channels;
    for (const auto& [x, ch] : order)
        if (ch) channels.push_back(ch);
    if (!channels.empty()) {
        deselect_heads_and_update(channels.data(), uint32_t(channels.size()));
        select_heads_and_update(channels.data(), uint32_t(channels.size()), true);
    }
    const QRectF old = rubberBandRect();
    rubberBandActive = false;
    bandItems.clear();
    update(old.adjusted(-1, -1, 1, 1));
}

QRectF Scene::sceneRectSelected() {
    QRectF r;
    for (Item* i : plotItems()) {
        if (!i->clickable || !i->isVisible()) continue;
        Vis::Element* e = i->element();
        if (e && e->isSelected()) r |= i->sceneBoundingRect();
    }
    if (r.width() == 0 || r.height() == 0) r = drawingBounds();
    return r.adjusted(-r.width() / 20, -r.height() / 20, r.width() / 20, r.height() / 20);
}

Item* Scene::itemNear(QGraphicsSceneMouseEvent* event) const {
    QWidget* w = event->widget();
    QGraphicsView* view = w ? qobject_cast<QGraphicsView*>(w->parentWidget()) : nullptr;
    if (!view) return nullptr;
    const QPointF at = event->scenePos();
    for (int i = 1; i < 30; ++i) {
        const QPointF d = view->mapToScene(i, i) - view->mapToScene(0, 0);
        const QRectF box(at - QPointF(std::fabs(d.x()), std::fabs(d.y())), at + QPointF(std::fabs(d.x()), std::fabs(d.y())));
        Item* first = nullptr;
        for (QGraphicsItem* g : items(box, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
            if (g->type() == PlotHeadItemType && static_cast<Item*>(g)->clickable) return static_cast<Item*>(g);
            if (!first && clickable_item(g)) first = static_cast<Item*>(g);
        }
        if (first) return first;
    }
    return nullptr;
}

void Scene::focusAt(const QPointF& p) {
    if (room) room->focusSelection(planeToRoomPoint(p));
}

bool Scene::handlePress(QGraphicsSceneMouseEvent* event) {
    const bool focus = selectMode == FocusSelectionHold || selectMode == FocusSelection;
    if (mouseGrabberItem() && !focus) return false;
    if (focus) {
        focusAt(event->scenePos());
        return true;
    }
    if (selectMode != SelectElementsAndFixtures && selectMode != SelectWholeFixtures) return false;
    event->setAccepted(false);
    QGraphicsItem* hit = itemAt(event->scenePos(), QTransform());
    Item* target = nullptr;
    if (clickable_item(hit)) target = static_cast<Item*>(hit);
    else target = itemNear(event);
    for (QGraphicsItem* g = target; g && !event->isAccepted(); g = g->parentItem()) {
        if (!is_plot_item(g)) continue;
        event->setAccepted(true);
        sendEvent(g, event);
    }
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

void Scene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && (selectMode == FocusSelectionHold || selectMode == FocusSelection)) {
        focusAt(event->scenePos());
        return;
    }
    if (rubberBandActive) {
        update(rubberBandRect().adjusted(-1, -1, 1, 1));
        bandEnd = event->scenePos();
        const QList<QGraphicsItem*> under = items(rubberBandRect(), Qt::IntersectsItemShape, Qt::DescendingOrder);
        const bool whole = selectMode == SelectWholeFixtures;
        for (auto it = bandItems.begin(); it != bandItems.end();) {
            Item* i = *it;
            if (i->clickable && !under.contains(i)) {
                Vis::Element* e = whole ? fixture_record(i) : i->element();
                if (e) e->selectInConsole(false, true);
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
            Vis::Element* e = whole ? fixture_record(i) : i->element();
            if (!e || e->isSelected()) continue;
            if (whole) append_whole_channels(i, channels);
            else if (e->firstChannel()) channels.push_back(e->firstChannel());
            bandItems.insert(i);
        }
        if (!channels.empty() && (whole || selectMode == SelectElementsAndFixtures))
            select_heads_and_update(channels.data(), uint32_t(channels.size()), true);
        update(rubberBandRect().adjusted(-1, -1, 1, 1));
        event->accept();
        return;
    }
    const QPointF d = event->scenePos() - event->buttonDownScenePos(Qt::LeftButton);
    const QVector3D room_d = planeToRoomDirection(QVector3D(float(d.x()), float(d.y()), 0));
    pendingMove.dx = room_d.x(), pendingMove.dy = room_d.y(), pendingMove.dz = room_d.z();
    QGraphicsScene::mouseMoveEvent(event);
}

void Scene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (selectMode == FocusSelection) {
        setSelectMode(savedSelectMode);
        return;
    }
    if (rubberBandActive) {
        stopRubberBanding();
        event->accept();
        return;
    }
    if (selectMode == SelectItems && !pendingMove.ids.empty()) {
        pushUndo(pendingMove);
        pendingMove = MoveCommand();
    }
    QGraphicsScene::mouseReleaseEvent(event);
}

void Scene::itemMoved() {
    if (!pendingMove.ids.empty()) return;
    for (QGraphicsItem* g : selectedItems()) {
        if (g->type() != PlotObjectItemType) continue;
        auto* o = static_cast<ObjectItem*>(g);
        if (!o->parentObjectItem || !o->parentObjectItem->isSelected()) pendingMove.ids.push_back(int(o->roomObjectId));
    }
}

void Scene::pushUndo(const MoveCommand& command) {
    if (undoIndex < int(undoStack.size()) - 1) undoStack.resize(size_t(undoIndex + 1));
    undoIndex = int(undoStack.size());
    undoStack.push_back(command.clone());
    Q_EMIT undoAvailableChanged(true);
    Q_EMIT redoAvailableChanged(false);
}

void Scene::undo() {
    if (undoIndex < 0 || undoIndex >= int(undoStack.size())) return;
    undoStack[size_t(undoIndex)]->undo();
    --undoIndex;
    Q_EMIT redoAvailableChanged(true);
    Q_EMIT undoAvailableChanged(undoIndex >= 0);
}

void Scene::redo() {
    if (undoIndex + 1 >= int(undoStack.size())) return;
    undoStack[size_t(undoIndex + 1)]->redo();
    ++undoIndex;
    Q_EMIT redoAvailableChanged(undoIndex + 1 < int(undoStack.size()));
    Q_EMIT undoAvailableChanged(true);
}

void Scene::clearUndo() {
    const bool had_undo = undoAvailable(), had_redo = redoAvailable();
    undoStack.clear();
    undoIndex = -1;
    pendingMove = MoveCommand();
    if (had_undo) Q_EMIT undoAvailableChanged(false);
    if (had_redo) Q_EMIT redoAvailableChanged(false);
}

// The measuring frame: a band of the frame width just inside the target, with ticks every
// quarter or half of a power of ten of metres, as the scale leaves room for.
void Scene::drawFrame(QPainter* painter, const QRectF& target, const QRectF& visible, QPointF scale) {
    if (frameWidth <= 0 || scale.x() <= 0 || scale.y() <= 0) return;
    const Theme& theme = *projection.theme;
    painter->save();
    painter->setPen(theme.framePen());
    const double fw = frameWidth;
    const QRectF inner = target.adjusted(fw, fw, -fw, -fw);
    painter->drawRect(target.adjusted(0, 0, -1, -1));
    painter->drawRect(inner);
    const double min_px = 8;
    double step = std::pow(10.0, std::ceil(std::log10(min_px / scale.x())));
    if (step / 4 * scale.x() >= min_px) step /= 4;
    else if (step / 2 * scale.x() >= min_px) step /= 2;
    for (double x = std::ceil(visible.left() / step) * step; x <= visible.right(); x += step) {
        const double px = target.left() + (x - visible.left()) * scale.x();
        painter->drawLine(QPointF(px, target.top()), QPointF(px, target.top() + fw / 2));
        painter->drawLine(QPointF(px, target.bottom()), QPointF(px, target.bottom() - fw / 2));
    }
    for (double y = std::ceil(visible.top() / step) * step; y <= visible.bottom(); y += step) {
        const double py = target.top() + (y - visible.top()) * scale.y();
        painter->drawLine(QPointF(target.left(), py), QPointF(target.left() + fw / 2, py));
        painter->drawLine(QPointF(target.right(), py), QPointF(target.right() - fw / 2, py));
    }
    painter->restore();
}

void Scene::drawDatum(QPainter* painter, const QRectF& target, const QRectF& visible, QPointF scale) {
    if (!showDatum || scale.x() <= 0 || scale.y() <= 0) return;
    const Theme& theme = *projection.theme;
    const QRectF sr = sceneRect();
    painter->save();
    QPen pen(theme.datumColour(), 0, Qt::DashLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    const double ox = target.left() + (0 - visible.left()) * scale.x();
    const double oy = target.top() + (0 - visible.top()) * scale.y();
    const bool x_in = sr.left() <= 0 && sr.right() >= 0, y_in = sr.top() <= 0 && sr.bottom() >= 0;
    if (x_in) painter->drawLine(QPointF(ox, target.top()), QPointF(ox, target.bottom()));
    if (y_in) painter->drawLine(QPointF(target.left(), oy), QPointF(target.right(), oy));
    if (x_in && y_in) {
        painter->setPen(QPen(theme.datumMarkColour(), 0));
        painter->drawRect(QRectF(ox - locusSize / 2.0, oy - locusSize / 2.0, locusSize, locusSize));
    }
    painter->restore();
}

}  // namespace Plot
