#pragma once
// The view of a stage plot: zoom relative to the whole plot fitted into the viewport, scroll
// positions that survive a re-fit, edge scrolling while dragging, wheel, pan and pinch, and the
// theme's ground, measuring frame, datum cross and rubber band painted around the scene.
#include <QGraphicsView>

#include "vis/plot/plot_types.h"

class QGestureEvent;

namespace Plot {

class Scene;

class View : public QGraphicsView {
    Q_OBJECT
public:
    View(Scene* shown, QWidget* parent = nullptr);

    Scene* plotScene() const { return scene; }
    float scaleFactor = 1, maxScaleFactor = 1, baseScale = 1, requestedScaleFactor = 1;
    int hScroll = 0, vScroll = 0;
    QPointF pixelsPerUnit;

Q_SIGNALS:
    void scaleFactorChanged(float scaleFactor);

public Q_SLOTS:
    void resetScaleFactor();
    void setScaleFactor(float f, bool force);
    void setScaleFactor(float f) { setScaleFactor(f, false); }
    void setHScroll(int v);
    void setVScroll(int v);
    void adjustScaleFactor(int i);
    void bumpScaleFactor(bool up);
    void scrollTime();
    void fitToSelected();
    void readBaseScaleFactor();
    void readScaleFactor();
    void setSelectMode(Plot::SelectMode s);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    bool roomBuilt() const;
    void handleGestureEvent(QGestureEvent* event);
    void applyPanGesture(const QPointF& delta);
    // A pinch step, damped to a third.
    void applyPinchGesture(double scale);

    Scene* scene;
    int edgeScrollTimer = 0;
    int hEdge = 0, vEdge = 0;
};

}  // namespace Plot
