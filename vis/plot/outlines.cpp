/*
 * Turns room objects into plot items: an outline path, child items for lens heads, a position and
 * a rotation. createObjectItem is the way in and switches on the render kind: kind 0 goes to
 * setCurvedTrussOutline, fixtures without a case of their own go to buildFixtureOutline, and the
 * others are drawn on the spot. fixtureSymbolPath remembers the body rectangle it drew, so that
 * the two mark functions can sit on its edges. Truss outlines get their border first and their
 * zig-zag bays second. No state is kept between calls: paths are appended to or returned.
 */
#include "vis/plot/outlines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "vis/fixture.h"
#include "vis/plot/items.h"
#include "vis/plot/projection.h"
#include "vis/room_object.h"
#include "vis/set_objects.h"

namespace Plot {

namespace {

// Declared ahead because buildFixtureOutline draws brackets with it before its definition further
// down.
void polyline(QPainterPath& p, std::initializer_list<QPointF> points, bool closed);

// Turns a local vector into the view and drops the depth component, which leaves the foreshortened
// length. With matrices that only rotate, a unit axis lying in the plot's plane gives 1 and one
// pointing straight along the view gives 0. mapVector ignores translation, so positions play no
// part.
double plot_length(const Vis::RoomObject& o, const QMatrix4x4& viewAttach, const QVector3D& v) {
    const QVector3D p = (viewAttach * o.worldRotation).mapVector(v);
    return std::hypot(p.x(), p.y());
}


// One head item per cell of every element (numbered from 1), at the cell's plan position; the
// rings of symbol 7 grow with the running cell number so that nested cells stay apart.
void add_element_cells(ObjectItem* item, const Vis::Fixture& f, bool rings, bool flipped) {
    const QPointF offset = f.elementOffset();
    const double n = double(f.elements.size());
    uint32_t k = 0;
    for (size_t i = 0; i < f.elements.size(); ++i) {
        const Vis::LightElement& e = f.elements[i];
        for (const QVector3D& c : e.cellPositions) {
            ++k;
            // k counts cells while n counts elements. With four one-cell elements of lens radius
            // 0.1, the second cell passes 0.05 and 0.028: the latter is the first cell's 0.025
            // plus a gap of 0.003.
            HeadItem* head = rings ? new HeadItem(float(e.lensRadius * k / n), float(e.lensRadius * (k - 1) / n + 0.003),
                                                  f.itemId, uint32_t(i + 1), item)
                                   : new HeadItem(e.lensRadius, f.itemId, uint32_t(i + 1), item);
            const double y = c.z() + offset.y();
            // The cell's z becomes the item's y. For a flipped item the sign is reversed after the
            // element offset has been added, so the offset is mirrored too.
            head->homePos = QPointF(c.x() + offset.x(), flipped ? -y : y);
            head->setPos(head->homePos);
        }
    }
}

// Three dots in an equilateral triangle (side 2.4s, one corner to +y) inside the bottom edge.
void add_dot_triangle(QPainterPath& path, double h) {
    // s is the dot radius, capped at 0.02. 0.577 is the tangent of 30 degrees, so 1.2s / 0.577 is
    // the triangle's height. For h = 0.4, s is 0.02: the lone dot is centred at y 0.185 and the
    // pair at about 0.143, with x at -0.024 and 0.024.
    const double s = std::min(h / 10, 0.02), q = 0.5 * s + 0.005 + 1.2 * s / 0.577;
    path.addEllipse(QRectF(-2.2 * s, h / 2 - q - s, 2 * s, 2 * s));
    path.addEllipse(QRectF(-s, h / 2 - (0.5 * s + 0.005) - s, 2 * s, 2 * s));
    path.addEllipse(QRectF(0.2 * s, h / 2 - q - s, 2 * s, 2 * s));
}

// Replaces path with the fixture's symbol, appends extras and hangs head items under item. The
// caller still has to set the path on the item. A render kind without a case leaves the path empty
// and sets no object reference.
void buildFixtureOutline(QPainterPath& path, ObjectItem* item, Vis::Fixture& f, ViewFace face, double h,
                         bool flipped) {
    const uint32_t symbol = f.symbolNumber(), edge = f.edgeMarkCode(), stroke = f.strokeMarkCode();
    const size_t elements = f.elements.size();
    switch (f.renderKind()) {
        case 3:
        case 4: {
            // An outer width or depth of 0 means none is given, and the plain size stands in for
            // it.
            const QVector3D size(f.outerWidth != 0 ? f.outerWidth : f.size.x(), f.size.y(),
                                 f.outerDepth != 0 ? f.outerDepth : f.size.z());
            path = fixtureSymbolPath(symbol, size, face, edge, stroke);
            // Symbol 1 shows the head inside its outer box.
            if (symbol == 1) {
                const QVector3D& in = f.innerSize();
                path.addRect(QRectF(-in.x() / 2, -in.z() / 2, in.x(), in.z()));
            }
            item->setObjectRef(f.itemId, 0);
            if (elements > 2 && face == Top) add_element_cells(item, f, symbol == 7, flipped);
            break;
        }
        case 5: {
            // A row of tilting bars: the body as deep as the head, brackets out to the base's depth.
            const QVector3D& in = f.innerSize();
            path = fixtureSymbolPath(symbol, {f.size.x(), f.size.y(), in.z()}, face, edge, stroke);
            const double D = f.outerDepth, Zi = in.z(), W = f.outerWidth;
            // The brackets are open shapes that start and end on the body's edge. With W = 1, Zi =
            // 0.2 and D = 0.3, the first goes from (-0.5, -0.1) up to y -0.15, across, and back
            // down to (0.5, -0.1). When D is no larger than Zi there is nothing to bridge.
            if (face == Top && D > Zi) {
                polyline(path, {{-W / 2, -Zi / 2}, {-W / 2, -D / 2}, {W / 2, -D / 2}, {W / 2, -Zi / 2}}, false);
                polyline(path, {{-W / 2, Zi / 2}, {-W / 2, D / 2}, {W / 2, D / 2}, {W / 2, Zi / 2}}, false);
            }
            item->setObjectRef(f.itemId, 0);
            if (face == Top && elements >= 1) {
                for (size_t q = 0; q < elements; ++q) {
                    // An element without cells gets no head but keeps its place in the row, since
                    // both the number and the position come from q.
                    if (f.elements[q].cellPositions.empty()) continue;
                    auto* head = new HeadItem(f.elements[q].lensRadius, f.itemId, uint32_t(q + 1), item);
                    // Centres the row on the origin: three elements 0.3 wide land at -0.3, 0 and
                    // 0.3. The test for at least one element above keeps the unsigned elements - 1
                    // from wrapping.
                    head->homePos = QPointF(q * in.x() - (elements - 1) * in.x() / 2, 0);
                    head->setPos(head->homePos);
                }
            }
            break;
        }
        case 7:
            path = fixtureSymbolPath(symbol, f.size, face, edge, stroke);
            if (f.dotTriangleMark) add_dot_triangle(path, h);
            item->setObjectRef(f.itemId, 0);
            if (elements > 2 && face == Top) {
                // Moves the label to the top edge when cell heads are going to fill the body.
                item->setLabelOffset(QPointF(0, -h / 2));
                add_element_cells(item, f, false, flipped);
            }
            break;
        default: break;
    }
}

}  // namespace

// Splits a code into edge, offset and a draw flag. 0x203 gives the top edge (horizontal, side -1)
// with offset +1 and is drawn; 0x10 has a bit in 0xf0 and is not. The offset nibble has to match
// exactly, so 0x300 counts as centred.
MarkCode decodeMarkCode(uint32_t code) {
    MarkCode m;
    switch (code & 0xf) {
        case 2: m.vertical = true, m.side = -1; break;
        case 3: m.side = -1; break;
        case 4: m.vertical = true, m.side = 1; break;
        default: break;   // 1, 0 and 5-15: the bottom edge
    }
    m.draw = (code & 0xf0) == 0;
    const uint32_t offset = code & 0xf00;
    m.offset = offset == 0x100 ? -1.f : offset == 0x200 ? 1.f : 0.f;
    return m;
}

// The bar straddles the edge, a quarter of it long and a twentieth of the body thick. On a 0.4 by
// 0.4 body, code 0x101 gives x from -0.1 to 0 and y from 0.19 to 0.21: an offset of 1 shifts the
// bar by half its length. Only the body's width and height are read, so a body not centred on the
// origin would get its mark in the wrong place.
void addEdgeMark(QPainterPath& path, const QRectF& body, uint32_t code) {
    const MarkCode m = decodeMarkCode(code);
    if (!m.draw) return;
    const double W = body.width(), H = body.height();
    if (m.vertical) path.addRect(QRectF(m.side * W / 2 - 0.025 * W, m.offset * H / 8 - H / 8, 0.05 * W, 0.25 * H));
    else path.addRect(QRectF(m.offset * W / 8 - W / 8, m.side * H / 2 - 0.025 * H, 0.25 * W, 0.05 * H));
}

void addStrokeMark(QPainterPath& path, const QRectF& body, uint32_t code) {
    const MarkCode m = decodeMarkCode(code);
    if (!m.draw) return;
    const double W = body.width(), H = body.height();
    if (m.vertical) {
        const double x0 = m.side * W / 2 - 0.055 * W, y0 = m.offset * 0.225 * H - 0.02 * H;
        path.moveTo(x0, y0), path.lineTo(x0 + 0.11 * W, y0);
        path.moveTo(x0, y0 + 0.04 * H), path.lineTo(x0 + 0.11 * W, y0 + 0.04 * H);
    } else {
        const double x0 = m.offset * 0.225 * W - 0.02 * W, y0 = m.side * H / 2 - 0.055 * H;
        path.moveTo(x0, y0), path.lineTo(x0, y0 + 0.11 * H);
        path.moveTo(x0 + 0.04 * W, y0), path.lineTo(x0 + 0.04 * W, y0 + 0.11 * H);
    }
}

namespace {

// The lower half of the ellipse in r: from its left end through its lowest point to its right end.
void lower_half_ellipse(QPainterPath& p, const QRectF& r) {
    // Qt measures arc angles counter-clockwise from three o'clock, so 180 is the left end and a
    // sweep of +180 passes the bottom. arcMoveTo starts a new subpath there; arcTo alone would
    // first draw a line from the current point.
    p.arcMoveTo(r, 180);
    p.arcTo(r, 180, 180);
}

// Runs the other way round from its lower counterpart: from the right end over the highest point
// to the left end.
void upper_half_ellipse(QPainterPath& p, const QRectF& r) {
    p.arcMoveTo(r, 0);
    p.arcTo(r, 0, 180);
}

// After closeSubpath Qt's current point is the origin, so whatever follows a closed polyline has
// to begin with a move of its own.
void polyline(QPainterPath& p, std::initializer_list<QPointF> points, bool closed) {
    bool first = true;
    for (const QPointF& q : points) {
        if (first) p.moveTo(q);
        else p.lineTo(q);
        first = false;
    }
    if (closed) p.closeSubpath();
}

}  // namespace

// Size is split into X, Y and Z, and the symbol decides which two span the drawing. Symbols 3 to 7
// and 10 to 14 look the same from every face; 1, 2, 9 and 15 depend on it. Marks are added last,
// and only where a case has filled in body.
QPainterPath fixtureSymbolPath(uint32_t symbol, const QVector3D& s, ViewFace face, uint32_t edgeMarkCode,
                               uint32_t strokeMarkCode) {
    QPainterPath p;
    const double X = s.x(), Y = s.y(), Z = s.z();
    auto centred = [](double w, double h) { return QRectF(-w / 2, -h / 2, w, h); };
    QRectF body;   // the rectangle the marks sit on; none for the symbols that carry no marks
    switch (symbol) {
        case 1: case 2:
            // The assignment inside the call both draws the rectangle and records it for the
            // marks. The side and front branches leave body empty, so these two symbols carry
            // marks only from the top.
            if (face == Top) p.addRect(body = centred(X, Z));
            else if (face == Side) {
                p.addRect(centred(Z, Z));
                p.moveTo(-Z / 2, -Z / 8), p.lineTo(Z / 2, -Z / 8);
            } else {
                p.addRect(centred(X, Z));
                p.moveTo(-X / 2, -Z / 8), p.lineTo(X / 2, -Z / 8);
            }
            break;
        case 3: {
            // The shorter side sizes the ellipses, which keeps them inside the body whatever its
            // proportions.
            const double q = std::min(X, Z);
            p.addRect(body = centred(X, Z));
            p.addEllipse(centred(0.74 * q, 0.74 * q));
            p.addEllipse(centred(0.9 * q, 0.74 * q));
            break;
        }
        case 4: {
            const double q = std::min(X, Z);
            p.addRect(body = centred(X, Z));
            p.addEllipse(centred(0.8 * q, 0.8 * q));
            break;
        }
        case 5: {
            const double q = std::min(X, Z);
            p.addRect(body = centred(X, Z));
            p.addEllipse(centred(0.6 * q, 0.6 * q));
            p.addEllipse(centred(0.8 * q, 0.8 * q));
            break;
        }
        case 6: {
            const double q = std::min(X, Y);
            p.addRect(body = centred(X, Y));
            p.addEllipse(centred(0.96 * q, 0.5 * q));
            break;
        }
        case 7: p.addRect(body = centred(X, Y)); break;
        case 9:
            p.addRoundedRect(centred(X, Z), X / 5, X / 5, Qt::AbsoluteSize);
            if (face != Front) p.moveTo(-X / 2, Z / 4), p.lineTo(X / 2, Z / 4);
            // The drawn shape is a rounded rectangle, so the marks' body has to be recorded
            // separately here.
            if (face == Top) body = centred(X, Z);
            break;
        case 10:
            polyline(p, {{-0.46 * Z, 0.33 * Y}, {-0.5 * Z, -0.06 * Y}, {-0.345 * Z, -0.2 * Y}, {-0.345 * Z, -0.47 * Y},
                         {-0.5 * Z, -0.57 * Y}, {0.5 * Z, -0.57 * Y}, {0.345 * Z, -0.47 * Y}, {0.345 * Z, -0.2 * Y},
                         {0.5 * Z, -0.06 * Y}, {0.46 * Z, 0.33 * Y}},
                     true);
            // The ellipse spans y from 0.23Y to 0.43Y, so its half starts and ends at 0.33Y,
            // exactly on the polyline's two lower corners. Changing one set of numbers means
            // changing the other.
            lower_half_ellipse(p, QRectF(-0.46 * Z, 0.23 * Y, 0.92 * Z, 0.2 * Y));
            p.closeSubpath();
            break;
        case 11: case 13:
            p.setFillRule(Qt::WindingFill);
            // The half ellipse is centred at 0.2Y, level with the lower corners. Both parts are
            // closed, so a line crosses the symbol where they meet.
            polyline(p, {{-0.5 * Z, 0.2 * Y}, {-0.5 * Z, -0.55 * Y}, {0.5 * Z, -0.55 * Y}, {0.5 * Z, 0.2 * Y}}, true);
            lower_half_ellipse(p, QRectF(-0.5 * Z, -0.05 * Y, Z, 0.5 * Y));
            p.closeSubpath();
            break;
        case 12:
            // Left open, unlike symbols 10, 11 and 13, so no line crosses where the sides run into
            // the curve at 0.3Y.
            polyline(p, {{-0.5 * Z, 0.3 * Y}, {-0.5 * Z, -0.3 * Y}, {0.5 * Z, -0.3 * Y}, {0.5 * Z, 0.3 * Y}}, false);
            lower_half_ellipse(p, QRectF(-0.5 * Z, -0.1 * Y, Z, 0.8 * Y));
            break;
        case 14:
            polyline(p, {{-0.4 * Z, 0.1 * Y}, {-0.5 * Z, -0.5 * Y}, {0.5 * Z, -0.5 * Y}, {0.4 * Z, 0.1 * Y}}, false);
            lower_half_ellipse(p, QRectF(-0.4 * Z, -0.1 * Y, 0.8 * Z, 0.35 * Y));
            break;
        case 15:
            if (face == Top) {
                p.addRect(centred(X, Z));
                for (const QPointF c : {QPointF(-0.25 * X, -0.3 * Z), QPointF(0.25 * X, -0.3 * Z), QPointF(-0.25 * X, 0.1 * Z),
                                        QPointF(0.25 * X, 0.1 * Z)})
                    p.addEllipse(c, 0.1 * X, 0.1 * X);
            } else if (face == Side) {
                p.addRect(centred(Z, Y));
                // The ellipse's rectangle runs from -Y to 0, so the half drawn stands on the box's
                // top edge at -Y/2 and rises to -Y.
                upper_half_ellipse(p, QRectF(-0.4 * Z, -Y, 0.2 * Z, Y));
                upper_half_ellipse(p, QRectF(0.1 * Z, -Y, 0.2 * Z, Y));
                p.moveTo(-0.45 * Z, -0.5 * Y), p.lineTo(-0.2 * Z, 0.5 * Y);
                p.moveTo(0.45 * Z, -0.5 * Y), p.lineTo(0.2 * Z, 0.5 * Y);
            } else {
                p.addRect(centred(X, Y));
                upper_half_ellipse(p, QRectF(-0.375 * X, -Y, 0.25 * X, Y));
                upper_half_ellipse(p, QRectF(0.125 * X, -Y, 0.25 * X, Y));
                p.moveTo(-0.45 * X, -0.5 * Y), p.lineTo(-0.2 * X, 0.5 * Y);
                p.moveTo(0.45 * X, -0.5 * Y), p.lineTo(0.2 * X, 0.5 * Y);
            }
            break;
        default: break;   // 0, 8 and above 15 have no outline
    }
    // A default QRectF has zero size, which is how a symbol without marks falls through. It also
    // skips bodies of zero or negative size.
    if (body.width() > 0 && body.height() > 0) {
        addEdgeMark(p, body, edgeMarkCode);
        addStrokeMark(p, body, strokeMarkCode);
    }
    return p;
}

// Draws the bays only; callers add the rectangle themselves. The bay count is rounded down and the
// bays are stretched to fill the width: 2.5 by 1 gives two bays of 1.25.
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
    // Walks the bay boundaries, alternating between top and bottom. A 3 by 1 rectangle starting at
    // x -1.5 has boundaries at -0.5 and 0.5: the walk follows the top to -0.5, then joins that
    // point to the bottom at 0.5.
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

QPainterPath curvedTrussBand(float radius, float width, float angle, float a, float b) {
    QPainterPath p;
    // Written as negated comparisons so that NaN is turned away as well.
    if (!(angle > 0) || !(width > 0) || !(radius > 0)) return p;
    const double A = std::min(angle, 360.f), R = radius, t = width;
    // The arc's middle points up the page (the arc lies on the object's far side); a and b are how
    // long the object's x and z axes are on the plot.
    const QRectF outer(-a * R, -b * R, 2 * a * R, 2 * b * R);
    // The inner ellipse's top stays t below the outer one. Up to half a turn its height grows by b
    // * t * cos(A / 2); at 180 degrees that extra is zero, so the two formulas meet without a
    // jump.
    const double hi = A <= 180 ? b * (2 * R + t * std::cos(A / 2 * M_PI / 180)) : 2 * b * R;
    const QRectF inner(-(2 * a * R - 2 * t) / 2, -(2 * b * R - 2 * t) / 2, 2 * a * R - 2 * t, hi - 2 * t);
    // 90 is straight up in Qt's angles, so a 90 degree arc runs from 45 to 135. The second arcTo
    // goes back along the inner ellipse; Qt joins the two with a line, which forms the left end,
    // and closing the path forms the right one.
    p.arcMoveTo(outer, 90 - A / 2);
    p.arcTo(outer, 90 - A / 2, A);
    p.arcTo(inner, 90 + A / 2, -A);
    p.closeSubpath();
    if (!(a > 0) || !(b > 0)) return p;   // edge on: no bays to draw
    // The bays zig-zag between the outer edge and the inner, turning with the arc.
    const int k = int(std::min<double>(std::floor((A * M_PI * 2 * R / 360) / t), max_truss_bays));
    // S turns a point on the true circle and then squashes it to the plot's ellipse. back turns by
    // the same angle but stretches by the inverse scale. Both begin at the arc's left end and have
    // to be rotated together.
    QTransform S, back;
    S.scale(a, b), S.rotate(-A / 2);
    back.scale(1 / a, 1 / b), back.rotate(-A / 2);
    p.moveTo(S.map(QPointF(0, -R)));
    QPointF lastInner;
    for (int i = 0; i < k; ++i) {
        S.rotate(A / k), back.rotate(A / k);
        // tt is the width before squashing. With a = 0.5 and the bay pointing sideways it is 2t,
        // which S halves to t again, so the bays keep to a band drawn with unsquashed width.
        const QPointF d = back.map(QPointF(0, t)) - back.map(QPointF(0, 0));
        const double tt = std::hypot(d.x(), d.y());
        if (i % 2 == 0) {
            lastInner = S.map(QPointF(0, -(R - tt)));
            p.lineTo(lastInner);
        } else {
            const QPointF out = S.map(QPointF(0, -R));
            // The line is drawn from the outer point back to the last inner one, then the pen
            // returns to the outer point, where the next bay starts.
            p.moveTo(out);
            p.lineTo(lastInner);
            p.moveTo(out);
        }
    }
    return p;
}

QRectF curvedTrussSideRect(const Vis::CurvedTruss& c, const QMatrix4x4& m, float rotation, double h) {
    const double R = c.arcDiameter() / 2, t = c.trussWidth(), A = std::min(c.arcAngle, 360.f);
    // Without an arc the truss is treated as straight, as wide as its own x size.
    if (!(R > 0) || !(A > 0)) {
        const double w = c.size.x();
        return QRectF(-w / 2, -h, w, h);
    }
    // Across the item, which the plot turns by its rotation: the x of the arc's four end points
    // and the depth of its outer ends. The room builds the arc round the far side of its origin
    // (local -Z); where the view shows that side mirrored, the ends are taken mirrored, so the
    // limits below fall on the side the arc passes.
    const double turn = rotation * M_PI / 180, cs = std::cos(turn), sn = std::sin(turn);
    // A truss wider than its radius has its inner edge held at the centre instead of passing
    // beyond it.
    const double half = A / 2 * M_PI / 180, inner = std::max(R - t, 0.0);
    // Gives a local direction's distance along the item's turned x axis and its depth in the view.
    const auto across = [&](const QVector3D& local) {
        const QVector3D p = m.mapVector(local);
        return std::pair<double, double>(p.x() * cs + p.y() * sn, p.z());
    };
    const auto [ax, az] = across(QVector3D(1, 0, 0));
    const auto [bx, bz] = across(QVector3D(0, 0, -1));
    // The sign of the cross product of local x and local -Z, taken in across and depth, tells
    // whether the view shows the arc mirrored.
    const double mirror = ax * bz - az * bx < 0 ? -1 : 1;
    const auto end = [&](double r, double side) {
        const auto [x, z] = across(QVector3D(float(r * std::sin(side * half)), 0, float(-r * std::cos(half))));
        return std::pair<double, double>(mirror * x, z);
    };
    const auto [xL, zL] = end(R, -1);
    const auto [xR, zR] = end(R, 1);
    const double xLi = end(inner, -1).first, xRi = end(inner, 1).first;
    // An arc that passes the side between its ends reaches out to its radius there.
    double left = xL, right = xR;
    // Under half a turn, a side is passed only if the two ends lie at opposite depths. With radius
    // 2 and 90 degrees seen square on, both ends have the same depth, so the width stays the
    // chord, 2.83. From half a turn on, at least one side is always reached; at 270 degrees seen
    // square on both are, and the width is the full 4.
    if (A < 180) {
        if (zL < 0 && zR > 0) left = -R;
        if (zL > 0 && zR < 0) right = R;
    } else if (zL < 0) {
        left = -R;
        if (!(zR > 0)) right = R;
    } else if (zL == 0) {
        left = -R;
        right = R;
    } else {
        right = R;
        if (zR >= 0) left = -R;
    }
    // The inner ends count too, since on a turned truss they can stick out further than the outer
    // ones.
    double xmin = std::min({left, right, xLi, xRi}), xmax = std::max({left, right, xLi, xRi});
    // Undoes the mirroring. Negating swaps the two limits, so they change places to keep the width
    // positive.
    if (mirror < 0) std::tie(xmin, xmax) = std::pair<double, double>(-xmax, -xmin);
    return QRectF(xmin, -h, xmax - xmin, h);
}

// Sets the path on the item itself, unlike the other builders. An object that is not a CurvedTruss
// gets an empty path.
void setCurvedTrussOutline(ObjectItem* item, Vis::RoomObject& o, const QMatrix4x4& va) {
    QPainterPath path;
    auto* curved = dynamic_cast<Vis::CurvedTruss*>(&o);
    const ViewFace face = ViewFace(o.viewFace(va));
    if (curved && face == Top) {
        path = curvedTrussBand(curved->arcDiameter() / 2, curved->trussWidth(), curved->arcAngle,
                               float(plot_length(o, va, {1, 0, 0})), float(plot_length(o, va, {0, 0, 1})));
    } else if (curved) {
        // Seen from a side the arc's turn on the plot does not depend on the landscape flag.
        const float rotation = o.plotOrientation(va, false).rotation;
        const QRectF r = curvedTrussSideRect(*curved, va * o.worldRotation, rotation, o.faceSize(face).second);
        path.addRect(r);
        addTrussLattice(path, r);
    }
    item->setOutlinePath(path);
}

ObjectItem* createObjectItem(Vis::RoomObject& o, const Projection& projection) {
    auto* item = new ObjectItem(o);
    const uint32_t type = o.typeCode();
    // A negative z value puts these objects behind sibling items left at the default of 0.
    if (type & 0x10000) item->setZValue(-1);
    const QMatrix4x4& va = projection.viewAttachMatrix;
    const ViewFace face = ViewFace(o.viewFace(va));
    const auto [w, h] = o.faceSize(face);
    QPainterPath path;
    switch (o.renderKind()) {
        case 0: setCurvedTrussOutline(item, o, va); break;
        case 1:
            // 0x502 is an ellipse from every face, 0x503 and 0x504 only from the top. From the
            // other faces 0x504 becomes a triangle with its point at +h/2, and 0x503 falls through
            // to the rectangle.
            if (type == 0x502 || ((type == 0x503 || type == 0x504) && face == Top)) path.addEllipse(QRectF(-w / 2, -h / 2, w, h));
            else if (type == 0x504) {
                path.moveTo(-w / 2, -h / 2), path.lineTo(0, h / 2), path.lineTo(w / 2, -h / 2);
                path.closeSubpath();
            } else path.addRect(QRectF(-w / 2, -h / 2, w, h));
            break;
        case 2: break;
        case 6: {
            // The length shrinks with the view's angle but never below the object's y size, so an
            // end-on object stays visible.
            const double d = std::max(plot_length(o, va, {o.size.x(), 0, 0}), double(o.size.y()));
            path.addRect(QRectF(-d / 2, -o.size.z() / 2, d, o.size.z()));
            break;
        }
        case 9: {
            path.setFillRule(Qt::WindingFill);
            double d = o.size.y(), t = o.size.z();
            // From the side the section is shown, y by z. Otherwise the length is used, and it is
            // at least the y size.
            if (face != Side) {
                const QVector3D run = (va * o.worldRotation).mapVector({o.size.x(), 0, 0});
                d = std::max(double(o.size.y()), double(run.length()));
                t = face == Top ? o.size.z() : o.size.y();
            }
            // From the top the rectangle is centred on the origin; from the other faces it starts
            // at y 0 and extends to t.
            const QRectF r = face == Top ? QRectF(-d / 2, -t / 2, d, t) : QRectF(-d / 2, 0, d, t);
            if (face != Top) item->setLabelOffset(QPointF(0, o.plotOrientation(va, projection.landscape).flipped ? t / 2 : -t / 2));
            path.addRect(r);
            addTrussLattice(path, r);
            break;
        }
        case 8: {
            // A column of elements (a string of bulbs): an ellipse seen from the front, else its bulbs.
            auto* f = dynamic_cast<Vis::Fixture*>(&o);
            if (!f) break;
            if (face == Front) path.addEllipse(QRectF(-w / 2, -h / 2, w, h));
            else {
                const size_t n = f->elements.size();
                // Spreads n bulbs over the height from the bottom up: h = 2 with five bulbs gives
                // a step of 0.5 and heads at 1, 0.5, 0, -0.5 and -1. A single bulb uses step 0,
                // which avoids dividing by zero.
                const double step = n > 1 ? h / double(n - 1) : 0, r = w / 2;
                for (size_t i = 1; i <= n; ++i) {
                    auto* head = new HeadItem(float(r), f->itemId, uint32_t(i), item);
                    head->homePos = QPointF(0, h / 2 - double(i - 1) * step);
                    head->setPos(head->homePos);
                    if (i >= 2) {
                        // Each link covers only the gap between two neighbouring circles. With
                        // those numbers and r = 0.1, the first runs from -0.9 to -0.6.
                        path.moveTo(0, -h / 2 + r + double(i - 2) * step);
                        path.lineTo(0, -h / 2 + step - r + double(i - 2) * step);
                    }
                }
            }
            item->setObjectRef(f->itemId, 0);
            break;
        }
        default:
            if (auto* f = dynamic_cast<Vis::Fixture*>(&o))
                buildFixtureOutline(path, item, *f, face, h, o.plotOrientation(va, projection.landscape).flipped);
            break;
    }
    // Kind 0 has already set its path, and setting the local one here would replace it with an
    // empty outline.
    if (o.renderKind() != 0) item->setOutlinePath(path);
    const QPointF pos = o.plotPoint(projection.fullMatrix);
    item->homePos = pos;
    item->setPos(pos);
    item->setRotationAndFlip(o.plotOrientation(va, projection.landscape));
    return item;
}

}  // namespace Plot
