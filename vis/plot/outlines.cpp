#include "vis/plot/outlines.h"

#include <cmath>

#include "vis/fixture.h"
#include "vis/plot/items.h"
#include "vis/plot/projection.h"
#include "vis/room_object.h"
#include "vis/set_objects.h"

namespace Plot {

namespace {

// Which local axis of the object lies most nearly along the viewing direction.
ViewFace view_face(const Vis::RoomObject& o, const QMatrix4x4& viewAttach) {
    const QMatrix4x4 m = viewAttach * o.worldRotation;
    const float x = std::fabs(m.mapVector({1, 0, 0}).z()), y = std::fabs(m.mapVector({0, 1, 0}).z());
    const float z = std::fabs(m.mapVector({0, 0, 1}).z());
    if (y >= x && y >= z) return FaceTop;
    return x >= z ? FaceSide : FaceFront;
}

QSizeF face_size(const QVector3D& s, ViewFace f) {
    switch (f) {
        case FaceTop: return {s.x(), s.z()};
        case FaceSide: return {s.z(), s.y()};
        default: return {s.x(), s.y()};
    }
}

double plot_length(const Vis::RoomObject& o, const QMatrix4x4& viewAttach, const QVector3D& v) {
    const QVector3D p = (viewAttach * o.worldRotation).mapVector(v);
    return std::hypot(p.x(), p.y());
}

}  // namespace

QPainterPath fixtureSymbolPath(uint32_t symbol, const QVector3D& s, ViewFace face) {
    QPainterPath p;
    const double X = s.x(), Y = s.y(), Z = s.z();
    auto centred = [](double w, double h) { return QRectF(-w / 2, -h / 2, w, h); };
    switch (symbol) {
        case 1: case 2:
            if (face == FaceTop) p.addRect(centred(X, Z));
            else if (face == FaceSide) {
                p.addRect(centred(Z, Z));
                p.moveTo(-Z / 2, -Z / 8), p.lineTo(Z / 2, -Z / 8);
            } else {
                p.addRect(centred(X, Z));
                p.moveTo(-X / 2, -Z / 8), p.lineTo(X / 2, -Z / 8);
            }
            break;
        case 3: {
            const double q = std::min(X, Z);
            p.addRect(centred(X, Z));
            p.addEllipse(centred(0.74 * q, 0.74 * q));
            p.addEllipse(centred(0.9 * q, 0.74 * q));
            break;
        }
        case 4: {
            const double q = std::min(X, Z);
            p.addRect(centred(X, Z));
            p.addEllipse(centred(0.8 * q, 0.8 * q));
            break;
        }
        case 5: {
            const double q = std::min(X, Z);
            p.addRect(centred(X, Z));
            p.addEllipse(centred(0.6 * q, 0.6 * q));
            p.addEllipse(centred(0.8 * q, 0.8 * q));
            break;
        }
        case 6: {
            const double q = std::min(X, Y);
            p.addRect(centred(X, Y));
            p.addEllipse(centred(0.96 * q, 0.5 * q));
            break;
        }
        case 7: p.addRect(centred(X, Y)); break;
        default: break;
    }
    return p;
}

void addTrussLattice(QPainterPath& path, const QRectF& r) {
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    path.moveTo(x, y);
    // No lattice for a flat or upside-down rectangle, a bay count past the cap, or a bay that does
    // not move the walk forward in single precision: the top edge alone.
    const double n = h > 0 ? std::floor(w / h) : 0;
    const float bay = n >= 1 && n <= max_truss_bays ? float(w / n) : 0.f;
    if (bay <= 0 || float(x) + bay == float(x)) {
        path.lineTo(x + w, y);
        return;
    }
    bool odd = false;
    int steps = 0;
    for (float e = float(x) + bay; x + w > e && steps < max_truss_bays; e += bay, ++steps) {
        odd = !odd;
        if (odd) {
            path.lineTo(e, y);
        } else {
            path.moveTo(e, y + h);
            path.lineTo(e - bay, y);
            path.moveTo(e, y + h);
        }
    }
    if (steps == 0) path.lineTo(x + w, y);
    else path.lineTo(x + w, odd ? y + h : y);
}

QPainterPath curvedTrussBand(float radius, float width, float angle) {
    QPainterPath p;
    if (!(angle > 0) || !(width > 0) || !(radius > 0)) return p;
    const float a = std::min(angle, 360.f);
    const QRectF outer(-radius, -radius, 2 * radius, 2 * radius);
    const float ri = std::max(radius - width, 0.f);
    const QRectF inner(-ri, -ri, 2 * ri, 2 * ri);
    // Screen y runs down: the arc's middle (local +z) lies at 270 degrees of the path's angles.
    p.arcMoveTo(outer, 270 - a / 2);
    p.arcTo(outer, 270 - a / 2, a);
    p.arcTo(inner, 270 + a / 2, -a);
    p.closeSubpath();
    // The bays: radial struts across the band, capped.
    const double arc_length = a * M_PI * 2 * radius / 360;
    const int k = int(std::min<double>(std::floor(arc_length / width), max_truss_bays));
    for (int i = 1; i < k; ++i) {
        const double t = (270 - a / 2 + a * i / k) * M_PI / 180;
        p.moveTo(radius * std::cos(t), -radius * std::sin(t));
        p.lineTo(ri * std::cos(t), -ri * std::sin(t));
    }
    return p;
}

ObjectItem* createObjectItem(Vis::RoomObject& o, const Projection& projection) {
    auto* item = new ObjectItem(o);
    const uint32_t type = o.typeCode();
    if (type & 0x10000) item->setZValue(-1);
    const QMatrix4x4& va = projection.viewAttachMatrix;
    const ViewFace face = view_face(o, va);
    const QSizeF fs = face_size(o.size, face);
    const double w = fs.width(), h = fs.height();
    QPainterPath path;
    switch (o.renderKind()) {
        case 0: {
            auto* curved = dynamic_cast<Vis::CurvedTruss*>(&o);
            const float t = std::min(o.size.y(), o.size.z());
            if (curved && face == FaceTop)
                path = curvedTrussBand(std::max(curved->arcWidth, curved->arcDepth) / 2, t, curved->arcAngle);
            else if (curved) {
                const QRectF r(-w / 2, -h, w, h);
                path.addRect(r);
                addTrussLattice(path, r);
            }
            break;
        }
        case 1:
            if (type == 0x502 || ((type == 0x503 || type == 0x504) && face == FaceTop)) path.addEllipse(QRectF(-w / 2, -h / 2, w, h));
            else if (type == 0x504) {
                path.moveTo(-w / 2, -h / 2), path.lineTo(0, h / 2), path.lineTo(w / 2, -h / 2);
                path.closeSubpath();
            } else path.addRect(QRectF(-w / 2, -h / 2, w, h));
            break;
        case 2: break;
        case 6: {
            const double d = std::max(plot_length(o, va, {o.size.x(), 0, 0}), double(o.size.y()));
            path.addRect(QRectF(-d / 2, -o.size.z() / 2, d, o.size.z()));
            break;
        }
        case 9: {
            path.setFillRule(Qt::WindingFill);
            double d = o.size.y(), t = o.size.z();
            if (face != FaceSide) {
                d = std::max(double(o.size.y()), plot_length(o, va, {o.size.x(), 0, 0}));
                t = face == FaceTop ? o.size.z() : o.size.y();
            }
            const QRectF r = face == FaceTop ? QRectF(-d / 2, -t / 2, d, t) : QRectF(-d / 2, 0, d, t);
            if (face != FaceTop) item->setLabelOffset(QPointF(0, -t / 2));
            path.addRect(r);
            addTrussLattice(path, r);
            break;
        }
        default:
            if (o.isFixture()) {
                // Fixture bodies: the round-lens symbol; heads of multi-cell fixtures in a row.
                path = fixtureSymbolPath(4, o.size, face);
                item->setObjectRef(o.itemId, 0);
                const uint32_t n = o.elementCount() > 0 ? o.elementCount() - 1 : 0;
                if (n > 2 && face == FaceTop) {
                    const double step = w / n, r = std::max(0.01, std::min(step, h) * 0.4);
                    for (uint32_t i = 1; i <= n; ++i) {
                        auto* head = new HeadItem(float(r), o.itemId, i, item);
                        head->homePos = QPointF(-w / 2 + step * (i - 0.5), 0);
                        head->setPos(head->homePos);
                    }
                }
            }
            break;
    }
    item->setOutlinePath(path);
    const QPointF pos = o.plotPoint(projection.fullMatrix);
    item->homePos = pos;
    item->setPos(pos);
    const auto [flip, rotation] = o.plotOrientation(va, projection.landscape);
    item->setRotationAndFlip(flip, rotation);
    return item;
}

}  // namespace Plot
