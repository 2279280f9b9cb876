#pragma once
// The focus line on the stage plot: a dotted line between the shared focus line's end points with
// handles on both ends, the centre and a rotation stick. Dragging a handle writes the new line to
// the shared focus line data; every change of that data, from anywhere, moves the drawing again.
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QObject>

namespace Plot {

class FocusLine;

class FocusLineHandle : public QGraphicsPathItem {
public:
    FocusLineHandle(int id, QGraphicsItem* parent);
    int type() const override { return UserType + 4; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    int id;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};

class FocusLine : public QObject, public QGraphicsLineItem {
    Q_OBJECT
public:
    explicit FocusLine(QObject* parent = nullptr);
    ~FocusLine() override;

    FocusLineHandle* handle(int id) const { return id >= 0 && id < 4 ? handles[id] : nullptr; }
    void handleMoved(int id, const QPointF& delta);

public Q_SLOTS:
    void updatePos();

private:
    FocusLineHandle* handles[4];
};

}  // namespace Plot
