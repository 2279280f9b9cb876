/*
 * Shows room objects and their element cells as outlines with labels, and turns hover, clicks and
 * drags into changes of look, selection or layout. Items hold ids rather than pointers and look up
 * their object through the Scene, so outside a scene most methods do nothing; entering one
 * registers the item there. refreshLook picks colours and text from the scene's modes,
 * setLabelText passes changed text to placeLabel, and LabelItem::place works out position and
 * bounds. The bounds are cached, so whatever alters outline or label has to announce the change to
 * Qt and empty the cache.
 */
#include "vis/plot/items.h"

#include <algorithm>
#include <cmath>

#include <QBrush>
#include <QFont>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPen>

#include "vis/element.h"
#include "vis/fixture.h"
#include "vis/layout_move.h"
#include "vis/plot/scene.h"
#include "vis/room.h"

namespace Plot {

namespace {

QPen outline_pen(const QColor& c) {
    QPen p(c, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setCosmetic(true);
    return p;
}

// refreshLook runs on each hover change, so an unchanged pen is left alone to spare a repaint.
// Comparing the colour is enough because the outlines get their pens from outline_pen.
void set_pen_if_changed(QGraphicsPathItem* outline, const QColor& c) {
    if (outline->pen().color() != c) outline->setPen(outline_pen(c));
}

// The outline's height in scene units as the first view shows it. Measured in whole pixels, it is
// only as good as the zoom it was taken at: a head measured before the view was fitted (at one
// pixel a metre) would count as a metre high, so the items measure again at every new zoom.
float measured_pixel_size(const QGraphicsPathItem* outline, Scene* s) {
    // Needs at least one view and a viewScale other than 0; the callers check for the view. Rows
    // 10 to 49 make 40 pixels, which at a scale of 50 is 0.8 scene units.
    const QRect r = s->views().front()->mapFromScene(outline->boundingRect()).boundingRect();
    return float((r.bottom() - r.top() + 1) / double(s->viewScale));
}

}  // namespace

// Labels

void LabelItem::applyFontMode(bool small) {
    // Qt has to hear of a change of bounds before it happens. The label is not placed again here,
    // so placeLabel has to follow for position and labelBounds to fit the new font.
    prepareGeometryChange();
    auto* s = dynamic_cast<Scene*>(scene());
    if (!s) return;
    if (s->transformText) {
        setFlag(ItemIgnoresTransformations, false);
        QFont f = font();
        // At the scale of 0.01 set below, these sizes come to 0.12 and 0.3 scene units.
        const int px = small ? 12 : 30;
        if (f.pixelSize() != px) {
            f.setPixelSize(px);
            setFont(f);
        }
        if (scale() != 0.01) setScale(0.01);
    } else {
        setFlag(ItemIgnoresTransformations, true);
        // place may have turned the label by 180 degrees while text was scaled with the drawing;
        // screen-sized text stands upright.
        if (rotation() != 0) setRotation(0);
        if (scale() != 1) setScale(1);
        if (font() != s->font()) setFont(s->font());
    }
}

// turned counts only for text scaled with the drawing; itemSize and rotationDegrees only for
// screen-sized text.
void LabelItem::place(Scene* s, float itemSize, bool turned, float rotationDegrees) {
    const QRectF t = QGraphicsSimpleTextItem::boundingRect();
    if (s->transformText) {
        setVisible(true);
        const double w = t.width(), h = t.height();
        // The position is that of the text's top left corner. Text of 200 by 40 pixels is 2 by 0.4
        // units, so it starts at (-1, -0.2); turned by 180 degrees it runs back from (1, 0.2) and
        // covers the same area.
        if (turned) {
            setPos(w / 200 - labelOffset.x(), h / 200 - labelOffset.y());
            setRotation(180);
        } else {
            setPos(-w / 200 - labelOffset.x(), -h / 200 - labelOffset.y());
            setRotation(0);
        }
        labelBounds = QRectF(0, 0, w / 100, h / 100);
    } else {
        const QList<QGraphicsView*> views = s->views();
        // Pixels can't be converted without a view, so the label keeps its former place.
        if (views.isEmpty()) return;
        const int W = qRound(t.width()), H = qRound(t.height());
        // For text 20 pixels high the limit is 12: an item of 0.8 units is 8 pixels high at scale
        // 10 and loses its label, and 16 pixels at scale 20 and shows it.
        if (itemSize * s->viewScale < 0.6 * H) {
            setVisible(false);
        } else {
            setVisible(true);
            // Half the text's pixels in the parent's units.
            QPointF half = views.front()->mapToScene(QPoint(W / 2, H / 2)) - s->viewOrigin;
            // For a label on a nested item the offset has to be in that item's axes. Subtracting
            // two mapped points cancels the translation and leaves only rotation and scale.
            if (parentItem() && parentItem()->parentItem()) half = mapFromScene(half) - mapFromScene(s->viewOrigin);
            const double ox = half.x(), oy = half.y();
            QTransform turn;
            // The text ignores its item's rotation but its position does not, so the offset is
            // turned back by the same angle to keep the text centred.
            turn.rotate(-rotationDegrees);
            setPos(turn.map(QPointF(-ox, -oy)) + labelOffset);
            // The bounds are the box around the four turned corners: at 90 degrees a text 2 wide
            // and 0.4 high takes 0.4 by 2 in the parent's axes.
            double x0 = 999999, y0 = 999999, x1 = -999999, y1 = -999999;
            for (const QPointF& c : {QPointF(-ox, -oy), QPointF(ox, -oy), QPointF(ox, oy), QPointF(-ox, oy)}) {
                const QPointF r = turn.map(c);
                x0 = std::min(x0, r.x());
                y0 = std::min(y0, r.y());
                x1 = std::max(x1, r.x());
                y1 = std::max(y1, r.y());
            }
            labelBounds = QRectF(QPointF(x0, y0), QPointF(x1, y1)).translated(labelOffset);
        }
    }
    update();
}

// Item

void Item::setObjectRef(uint32_t id, uint32_t index) {
    // itemChange registers and unregisters the item under these two numbers, so they have to be
    // set before it enters a scene and stay the same while it is there.
    objectId = id;
    elementIndex = index;
}

Scene* Item::plotScene() const { return dynamic_cast<Scene*>(scene()); }

Vis::RoomObject* Item::roomObject() const {
    // Looked up afresh at each call, so no pointer to a room object is held. Callers have to
    // expect null, as for an item outside a scene or with id 0.
    Scene* s = plotScene();
    if (!s || !s->room || objectId == 0) return nullptr;
    return s->room->object(objectId);
}

Vis::Element* Item::element() const {
    Vis::RoomObject* o = roomObject();
    return o ? o->elementByNumber(elementIndex) : nullptr;
}

void Item::setDisplayMode(DisplayMode) {
    // The argument is not used: refreshLook reads the mode from the scene, which therefore has to
    // hold the new one already.
    refreshLook();
    update();
}

void Item::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    Scene* s = plotScene();
    if (!s) return;
    const SelectMode m = s->selectMode;
    // In design mode each item lights up; in the selecting modes only those tied to an object id.
    // With SelectNone nothing does.
    if (m == SelectItems) hovered = true;
    else if ((m == SelectElementsAndFixtures || m == SelectWholeFixtures || m == SubSelectFixtures) && objectId != 0)
        hovered = true;
    refreshLook();
}

void Item::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    hovered = false;
    refreshLook();
}

// A press either changes the console's selection and is accepted, or goes to Qt's own handling,
// which ignores it for items neither selectable nor movable, so that an item beneath can get it.
void Item::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    Scene* s = plotScene();
    if (!s) return QGraphicsItem::mousePressEvent(event);
    const bool additive = event->modifiers() & Qt::ShiftModifier;
    switch (s->selectMode) {
        case SelectElementsAndFixtures: {
            if (Vis::Element* e = element()) {
                // While only selected fixtures are shown, a click toggles an exclusion and leaves
                // the selection itself alone.
                if (s->filter == FilterSelected) s->toggleExclusion(*e);
                else if (e->isSelected()) e->selectInConsole(false, false);
                else e->selectInConsole(true, additive);
            }
            event->accept();
            return;
        }
        case SelectWholeFixtures:
        case SubSelectFixtures: {
            // Element 0 stands for the whole fixture, whichever item was hit. Heads aren't
            // clickable in these modes, so a press on one passes on to the item below.
            Vis::RoomObject* o = roomObject();
            Vis::Element* head = o ? o->elementByNumber(0) : nullptr;
            if (!head || !clickable) return QGraphicsItem::mousePressEvent(event);
            if (s->filter == FilterSelected) s->toggleExclusion(*head);
            else if (head->isSelected()) head->setSelected(false, false);
            else head->setSelected(true, additive);
            event->accept();
            return;
        }
        // In design mode this is what starts Qt's own selecting and dragging, with the flags
        // ObjectItem::setSelectMode has set.
        default: return QGraphicsItem::mousePressEvent(event);
    }
}

QVariant Item::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (objectId != 0) {
        // Before the change scene() still gives the old scene, and afterwards the new one, so the
        // item is taken out of the first and entered in the second. Leaving for no scene only
        // unregisters.
        if (change == ItemSceneChange) {
            if (Scene* s = plotScene()) s->unregisterItem(objectId, elementIndex, this);
        } else if (change == ItemSceneHasChanged) {
            if (Scene* s = plotScene()) s->registerItem(objectId, elementIndex, this);
        }
    }
    return QGraphicsItem::itemChange(change, value);
}

// Heads

HeadItem::HeadItem(float radius, uint32_t id, uint32_t index, QGraphicsItem* parent)
    : Item(parent), outline(new QGraphicsPathItem(this)), label(new LabelItem(this)) {
    QPainterPath p;
    p.addEllipse(QPointF(0, 0), radius, radius);
    outline->setPath(p);
    setObjectRef(id, index);
    init();
}

HeadItem::HeadItem(float outerRadius, float innerRadius, uint32_t id, uint32_t index, QGraphicsItem* parent)
    : Item(parent), outline(new QGraphicsPathItem(this)), label(new LabelItem(this)) {
    QPainterPath p;
    // With the odd-even rule the inner circle is a hole in the ring; with an inner radius of 0.01
    // or less a plain disc is drawn.
    p.setFillRule(Qt::OddEvenFill);
    p.addEllipse(QPointF(0, 0), outerRadius, outerRadius);
    if (innerRadius > 0.01f) p.addEllipse(QPointF(0, 0), innerRadius, innerRadius);
    outline->setPath(p);
    update();
    setObjectRef(id, index);
    init();
}

void HeadItem::init() {
    outline->setPen(outline_pen(Qt::white));
    outline->setBrush(Qt::NoBrush);
    label->setVisible(false);
    setAcceptHoverEvents(true);
    clickable = true;
    // Does nothing while the head is outside a scene; itemChange repeats it on entry.
    refreshLook();
}

QRectF HeadItem::boundingRect() const {
    // A width of 0 marks the cache as empty. The label's bounds are included because Qt takes the
    // item's extent from here.
    if (cachedBounds.width() == 0) cachedBounds = outline->boundingRect() | label->labelBounds;
    return cachedBounds;
}

void HeadItem::setSelectMode(SelectMode mode) {
    const bool on = mode == SelectElementsAndFixtures;
    // Outside the element mode a head takes no hover events, so the fixture's body beneath it can
    // have them.
    setAcceptHoverEvents(on);
    clickable = on;
}

void HeadItem::refreshLook() {
    Scene* s = plotScene();
    if (!s) return;
    const Theme& theme = *s->projection.theme;
    Vis::Element* e = element();
    if (e) {
        // Flags of 0 give the plain look, whatever the element's state. In design mode the head
        // follows its parent's hover, as it gets no hover events of its own.
        if (s->selectMode == SelectNone) set_pen_if_changed(outline, theme.elementColour(0, false, false, false));
        else if (s->selectMode != SelectItems) set_pen_if_changed(outline, theme.elementColour(e->flags, hovered, false, false));
        else if (auto* p = dynamic_cast<Item*>(parentItem()))
            set_pen_if_changed(outline, theme.elementColour(e->flags, p->hovered, false, false));
        const bool order = s->displayMode == DisplayHeadNumbersAndOrder || s->displayMode == DisplaySelectionOrder;
        if (order && e->isSelected()) {
            label->setBrush(theme.labelColour(e->flags, s->displayMode));
            setLabelText(QString::number(e->selectionNumber));
            label->setVisible(true);
        } else {
            // Emptied as well, so that placing the labels again shows no stale order number.
            label->setVisible(false);
            setLabelText(QString());
        }
    }
    // Under this filter the body is visible only while one of its elements is selected, so a
    // change in a head can show or hide it.
    if (s->filter == FilterSelected && parentItem() && parentItem()->type() == PlotObjectItemType)
        static_cast<ObjectItem*>(parentItem())->refreshLook();
}

void HeadItem::placeLabel() {
    prepareGeometryChange();
    Scene* s = plotScene();
    if (!s) return;
    // Text scaled with the drawing needs no size in pixels. Otherwise the size is measured at
    // first use and again when the scale differs from the one it was taken at.
    if (!s->transformText && (pixelSize == 0 || pixelScale != s->viewScale) && !s->views().isEmpty()) {
        pixelSize = measured_pixel_size(outline, s);
        pixelScale = s->viewScale;
    }
    // The numbers of a fixture the page shows upside down turn with its own label to read upright.
    if (const Vis::RoomObject* o = roomObject()) label->place(s, pixelSize, o->labelFlipped != 0, float(rotation()));
    // Emptied last, since a call of boundingRect on the way could have filled the cache with the
    // old label bounds.
    cachedBounds = QRectF();
}

void HeadItem::setLabelText(const QString& text) {
    // Placing is skipped for equal text, so a change of font or zoom needs a placeLabel call of
    // its own.
    if (label->text() == text) return;
    label->setText(text);
    placeLabel();
}

QVariant HeadItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    // The element can be looked up only through a scene, so this is the first point where the head
    // can get its real colour.
    if (change == ItemSceneHasChanged) refreshLook();
    return Item::itemChange(change, value);
}

// Objects

ObjectItem::ObjectItem(Vis::RoomObject& object)
    : outline(new QGraphicsPathItem(this)), label(new LabelItem(this)) {
    // Kept apart from objectId, which stays 0 until setObjectRef is called. Until then element()
    // is null, and the item is coloured as a plain object.
    roomObjectId = object.itemId;
    isFixture = object.isFixture();
    outline->setPen(outline_pen(Qt::white));
    outline->setBrush(Qt::NoBrush);
    setAcceptHoverEvents(true);
    setToolTip(object.name);
}

ObjectItem::~ObjectItem() {
    // Has to happen here, where scene() still answers: Qt takes the item out of its scene only in
    // the base destructor, when this class's part is gone.
    if (Scene* s = plotScene()) s->removeItemFromMap(roomObjectId);
}

QRectF ObjectItem::boundingRect() const {
    // Uses the outline's transform because setRotationAndFlip mirrors the outline there and not
    // the item itself.
    if (cachedBounds.width() == 0) cachedBounds = outline->transform().mapRect(outline->boundingRect()) | label->labelBounds;
    return cachedBounds;
}

QPainterPath ObjectItem::shape() const {
    QPainterPath p = outline->transform().map(outline->shape());
    // An item with an empty outline still gets an area the mouse can hit.
    if (p.isEmpty()) p.addRect(outline->transform().mapRect(outline->boundingRect()));
    return p;
}

void ObjectItem::setSelectMode(SelectMode mode) {
    switch (mode) {
        case SelectElementsAndFixtures:
        case SelectWholeFixtures: clickable = isFixture; setVisible(true); break;
        case SubSelectFixtures: {
            Vis::Element* e = element();
            clickable = isFixture;
            // Fixtures without a selected element are hidden, those without an element as well;
            // other objects stay in view.
            setVisible(!isFixture || (e && e->isSelected()));
            break;
        }
        default: clickable = false; setVisible(true); break;
    }
    const bool design = mode == SelectItems;
    // With these flags off, setPos is not reported to itemChange, so placing items outside design
    // mode writes nothing to the layout.
    setFlag(ItemIsSelectable, design);
    setFlag(ItemIsMovable, design);
    setFlag(ItemSendsScenePositionChanges, design);
    update();
}

void ObjectItem::refreshLook() {
    Scene* s = plotScene();
    if (!s || !s->room) return;
    Vis::RoomObject* object = s->room->object(roomObjectId);
    if (!object) return;
    s->captureViewMapping();
    const Theme& theme = *s->projection.theme;
    Vis::Element* e = element();
    const bool marked = object->plotFlag != 0;
    const bool selected = isSelected();
    QColor c;
    switch (s->selectMode) {
        case SelectNone: c = e ? theme.elementColour(0, false, false, false) : theme.objectColour(marked, false, false); break;
        case SelectItems:
            // The two theme calls take their flags in different orders: hovered, marked, selected
            // for an element, but marked, selected, hovered for an object.
            c = e ? theme.elementColour(e->flags, hovered, marked, selected) : theme.objectColour(marked, selected, hovered);
            break;
        default: c = e ? theme.elementColour(e->flags, hovered, marked, false) : theme.objectColour(marked, false, hovered); break;
    }
    // Only this filter sets the visibility here. When it ends, setSelectMode is what shows hidden
    // items again.
    if (s->filter == FilterSelected) setVisible(!e || s->anySelected(*object));
    set_pen_if_changed(outline, c);
    if (e) {
        label->setBrush(theme.labelColour(e->flags, s->displayMode));
        setLabelText(object->label(s->displayMode, s->textOptions));
    } else if (!isFixture) {
        // Trusses and pipes carry their name, and in the rigging views their trim height.
        label->setBrush(theme.labelColour(0, s->displayMode));
        setLabelText(object->label(s->displayMode, s->textOptions));
    }
}

void ObjectItem::setDisplayMode(DisplayMode mode) {
    // Cleared first, so that leaving the gel display, or losing the gel, removes the old fill.
    outline->setBrush(Qt::NoBrush);
    if (mode == DisplayGels) {
        if (const Vis::RoomObject* o = roomObject()) {
            const Vis::RoomObject::ColourFilter gel = o->colourFilter();
            const QVector3D g(gel.red, gel.green, gel.blue);
            const float sq = g.lengthSquared();
            // Black (0) and full white (3) count as no gel and stay unfilled. A gel of (1, 0.5, 0)
            // gives 1.25 and is filled with (255, 127, 0).
            if (sq > 0 && sq < 3) outline->setBrush(QColor(int(g.x() * 255), int(g.y() * 255), int(g.z() * 255)));
        }
    }
    Item::setDisplayMode(mode);
}

void ObjectItem::placeLabel() {
    prepareGeometryChange();
    Scene* s = plotScene();
    if (!s) return;
    if (!s->transformText && (pixelSize == 0 || pixelScale != s->viewScale) && !s->views().isEmpty()) {
        pixelSize = measured_pixel_size(outline, s);
        pixelScale = s->viewScale;
    }
    // Goes by roomObjectId, so that objects without an element reference get their label placed
    // too.
    if (const Vis::RoomObject* o = s->room ? s->room->object(roomObjectId) : nullptr)
        label->place(s, pixelSize, o->labelFlipped != 0, float(rotation()));
    cachedBounds = QRectF();
}

void ObjectItem::setRotationAndFlip(const PlotOrientation& o) {
    if (o.rotation == float(rotation()) && o.flipped == flipped) return;
    setRotation(o.rotation);
    if (o.flipped != flipped) {
        flipped = o.flipped;
        // Mirrors the transform the outline has now, so a second flip undoes the first. Setting
        // another transform from outside would drop the mirroring while flipped still says it is
        // there. The label is a separate child and stays readable.
        setOutlineTransform(QTransform(outline->transform()).scale(1, -1));
    }
    // The label has to be placed again even if its text is the same, because its offset and bounds
    // depend on the rotation.
    pixelSize = 0;
    placeLabel();
}

void ObjectItem::setLabelText(const QString& text) {
    if (label->text() == text) return;
    label->setText(text);
    placeLabel();
}

void ObjectItem::setOutlinePath(const QPainterPath& path) {
    prepareGeometryChange();
    outline->setPath(path);
    cachedBounds = QRectF();
    // Forces a new measurement at the next placeLabel, since the old height belonged to the former
    // path.
    pixelSize = 0;
}

void ObjectItem::setLabelOffset(const QPointF& o) {
    if (std::fabs(o.x() - label->labelOffset.x()) <= 1e-12 && std::fabs(o.y() - label->labelOffset.y()) <= 1e-12) return;
    label->labelOffset = o;
    placeLabel();
}

QVariant ObjectItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionChange) {
        const QPointF p = value.toPointF();
        // A move to homePos is the plot putting the item in its place, not a drag, and must not be
        // written back. homePos therefore has to be set before setPos.
        const bool own = std::fabs(p.x() - homePos.x()) <= 1e-12 && std::fabs(p.y() - homePos.y()) <= 1e-12;
        Scene* s = plotScene();
        // With the parent selected as well, only the parent reports the move, so the child's
        // layout isn't changed separately.
        if (!own && s && !(parentObjectItem && parentObjectItem->isSelected())) {
            // The step is taken from the current position, so each event passes on only its own
            // part of the drag: from (1, 2) to (1.5, 2) it is (0.5, 0, 0).
            const QVector3D d(float(p.x() - pos().x()), float(p.y() - pos().y()), 0);
            vis_set_head_position(roomObjectId, s->planeToRoomDirection(d), true, false);
            s->itemMoved();
        }
        return p;
    }
    // The design mode's colours depend on Qt's selected state, which no other call here watches.
    if (change == ItemSelectedHasChanged) refreshLook();
    return Item::itemChange(change, value);
}

}  // namespace Plot
