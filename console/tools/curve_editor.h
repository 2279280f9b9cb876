#pragma once
// The drawing surface of the curve editor: the handles of one curve, the curve drawn through them,
// and the axes, grid and per-cent labels around them. Scene x is the input level 0..255; scene y
// is 65535 minus the output level, so output 0 lies at the bottom.
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QString>
#include <cstdint>

#include "console/tools/curve_spline.h"

struct Curve;
using curve_t = Curve;
class QDebug;
class QGraphicsPathItem;
class QGraphicsSimpleTextItem;

namespace CurveEditor {
class Scene;
}

// One draggable control point of a curve.
class Handle : public QGraphicsItem {
public:
    static constexpr int handle_type = QGraphicsItem::UserType + 1;

    Handle(double x, double value, uint8_t cpt);
    ~Handle() override;

    double x() const { return x_; }
    double value() const { return value_; }
    uint8_t cpt() const { return cpt_; }
    void setCpt(uint8_t cpt) { cpt_ = cpt; update(); }
    void setPlace(double x, double value);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return handle_type; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    friend class CurveEditor::Scene;
    double x_, value_;
    uint8_t cpt_;
    double width_ = 10, height_ = 6000;
    CurveEditor::Scene* owner_ = nullptr;
};
QDebug operator<<(QDebug debug, const Handle& handle);

// The curve through the handles, sampled about every two device pixels.
class CurveItem : public QGraphicsItem {
public:
    CurveItem() = default;
    ~CurveItem() override = default;

    CurveSpline& spline() { return spline_; }
    const CurveSpline& spline() const { return spline_; }
    // Before the spline is replaced: its bounds are about to change.
    void prepareSplineChange();
    void setColour(const QColor& c);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    CurveSpline spline_;
    QColor colour_;
};

namespace CurveEditor {

class Scene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit Scene(QObject* parent = nullptr);
    ~Scene() override;

    const QList<Handle*>& handles() const { return handles_; }
    const QString& name() const { return name_; }
    // A record built from the handles: the sampled table (count 255), the handles and the name.
    curve_t curve();

signals:
    void hasSelectionChanged(bool hasSelection);
    void selectedXChanged(float x);
    void selectedYChanged(float y);
    void selectedTypeChanged(uint8_t cpt);
    void nameChanged(QString name);

public slots:
    void setCurve(const curve_t& curve);
    void setName(const QString& name);
    void clear();
    void addHandle();
    void addHandle(QPointF pos, uint8_t cpt);
    void removeSelectedHandles();
    void removeHandle(Handle* node, bool removeAll);
    void removeHandle(Handle* node) { removeHandle(node, false); }
    void emitSelectionValues();
    void requestHandleMove(Handle* handle, QPointF newPos);
    void spreadHandles();
    void colourSchemeChanged();
    void adjustSelectedX(int delta);
    void setSelectedX(float f);
    void adjustSelectedY(int delta);
    void setSelectedY(float f);
    void cycleSelectedY(bool shift);
    void adjustSelectedType(int ignored);

private:
    friend class ::Handle;
    void rebuildCurve();
    void handleDestroyed(Handle* handle);
    QList<Handle*> selectedHandles() const;

    QList<Handle*> handles_;
    CurveItem* curve_ = nullptr;
    QString name_;
    QGraphicsPathItem* diagonals_ = nullptr;
    QGraphicsPathItem* grid_ = nullptr;
    QGraphicsPathItem* axes_ = nullptr;
    QList<QGraphicsSimpleTextItem*> labels_;
};

// The scene stretched to fill the window.
class View : public QGraphicsView {
    Q_OBJECT
public:
    View(Scene* scene, QWidget* parent);

public slots:
    void colourSchemeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitScene();
};

// The scheme colours of the editor.
QColor background_colour();
QColor text_colour();
QColor grid_colour();
QColor handle_colour();
QColor selected_handle_colour();

}  // namespace CurveEditor
