/*
 * Keeps the plot items in step with the room and with the chosen filter, elevation, group and
 * attach object. Most setters follow one path: ignore an unchanged value, store the new one, then
 * either rebuild or refresh the items, and send signals. rebuild() deletes all the items and makes
 * them again from the room, so no item pointer may be held across it. Moves of single objects and
 * changed attribute states skip the rebuild and touch just the items concerned, found through two
 * maps. The rest measures the drawing for views and pages and maps plot points back into the room.
 */
#include "vis/plot/scene.h"

#include <algorithm>

#include <QGraphicsView>

#include "core/show/subselection.h"
#include "vis/element.h"
#include "vis/focus_line.h"
#include "vis/plot/items.h"
#include "vis/plot/outlines.h"
#include "vis/room.h"
#include "vis/vis_hooks.h"

namespace Plot {

// plotItems() casts to Item on the strength of this test, so a type listed here has to derive from
// Item.
bool is_plot_item(const QGraphicsItem* item) {
    const int t = item->type();
    return t == PlotObjectItemType || t == PlotHeadItemType || t == PlotItemType;
}

Scene::Scene(std::shared_ptr<Vis::Room> r, QObject* parent) : QGraphicsScene(parent), room(std::move(r)) {
    if (!room) return;
    Vis::Room* rm = room.get();
    connect(rm, &Vis::Room::roomHasBeenCreated, this, &Scene::roomHasBeenCreated);
    connect(rm, &Vis::Room::groupChanged, this, &Scene::updateGroup);
    connect(rm, &Vis::Room::hasCvSelectionChanged, this, &Scene::updateHasCvSelection);
    connect(rm, &Vis::Room::objectMoved, this, &Scene::objectHasMoved);
    connect(rm, &Vis::Room::attributeTargetsStateChanged, this, &Scene::attributeTargetsStateChanged);
    // A new show's layout items are not the ones the stack moved.
    connect(rm, &Vis::Room::newShowFile, this, &Scene::clearUndo);
    connect(rm, &Vis::Room::resetting, this, &Scene::clearUndo);
}

// Deletes the items while the scene's maps are still alive. Left to the base class, they would be
// destroyed after those members.
Scene::~Scene() {
    clearSelection();
    clear();
}

void Scene::roomHasBeenCreated() {
    // Group or attach object 0 means none chosen yet; an earlier choice is kept when a room is
    // created again.
    if (group == 0) setGroupToFirst();
    if (attachObject == 0) setAttachObjectToFirst();
    rebuild();
    Q_EMIT viewChanged();
    setTitle(composeTitle());
}

std::vector<Item*> Scene::plotItems() const {
    std::vector<Item*> out;
    for (QGraphicsItem* i : items())
        if (is_plot_item(i)) out.push_back(static_cast<Item*>(i));
    return out;
}

// Reports the whole rectangle as changed by hand, for settings that alter no item and so cause no
// such signal themselves.
void Scene::announceRect() { Q_EMIT changed({sceneRect()}); }

void Scene::centreTextLabels() {
    // Taken first, so that viewScale and viewOrigin are current when the labels are placed.
    captureViewMapping();
    for (Item* i : plotItems()) i->placeLabel();
}

void Scene::updateTextLabels() {
    for (Item* i : plotItems()) i->updateLabelFont();
}

void Scene::setTransformText(bool on) {
    if (on == transformText) return;
    transformText = on;
    updateTextLabels();
    centreTextLabels();
    update();
    Q_EMIT transformTextChanged(on);
}

// Plan and custom both use kind 1; the custom view differs by the attach frame that rebuild()
// adds. Neither rebuilds nor signals: that is left to the callers, who may change the filter as
// well.
void Scene::applyElevation(uint8_t e) {
    elevation = Elevation(e);
    projection.setKind(e == ElevationFront ? 2 : e == ElevationSide ? 3 : 1);
}

// The attach-object filter borrows the elevation: entering it saves the current one and switches
// to custom, leaving it brings the saved one back. A saved value of 3 means nothing is saved.
// Going from front, 1, into the filter stores 1, and leaving applies 1 and sets the store to 3
// again; if it was 3 already, plan is used.
void Scene::applyFilter(uint8_t f) {
    if (filter == FilterAttachObject) {
        if (savedElevation == 3) {
            elevation = ElevationPlan;
            projection.setKind(1);
        } else {
            applyElevation(savedElevation);
            savedElevation = 3;
        }
    }
    filter = Filter(f);
    if (f == FilterAttachObject) {
        savedElevation = elevation;
        elevation = ElevationCustom;
        projection.setKind(1);
    }
}

void Scene::setElevation(int e) {
    // The custom elevation is the attach object's own frame, so under another filter it falls back
    // to plan.
    if (e == ElevationCustom && filter != FilterAttachObject) e = ElevationPlan;
    if (e < 0 || e > 3 || e == elevation) return;
    applyElevation(uint8_t(e));
    setTitle(composeTitle());
    rebuild();
    Q_EMIT elevationChanged(elevation);
    Q_EMIT viewChanged();
}

void Scene::setFilter(int f) {
    if (f < 0 || f > 5 || f == filter) return;
    // Entering or leaving the attach-object filter can change the elevation too, and its listeners
    // are told only if it did.
    const Elevation before = elevation;
    applyFilter(uint8_t(f));
    setTitle(composeTitle());
    rebuild();
    if (elevation != before) Q_EMIT elevationChanged(elevation);
    Q_EMIT filterChanged(filter);
    Q_EMIT viewChanged();
}

// The low byte is the filter and the high byte the elevation: 0x0104 means filter 4, attach
// object, seen from the front. The filter goes first because entering filter 4 switches to custom
// and would overwrite an elevation set before it.
void Scene::setFilterAndElevation(uint16_t v) {
    const int f = v & 0xFF, e = v >> 8;
    setFilter(f < 6 ? f : FilterAll);
    setElevation(e < 4 ? e : ElevationPlan);
}

// Views 0 to 7 come from the table, in the order of viewTypeName(): 4 is plan, flown, rigging.
// View 8 shows the attach object in its own frame. Other numbers only clear the title and rebuild.
void Scene::setView(int v) {
    struct Preset {
        uint8_t elevation, filter;
        bool rigging;
    };
    static const Preset presets[8] = {{0, 0, false}, {0, 1, false}, {0, 2, false}, {1, 0, false},
                                      {0, 1, true},  {0, 2, true},  {1, 0, true},  {2, 0, true}};
    setTitle(QString());
    if (v >= 0 && v <= 8) {
        if (v < 8) {
            // Filter before elevation: leaving the attach-object filter restores a saved
            // elevation, which the preset must then override.
            applyFilter(presets[v].filter);
            applyElevation(presets[v].elevation);
        } else {
            // Coming from another filter, custom is set first so that applyFilter() saves 3, and
            // leaving this view later leads to plan.
            applyElevation(ElevationCustom);
            applyFilter(FilterAttachObject);
        }
        includeDatumInRect = v < 8;
        const bool rigging = v < 8 && presets[v].rigging;
        textOptions = rigging ? (textOptions | TextOptionTrim) : (textOptions & ~TextOptionTrim);
        setShowDatum(rigging);
        if (v == ViewPosition) {
            projection.setLandscape(false);
            displayMode = DisplayHeadNumbers;
        } else {
            setTitle(viewTypeName(v));
        }
    }
    rebuild();
    Q_EMIT filterChanged(filter);
    Q_EMIT elevationChanged(elevation);
    Q_EMIT viewChanged();
}

void Scene::setAttachObject(uint id) {
    if (!room) return;
    // Zero or an unknown id falls back to the first attach object, or to 0 when the room has none.
    if (id == 0 || !room->object(id)) {
        const std::vector<uint32_t> ids = room->attachObjectIds();
        id = ids.empty() ? 0 : ids.front();
    }
    if (id == attachObject) return;
    attachObject = id;
    Q_EMIT attachObjectChanged(id);
    if (Vis::RoomObject* o = room->object(id)) Q_EMIT attachObjectNameChanged(o->name);
    // Under other filters the attach object does not affect what is drawn, so no rebuild is
    // needed.
    if (filter == FilterAttachObject) {
        rebuild();
        Q_EMIT viewChanged();
    }
}

void Scene::setAttachObjectToFirst() {
    if (!room) return;
    const std::vector<uint32_t> ids = room->attachObjectIds();
    if (!ids.empty()) setAttachObject(ids.front());
}

void Scene::setGroup(uint g) {
    if (!room) return;
    if (g == 0) {
        const std::vector<uint32_t> groups = room->groupIds();
        if (!groups.empty()) g = groups.front();
    }
    if (g == group) return;
    group = g;
    Q_EMIT groupChanged(uint16_t(g));
    if (filter == FilterGroup) {
        rebuild();
        Q_EMIT viewChanged();
    }
}

void Scene::setGroupToFirst() {
    if (!room) return;
    const std::vector<uint32_t> groups = room->groupIds();
    if (!groups.empty()) setGroup(groups.front());
}

// A change to a group that is not on show leaves the plot alone. With no group chosen yet, the
// first one is taken, since groups may just have appeared.
void Scene::updateGroup(uint groupId) {
    if (group == 0) setGroupToFirst();
    if (groupId == group && filter == FilterGroup) rebuild();
}

void Scene::setFrameWidth(float width) {
    frameWidth = width;
    announceRect();
}

void Scene::setTheme(int theme) {
    projection.setTheme(theme);
    // The old theme object is gone, so the items have to fetch their colours again.
    for (Item* i : plotItems()) i->refreshLook();
    announceRect();
}

void Scene::setLandscape(bool on) {
    if (on == projection.landscape) return;
    projection.setLandscape(on);
    // The turn changes each item's place and also resets the projection's attach frame, which only
    // a rebuild sets again.
    rebuild();
}

void Scene::setLocusSize(int size) {
    if (size == locusSize) return;
    locusSize = size;
    announceRect();
}

void Scene::setIncludeDatumInRect(bool on) {
    if (on == includeDatumInRect) return;
    includeDatumInRect = on;
    const QRectF old = sceneRect();
    resetSceneRect();
    // Both rectangles are reported, so that the margin given up by a shrinking plot is repainted
    // too.
    Q_EMIT changed({old, sceneRect()});
}

void Scene::setShowDatum(bool on) {
    if (on == showDatum) return;
    showDatum = on;
    announceRect();
}

void Scene::setDisplayMode(int mode) {
    if (mode < 0 || mode >= 5 || mode == displayMode) return;
    displayMode = DisplayMode(mode);
    refreshDisplayMode();
    Q_EMIT displayModeChanged(displayMode);
}

void Scene::refreshDisplayMode() {
    for (Item* i : plotItems()) i->setDisplayMode(displayMode);
}

void Scene::setTextOption(int option, bool on) {
    const int before = textOptions;
    textOptions = on ? (textOptions | option) : (textOptions & ~option);
    if (textOptions != before) refreshDisplayMode();
}

void Scene::setTitle(const QString& t) {
    if (t == title) return;
    title = t;
    Q_EMIT titleChanged(t);
}

void Scene::removeItemFromMap(uint itemId) {
    auto it = itemById.find(itemId);
    // The entry is nulled rather than erased; itemForObject() answers null in either case.
    if (it != itemById.end()) it->second = nullptr;
}

ObjectItem* Scene::itemForObject(uint32_t id) const {
    auto it = itemById.find(id);
    return it == itemById.end() ? nullptr : it->second;
}

Item* Scene::itemFor(uint32_t objectId, uint32_t elementIndex) const {
    auto it = itemIndex.find({objectId, elementIndex});
    return it == itemIndex.end() ? nullptr : it->second;
}

void Scene::registerItem(uint32_t objectId, uint32_t elementIndex, Item* item) { itemIndex[{objectId, elementIndex}] = item; }

void Scene::unregisterItem(uint32_t objectId, uint32_t elementIndex, Item* item) {
    auto it = itemIndex.find({objectId, elementIndex});
    // Erases the entry only if it still points to this item. An item that goes late must not
    // remove the one that has since taken its place.
    if (it != itemIndex.end() && it->second == item) itemIndex.erase(it);
}

// Moves the existing item instead of rebuilding, so selection and the other items stay. The
// position needs the full matrix, the orientation the one without translation.
void Scene::objectHasMoved(uint itemId) {
    ObjectItem* item = itemForObject(itemId);
    if (!item || !room) return;
    Vis::RoomObject* o = room->object(itemId);
    if (!o) return;
    const QPointF p = o->plotPoint(projection.fullMatrix);
    item->homePos = p;
    item->setPos(p);
    item->setRotationAndFlip(o->plotOrientation(projection.viewAttachMatrix, projection.landscape));
}

void Scene::attributeTargetsStateChanged() {
    if (!room) return;
    for (const Vis::AttributeTarget& t : room->changedTargets)
        if (Item* i = itemFor(t.itemId, t.element)) i->refreshLook();
}

// Reads the first view only. Scene units are metres, so a scale of 50 means 50 pixels to the
// metre. Without a view, neutral values stand in.
void Scene::captureViewMapping() {
    const QList<QGraphicsView*> v = views();
    if (v.isEmpty()) {
        viewScale = 1;
        viewOrigin = QPointF(0, 0);
        return;
    }
    viewOrigin = v.front()->mapToScene(0, 0);
    viewScale = float(v.front()->transform().m11());
}

QString Scene::composeTitle() const {
    if (filter > 5) return {};
    if (filter == FilterAttachObject) {
        Vis::RoomObject* o = room ? room->object(attachObject) : nullptr;
        if (!o) return tr("Attach Object");
        if (elevation == ElevationCustom) return tr("Attach Object: %1").arg(o->name);
        // Name and elevation go in through one arg() call, so a percent sign in an object's name
        // is not taken for a place to fill.
        return tr("Attach Object: %1 %2").arg(o->name, elevationName(elevation));
    }
    if (filter == FilterGroup)
        return tr("Group: %1-%2 %3").arg(group).arg(room ? room->groupName(group) : QString(), elevationName(elevation));
    return tr("%1 %2").arg(filterName(filter), elevationName(elevation));
}

// Clears everything, collects the ids the filter asks for, makes one item per object, links
// attached items and then measures. Without a room it stops after clearing.
void Scene::rebuild() {
    // The line stays switched on while its item is made again.
    const bool line = selectMode == FocusSelectionOnLineHold;
    if (line) vis_get_focus_line_data()->incEditors();
    clearSelection();
    bandItems.clear();
    rubberBandActive = false;
    clear();
    itemById.clear();
    itemIndex.clear();
    isEmpty = true;
    fixturesShown = false;
    attachedItems = false;
    if (line) {
        createFocusLine();
        vis_get_focus_line_data()->decEditors();
    }
    if (!room) return;
    std::vector<uint32_t> ids;
    switch (filter) {
        case FilterAll: case FilterSelected: ids = room->objectIds(); break;
        case FilterFlown: ids = room->flownObjectIds(); break;
        case FilterFloor: ids = room->floorObjectIds(); break;
        case FilterAttachObject:
            if (attachObject == 0) break;
            if (Vis::RoomObject* o = room->object(attachObject)) {
                setTitle(composeTitle());
                ids = room->objectsAttachedTo(attachObject);
                // Counted before the attach object itself joins the list, so it is true from two
                // attached objects upwards.
                attachedItems = ids.size() >= 2;
                ids.push_back(attachObject);
                // Together these bring the room into the object's frame. With the object at (4, 2,
                // 1) and no rotation, a fixture at (5, 2, 1) ends up at (1, 0, 0).
                attachRotationInverse = o->worldRotation.inverted();
                QMatrix4x4 t;
                t.translate(-o->position);
                attachTranslationInverse = t;
                if (elevation == ElevationCustom) {
                    // Rotation first, because setting it resets the translation. Front and side
                    // views keep the room's axes and skip both.
                    projection.setAttachRotation(attachRotationInverse);
                    projection.setAttachTranslation(attachTranslationInverse);
                }
            } else {
                // The object no longer exists: nothing is drawn, and roomHasBeenCreated() will
                // choose a first one again.
                attachObject = 0;
            }
            break;
        case FilterGroup:
            if (group != 0) {
                setTitle(composeTitle());
                for (const uint32_t id : room->groupMembers(group))
                    if (id) ids.push_back(id);
            } else {
                // Without a chosen group the whole room is shown.
                ids = room->objectIds();
            }
            break;
    }
    if (!ids.empty()) {
        isEmpty = false;
        setItemIndexMethod(NoIndex);
        for (const uint32_t id : ids) {
            Vis::RoomObject* o = room->object(id);
            // Skips ids without an object and ids listed twice, so each object has a single item.
            if (!o || itemById.count(id)) continue;
            if (dynamic_cast<Vis::Fixture*>(o)) fixturesShown = true;
            ObjectItem* item = createObjectItem(*o, projection);
            item->setVisible(true);
            item->setEnabled(true);
            addItem(item);
            item->setSelectMode(selectMode);
            for (QGraphicsItem* child : item->childItems())
                if (child->type() == PlotHeadItemType) static_cast<Item*>(child)->setSelectMode(selectMode);
            item->setDisplayMode(displayMode);
            item->refreshLook();
            itemById[id] = item;
        }
        // A second pass, since a parent may come later in the list than its child. Links are made
        // only where both ends are drawn. An item found here proves that the room has the object.
        for (const uint32_t id : room->objectIds()) {
            ObjectItem* parent = itemForObject(id);
            if (!parent) continue;
            for (const uint32_t child : room->object(id)->attachedIds)
                if (ObjectItem* c = itemForObject(child)) c->parentObjectItem = parent;
        }
    }
    updateTextLabels();
    centreTextLabels();
    // Measured last, because the bounds count the label texts in their final font and place.
    resetSceneRect();
}

QRectF Scene::drawingBounds() const {
    // Screen-sized labels have no extent in metres: they stay out of the drawing's bounds. The
    // others count by their text as it is drawn now, not by the place they were last given, so a
    // plot built again has the same rectangle; the items' own bounds add nothing their children lack.
    QRectF r;
    for (QGraphicsItem* g : items()) {
        if (g->flags() & QGraphicsItem::ItemIgnoresTransformations) continue;
        if (g->type() == PlotObjectItemType || g->type() == PlotHeadItemType) continue;
        const QRectF b = g->type() == PlotLabelItemType
                             ? g->mapRectToScene(static_cast<LabelItem*>(g)->QGraphicsSimpleTextItem::boundingRect())
                             : g->sceneBoundingRect();
        // Only a rectangle with neither width nor height is null, so a straight line still counts.
        if (!b.isNull()) r |= b;
    }
    return r;
}

// Adds a twentieth of the size on each side, but at least 0.3 m. A drawing of 10 by 4 gets margins
// of 0.5 and 0.3 and becomes 11 by 4.6. The minimum also gives an empty plot a rectangle with some
// size.
void Scene::resetSceneRect() {
    QRectF r = drawingBounds();
    const double mx = std::max(r.width() / 20, 0.3), my = std::max(r.height() / 20, 0.3);
    if (includeDatumInRect) r = r.isNull() ? QRectF(-0.05, -0.05, 0.1, 0.1) : r.united(QRectF(-0.05, -0.05, 0.1, 0.1));
    setSceneRect(r.x() - mx, r.y() - my, r.width() + 2 * mx, r.height() + 2 * my);
}

// One position per first channel, sorted by channel. A fixture with head items is represented by
// its heads, one without by itself. Items come bottom to top, so the topmost wins when two share a
// channel, and channel 0 is left out.
std::vector<HeadPlotPosition> Scene::headPositions() const {
    std::map<int, QPointF> by_channel;
    for (QGraphicsItem* g : items(Qt::AscendingOrder)) {
        if (!g->isVisible()) continue;
        Item* item = nullptr;
        if (g->type() == PlotHeadItemType) item = static_cast<Item*>(g);
        else if (g->type() == PlotObjectItemType && static_cast<ObjectItem*>(g)->isFixture) {
            bool has_heads = false;
            for (QGraphicsItem* c : g->childItems()) has_heads |= c->type() == PlotHeadItemType;
            if (!has_heads) item = static_cast<Item*>(g);
        }
        if (!item) continue;
        Vis::Element* e = item->element();
        if (!e || e->firstChannel() == 0) continue;
        by_channel[int(e->firstChannel())] = item->scenePos();
    }
    std::vector<HeadPlotPosition> out;
    for (const auto& [ch, p] : by_channel) out.push_back({ch, float(p.x()), float(p.y())});
    return out;
}

int Scene::fixtureItemCount() const {
    int n = 0;
    for (QGraphicsItem* g : items())
        if (g->type() == PlotObjectItemType && static_cast<ObjectItem*>(g)->isFixture) ++n;
    return n;
}

int Scene::labelledFixtureCount() const {
    // Only fixtures count: a truss or set piece labelled with its name gives no grid cell.
    int n = 0;
    for (QGraphicsItem* g : items())
        if (g->type() == PlotObjectItemType) {
            const auto* o = static_cast<ObjectItem*>(g);
            if (o->isFixture && !o->label->text().isEmpty()) ++n;
        }
    return n;
}

float Scene::heightForWidth(float width) const {
    const QRectF r = sceneRect();
    return r.width() > 0 ? float(width * r.height() / r.width()) : 0.f;
}

// Turns the plot if its shape does not match the page, then returns the largest area of the plot's
// proportions at the page's top left. A 12 by 6 plot on a 200 by 280 page is turned to 6 by 12;
// full width would need a height of 400, so it becomes 140 by 280.
QRectF Scene::fitToPage(const QRectF& area) {
    const QRectF r = sceneRect();
    // A square page or plot counts as upright.
    const bool areaWide = area.width() > area.height();
    // With landscape on, the rectangle is already turned, so the sides are compared the other way
    // round.
    const bool naturallyWide = projection.landscape ? r.height() > r.width() : r.width() > r.height();
    setLandscape(naturallyWide != areaWide);
    const float h = heightForWidth(float(area.width()));
    if (h <= area.height()) return QRectF(area.topLeft(), QSizeF(area.width(), h));
    // Read again, because the turn may have rebuilt the scene with another rectangle.
    const QRectF s = sceneRect();
    return QRectF(area.topLeft(), QSizeF(s.height() > 0 ? area.height() * s.width() / s.height() : 0, area.height()));
}

// The plot has no depth, so the point is put at depth 0: without an attach frame, plan point (2,
// 3) becomes room point (2, 0, 3), at height 0.
QVector3D Scene::planeToRoomPoint(const QPointF& p) const {
    return projection.fullMatrix.inverted().map(QVector3D(float(p.x()), float(p.y()), 0));
}

QVector3D Scene::planeToRoomDirection(const QVector3D& d) const {
    // A direction must not be shifted, hence the matrix without translation. In front view,
    // upwards on the plot, (0, -1, 0), becomes (0, 1, 0) in the room.
    return projection.viewAttachMatrix.inverted().mapVector(d);
}

bool Scene::anySelected(Vis::RoomObject& object) const {
    // Asks for element 0 even if the object reports no elements; a null answer is passed over.
    for (uint32_t i = 0; i < std::max<uint32_t>(object.elementCount(), 1); ++i)
        if (Vis::Element* e = object.elementByNumber(i); e && e->isSelected()) return true;
    return false;
}

void Scene::toggleExclusion(Vis::Element& e) { e.toggleExclusionInConsole(); }

}  // namespace Plot
