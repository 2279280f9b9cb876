/*
 * Draws the shared focus line on the plot and turns handle drags into changes of that line. A drag
 * reaches itemChange, which passes the step to handleMoved; this converts it to room directions
 * and writes the data. The data's lineChanged signal then runs updatePos, which projects the line
 * and places the handles. No position is kept here that the data doesn't decide, so the drawing
 * and the data can't drift apart. Both directions need the item to be in a Scene, whose projection
 * they use.
 */
#include "vis/plot/focus_line.h"

#include <cmath>

#include <QPen>

#include "vis/focus_line.h"
#include "vis/plot/scene.h"

namespace Plot {

namespace {

constexpr double deg = 57.29577951308232;

QPen cosmetic(const QColor& c, Qt::PenStyle style) {
    QPen p(c, 0, style, Qt::SquareCap, Qt::BevelJoin);
    p.setCosmetic(true);
    return p;
}

QPainterPath handle_path(int id) {
    QPainterPath p;
    const QRectF box(-7.5, -7.5, 15, 15);
    if (id < 2) {
        p.addRect(box);
    } else if (id == 2) {
        p.addEllipse(box);
    } else {
        p.moveTo(0, 0);
        p.lineTo(0, 52.5);
        p.closeSubpath();
        p.addEllipse(QRectF(-7.5, 52.5, 15, 15));
        p.addEllipse(QRectF(-5, 55, 10, 10));
    }
    return p;
}

// Degrees between two unit vectors, negative when the sign component is.
float signed_angle(const QVector3D& a, const QVector3D& b, float sign) {
    // Rounding can take the dot product of two unit vectors just past 1, where acos would give
    // NaN. A null vector gives 0 and so 90 degrees.
    const float d = std::clamp(QVector3D::dotProduct(a, b), -1.0f, 1.0f);
    const float angle = float(std::acos(d) * deg);
    return sign < 0 ? -angle : angle;
}

}  // namespace

FocusLineHandle::FocusLineHandle(int i, QGraphicsItem* parent) : QGraphicsPathItem(handle_path(i), parent), id(i) {
    setPen(cosmetic(QColor(255, 255, 0), Qt::SolidLine));
    setBrush(Qt::NoBrush);
    // Where handles overlap, the ends lie above the centre and the centre above the stick, so the
    // upper one gets the mouse first.
    setZValue(i < 2 ? 3 : i == 2 ? 2 : 1);
    setFlags(ItemIgnoresTransformations | ItemIsMovable | ItemSendsGeometryChanges);
}

QRectF FocusLineHandle::boundingRect() const {
    if (id == 3) return QRectF(-37.5, 7.5, 75, 127.5);
    // With shape() below this is also the grab area: a drawn box of 15 pixels can be caught within
    // a square of 75.
    return path().boundingRect().adjusted(-30, -30, 30, 30);
}

QPainterPath FocusLineHandle::shape() const {
    QPainterPath p;
    p.addRect(boundingRect());
    return p;
}

QVariant FocusLineHandle::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionChange && parentItem()) {
        // The handle stays: the data moves and places it again.
        if (auto* line = dynamic_cast<FocusLine*>(parentItem())) line->handleMoved(id, value.toPointF() - pos());
        // Read after handleMoved, so that a place updatePos has given the handle meanwhile is the
        // one kept.
        return pos();
    }
    return QGraphicsPathItem::itemChange(change, value);
}

FocusLine::FocusLine(QObject* parent) : QObject(parent) {
    setPen(cosmetic(Qt::white, Qt::DotLine));
    for (int i = 0; i < 4; ++i) handles[i] = new FocusLineHandle(i, this);
    Vis::FocusLineData* data = vis_get_focus_line_data();
    // Counted down again in the destructor; the two calls have to stay paired.
    data->incEditors();
    connect(data, &Vis::FocusLineData::lineChanged, this, &FocusLine::updatePos);
    updatePos();
}

FocusLine::~FocusLine() { vis_get_focus_line_data()->decEditors(); }

void FocusLine::updatePos() {
    auto* s = dynamic_cast<Scene*>(scene());
    // Outside a scene nothing is placed, so a line added to one needs a further updatePos or
    // lineChanged to show its position.
    if (!s) return;
    const Vis::FocusLineData* data = vis_get_focus_line_data();
    const QMatrix4x4& m = s->projection.fullMatrix;
    auto flat = [&](const QVector3D& v) {
        const QVector3D p = m.map(v);
        return QPointF(p.x(), p.y());
    };
    const QPointF p = flat(data->position), a = flat(data->lineStart), b = flat(data->lineEnd);
    QVector3D n(float(a.x() - p.x()), float(a.y() - p.y()), 0);
    n.normalize();
    const float angle = signed_angle(n, QVector3D(1, 0, 0), n.y());
    // Without this, setPos would report a move to itemChange, and placing the handles would write
    // to the data as if they were dragged.
    for (FocusLineHandle* h : handles) h->setFlag(ItemSendsGeometryChanges, false);
    handles[0]->setPos(a);
    handles[1]->setPos(b);
    handles[2]->setPos(p);
    handles[3]->setPos(p);
    handles[3]->setRotation(angle);
    for (FocusLineHandle* h : handles) h->setFlag(ItemSendsGeometryChanges, true);
    setLine(QLineF(a, b));
}

void FocusLine::handleMoved(int id, const QPointF& delta) {
    auto* s = dynamic_cast<Scene*>(scene());
    if (!s) return;
    Vis::FocusLineData* data = vis_get_focus_line_data();
    const QVector3D d = s->planeToRoomDirection(QVector3D(float(delta.x()), float(delta.y()), 0));
    QVector3D start = data->lineStart, end = data->lineEnd;
    switch (id) {
        // Only the centre is written; the code for direction and length below is not run.
        case 2: data->setPosition(data->position + d); return;
        case 0: start += d; break;
        case 1: end += d; break;
        case 3: {
            const double r = handles[3]->rotation() / deg;
            const QPointF t0(-60 * std::sin(r), 60 * std::cos(r));
            const QPointF t1 = t0 + delta;
            const float turn = float((std::atan2(t1.x(), t1.y()) - std::atan2(t0.x(), t0.y())) * deg);
            const QVector3D axis = s->planeToRoomDirection(QVector3D(0, 0, 1));
            QMatrix4x4 about;
            // The matrix applies the last step first: the centre goes to the origin, the turn is
            // made there, and the centre goes back.
            about.translate(data->position);
            about.rotate(turn, axis);
            about.translate(-data->position);
            start = about.map(start);
            end = about.map(end);
            break;
        }
        default: return;
    }
    // From here the two ends are turned into centre, two angles and length. With start (2, 0, 0)
    // and end (-2, 0, 0), u is (1, 0, 0) and c is (0, -1, 0), so zRotation is 0, yRotation 180 and
    // the length 4.
    const QVector3D u = (start - end).normalized();
    const QVector3D c = QVector3D::crossProduct(u, QVector3D(0, 0, 1)).normalized();
    const float zRotation = signed_angle(c, QVector3D(0, -1, 0), c.x());
    QMatrix4x4 unturn;
    // Takes the turn about the vertical out of u, so that the second angle is measured in the x-z
    // plane alone.
    unturn.rotate(-zRotation, 0, 0, 1);
    const QVector3D v = unturn.mapVector(u);
    const float yRotation = signed_angle(v, QVector3D(-1, 0, 0), v.z());
    data->setAll((start + end) / 2, yRotation, zRotation, start.distanceToPoint(end), true);
}

}  // namespace Plot
