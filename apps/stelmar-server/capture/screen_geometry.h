#pragma once
// Places a feed's capture area on its screen with the mouse: a half-transparent live screen shot,
// the feed's captured image inside the area, and the area as a dashed rectangle with eight
// handles. A drag only asks for an area (areaChanged); the feed decides, and the accepted area
// comes back through setArea. Scene units are pixels of the chosen screen.
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPen>
#include <QRect>
#include <vector>

class QGraphicsPixmapItem;

namespace ScreenCapture {

class ScreenGeometryHandle : public QGraphicsRectItem {
public:
    // 0 is the area itself; 1 to 8 the handles, clockwise from the top-left corner.
    ScreenGeometryHandle(int index, const QPen& normal, const QPen& hover, QGraphicsItem* parent = nullptr);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

    int handleIndex;
    QPen normalPen, hoverPen;

private:
    void dragHandle(QPointF delta);
};

class ScreenGeometryScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit ScreenGeometryScene(QObject* parent = nullptr);

signals:
    void areaChanged(QRect area);

public slots:
    void setScreen(uint screen);
    void setArea(QRect area);
    void adjustArea(int left, int top, int right, int bottom);
    void setPixmap(QPixmap pixmap);
    void setHandleSize(float size);
    void grabScreenShot();
    // The scale at which the screen shot fits a view of this size; the handles keep 6 view pixels.
    float setViewport(QSizeF size);
    void updateSizes();
    void positionItems();

protected:
    void timerEvent(QTimerEvent* event) override;

public:
    float baseHandleSize = 6.0f;
    std::vector<ScreenGeometryHandle*> handleItems;
    QGraphicsPixmapItem* screenShotItem = nullptr;
    QGraphicsPixmapItem* previewItem = nullptr;
    float handleSize = 0.0f;
    unsigned screenIndex = 0;
    QRect area{QPoint(0, 0), QPoint(-1, -1)};

private:
    void applyHandleSize(float size);

    float last_scale_ = 1.0f;
};

class ScreenGeometryView : public QGraphicsView {
public:
    using QGraphicsView::QGraphicsView;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace ScreenCapture
