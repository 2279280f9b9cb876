/*
 * Builds a room's set and rigging objects from the console's layout descriptions and gives them
 * their corners, plot points and labels. createRoomObject chooses the class by type code, and the
 * constructors of the boxed shapes fill their corners through updateCorners. Most of the geometry
 * rests on a box standing on y = 0; the curved truss first derives its size from the arc and keeps
 * the arc values that its corners depend on.
 */
#include "vis/set_objects.h"

#include <cmath>

#include <QDebug>
#include <QRegularExpression>

#include "core/services/data_paths.h"
#include "media/src/file_utils.h"
#include "vis/textures.h"

namespace Vis {

namespace {

// The corners go round the zmin face from its bottom left, then round the zmax face from its top
// left. The second eight entries are zeroed, so c must have room for 16.
void set_box_corners(QVector3D* c, float w, float h, float zmin, float zmax, float xhalf) {
    const QVector3D box[8] = {{-xhalf, 0, zmin}, {xhalf, 0, zmin}, {xhalf, h, zmin}, {-xhalf, h, zmin},
                              {-xhalf, h, zmax}, {xhalf, h, zmax}, {xhalf, 0, zmax}, {-xhalf, 0, zmax}};
    (void)w;
    for (int i = 0; i < 8; ++i) c[i] = box[i], c[8 + i] = QVector3D();
}

// The origin is the centre of the base: a size of 4 x 3 x 2 gives x -2 to 2, y 0 to 3 and z -1 to
// 1.
void set_centred_box(RoomObject& o) {
    const float w = o.size.x(), h = o.size.y(), d = o.size.z();
    set_box_corners(o.corners, w, h, -d / 2, d / 2, w / 2);
}

// The whole name must match, apart from trailing spaces: "mp12 " gives 12, while "mp12.png" does
// not match and is treated as a file name.
const QRegularExpression& media_server_pattern() {
    static const QRegularExpression re(QStringLiteral("^mp([0-9]+)\\s*$"));
    return re;
}

}  // namespace

PlainObject::PlainObject(uint32_t id, const ObjectDescription& d) : RoomObject(id, d, false) {}

FormObject::FormObject(uint32_t id, const ObjectDescription& d)
    : RoomObject(id, d, false), formType(uint32_t(d.type)) {
    // Done before the early returns below, so a form without a picture has its box too.
    updateCorners();
    if (d.texture.isEmpty()) return;
    const QRegularExpressionMatch m = media_server_pattern().match(d.texture);
    if (m.hasMatch()) {
        bool ok = false;
        const uint32_t n = m.captured(1).toUInt(&ok);
        // A number too large for 32 bits becomes 0, the same value as in a form without a media
        // server.
        mediaServer = ok ? n : 0;
        return;
    }
    // A name from a console's layout: refused unless it is one plain file name in the bitmaps folder.
    texturePath = path_join_name(data_path(QStringLiteral("show/bitmaps")), d.texture);
    // A path left set here named an existing file when the form was built.
    if (!texturePath.isEmpty() && !vis_file_exists(texturePath)) texturePath.clear();
}

void FormObject::updateCorners() { set_centred_box(*this); }

// The point lies halfway up the form. localCentre is at the base, so half the height is turned by
// the local rotation before it is added.
QPointF FormObject::plotPoint(const QMatrix4x4& view) const {
    const QVector3D p = transformPoint(view, localCentre + transformPoint(localRotation, {0, size.y() / 2, 0}));
    return {p.x(), p.y()};
}

LinearRigging::LinearRigging(uint32_t id, const ObjectDescription& d) : RoomObject(id, d, d.centredDatum != 0) {
    updateCorners();
}

void LinearRigging::updateCorners() { set_centred_box(*this); }

QString rigging_label(const RoomObject& o, uint8_t kind, uint32_t options) {
    if (kind > 5) return {};
    QString text = o.name;
    if (options & 1) text += QStringLiteral(" Trim : %1m").arg(double(o.localCentre.y()));
    return text;
}

QString LinearRigging::label(uint8_t kind, uint32_t options) const { return rigging_label(*this, kind, options); }

CurvedTruss::CurvedTruss(uint32_t id, const ObjectDescription& d) : RoomObject(id, d, false) {
    float theta = d.arcAngle;
    // An angle outside the range above 0 up to 360 counts as a full circle.
    if (theta <= 0 || theta > 360) theta = 360;
    const float W = d.size.x(), R = W / 2, D = d.size.z(), H = d.size.y();
    arcAngle = theta;
    arcWidth = W;
    arcDepth = D;
    arcHeight = H;
    constexpr double rad = 0.017453292519943295;
    const double half = theta / 2 * rad;
    // The z of the chord, measured from the arc's centre. Up to 180 degrees the ends of the inner
    // edge, radius R - D, reach furthest; beyond that the ends of the outer edge do. With W = 10
    // and D = 1, 90 degrees gives -2.83, hence a depth of 2.17 and a width of 7.07; 360 degrees
    // gives 5 and a depth of 10.
    chordOffset = theta <= 180 ? float((D - R) * std::cos(half)) : float(-R * std::cos(half));
    const float x = theta < 180 ? float(2 * R * std::sin(half)) : W;
    size = QVector3D(x, H, R + chordOffset);
    updateCorners();
    ++version;
    updateCorners();
}

// The origin is the arc's centre, not the middle of the box: z runs from -R to the chord, which
// makes the depth equal size.z.
void CurvedTruss::updateCorners() {
    const float R = arcWidth / 2;
    set_box_corners(corners, size.x(), size.y(), -R, chordOffset, size.x() / 2);
}

PlotOrientation CurvedTruss::plotOrientation(const QMatrix4x4& view, bool side) {
    if (viewFace(view) == 0) return RoomObject::plotOrientation(view, side);
    // Seen from the side the arc is drawn by the way its open side points.
    const QVector3D p = transformPoint(view * worldRotation, {0, -1, 0});
    // Degrees from the y axis, negated: a p of (1, 0) gives -90.
    return {false, float(-std::atan2(p.x(), p.y()) * 57.29577951308232)};
}

QString CurvedTruss::label(uint8_t kind, uint32_t options) const { return rigging_label(*this, kind, options); }

// Any code whose third hex digit is 5, such as 0x0500 to 0x05FF, makes a form, which keeps the
// exact code as its type. An unknown type is logged and returns null, so the caller must test the
// result.
std::unique_ptr<RoomObject> createRoomObject(uint32_t itemId, const ObjectDescription& d) {
    const uint32_t t = uint32_t(d.type);
    if ((t & 0x0F00) == 0x0500) return std::make_unique<FormObject>(itemId, d);
    switch (t) {
        case type_plain_object: return std::make_unique<PlainObject>(itemId, d);
        case type_straight_truss: return std::make_unique<StraightTruss>(itemId, d);
        case type_pipe: return std::make_unique<PipeObject>(itemId, d);
        case type_curved_truss: return std::make_unique<CurvedTruss>(itemId, d);
        default: break;
    }
    qDebug() << "Unknown object type:" << t << " itemId:" << itemId << " name:" << d.name;
    return nullptr;
}

}  // namespace Vis
