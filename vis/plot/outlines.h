#pragma once
// The outline of each plot item, built once per scene rebuild in the item's own coordinates
// (origin at the object's centre, x right, y down, metres).
#include <cstdint>

#include <QPainterPath>
#include <QVector3D>

namespace Vis {
class RoomObject;
}

namespace Plot {

class ObjectItem;
struct Projection;

enum ViewFace : uint8_t { FaceTop, FaceSide, FaceFront };

// A fixture's line symbol for the face the view sees; empty for an unknown number.
QPainterPath fixtureSymbolPath(uint32_t symbol, const QVector3D& size, ViewFace face);
// Truss bays zig-zagging along a rectangle; nothing for a rectangle too thin or too fine to draw.
void addTrussLattice(QPainterPath& path, const QRectF& r);
// A curved truss's band seen from above; empty for a zero angle or width.
QPainterPath curvedTrussBand(float radius, float width, float angleDegrees);

// The item for one room object, placed and turned for the projection; owned by the caller.
ObjectItem* createObjectItem(Vis::RoomObject& object, const Projection& projection);

// The most bays one truss outline draws.
constexpr int max_truss_bays = 2000;

}  // namespace Plot
