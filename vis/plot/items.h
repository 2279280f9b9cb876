#pragma once
// The graphics items of the stage plot: one object item per room object (truss, set piece, fixture
// body) with its outline and label, and one head item per element cell of a multi-element fixture.
// Hover highlights, a click selects heads in the console, a design-mode drag moves the console's
// layout item.
#include <cstdint>

#include <QGraphicsPathItem>
#include <QGraphicsSimpleTextItem>

#include "vis/plot/plot_types.h"
#include "vis/room_object.h"

namespace Vis {
class Element;
class RoomObject;
}

namespace Plot {

class Scene;
class ObjectItem;

class LabelItem : public QGraphicsSimpleTextItem {
public:
    explicit LabelItem(QGraphicsItem* parent) : QGraphicsSimpleTextItem(parent) {}
    int type() const override { return PlotLabelItemType; }
    // Qt paints and repaints the label only inside this rectangle, in its own units (text pixels,
    // scaled or screen-sized); labelBounds is its place in the parent's units, for the parent's bounds.
    QRectF boundingRect() const override { return QGraphicsSimpleTextItem::boundingRect(); }
    void applyFontMode(bool small);
    // Text scaled with the drawing is centred on -labelOffset in the parent's units; screen-sized
    // text on labelOffset, hidden while its item (itemSize scene units high) is less high on screen
    // than 0.6 of the text's height.
    void place(Scene* scene, float itemSize, bool turned, float rotation);
    QRectF labelBounds;
    QPointF labelOffset;
};

class Item : public QGraphicsItem {
public:
    explicit Item(QGraphicsItem* parent = nullptr) : QGraphicsItem(parent) {}
    int type() const override { return PlotItemType; }

    void setObjectRef(uint32_t objectId, uint32_t elementIndex);
    Scene* plotScene() const;
    Vis::RoomObject* roomObject() const;
    Vis::Element* element() const;

    virtual void setSelectMode(SelectMode) {}
    virtual void refreshLook() = 0;
    virtual void setDisplayMode(DisplayMode);
    virtual void updateLabelFont() = 0;
    virtual void placeLabel() = 0;
    virtual void setRotationAndFlip(const PlotOrientation&) {}

    uint32_t objectId = 0;
    uint32_t elementIndex = 0;
    QPointF homePos;
    bool hovered = false;
    bool clickable = false;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};

class HeadItem : public Item {
public:
    HeadItem(float radius, uint32_t objectId, uint32_t elementIndex, QGraphicsItem* parent);
    HeadItem(float outerRadius, float innerRadius, uint32_t objectId, uint32_t elementIndex, QGraphicsItem* parent);
    int type() const override { return PlotHeadItemType; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override { return outline->shape(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    void setSelectMode(SelectMode mode) override;
    void refreshLook() override;
    void updateLabelFont() override { label->applyFontMode(true); }
    void placeLabel() override;
    void setLabelText(const QString& text);

    QGraphicsPathItem* outline;
    LabelItem* label;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void init();
    mutable QRectF cachedBounds;
    float pixelSize = 0;
    float pixelScale = 0;   // the view's scale pixelSize was measured at
};

class ObjectItem : public Item {
public:
    explicit ObjectItem(Vis::RoomObject& object);
    ~ObjectItem() override;
    int type() const override { return PlotObjectItemType; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    void setSelectMode(SelectMode mode) override;
    void refreshLook() override;
    void setDisplayMode(DisplayMode mode) override;
    void updateLabelFont() override { label->applyFontMode(isFixture); }
    void placeLabel() override;
    void setRotationAndFlip(const PlotOrientation& orientation) override;
    void setLabelText(const QString& text);
    void setOutlinePath(const QPainterPath& path);
    void setOutlineTransform(const QTransform& t) { outline->setTransform(t); }
    void setLabelOffset(const QPointF& offset);

    uint32_t roomObjectId = 0;
    bool isFixture = false;
    ObjectItem* parentObjectItem = nullptr;
    QGraphicsPathItem* outline;
    LabelItem* label;
    bool flipped = false;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    mutable QRectF cachedBounds;
    float pixelSize = 0;
    float pixelScale = 0;   // the view's scale pixelSize was measured at
};

}  // namespace Plot
