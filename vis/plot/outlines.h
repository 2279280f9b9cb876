#pragma once
// The outline of each plot item, built once per scene rebuild in the item's own coordinates
// (origin at the object's centre, x right, y down, metres).
#include <cstdint>

#include <QMatrix4x4>
#include <QPainterPath>
#include <QVector3D>

namespace Vis {
class CurvedTruss;
class RoomObject;
}

namespace Plot {

class ObjectItem;
struct Projection;

enum ViewFace : uint8_t { Top, Side, Front };

// A mark code: the edge in bits 0-3 (1 bottom, 2 left, 3 top, 4 right, others bottom), no mark
// when any of bits 4-7 is set, the offset along the edge in bits 8-11 (0x100 -1, 0x200 +1).
struct MarkCode {
    bool vertical = false;
    float side = 1, offset = 0;
    bool draw = false;
};
MarkCode decodeMarkCode(uint32_t code);
// The bar and the double stroke a code places on the body rectangle's edge (centred on the origin).
void addEdgeMark(QPainterPath& path, const QRectF& body, uint32_t code);
void addStrokeMark(QPainterPath& path, const QRectF& body, uint32_t code);

// No mark: a code with a bit in 0xf0.
constexpr uint32_t no_mark = 0x10;

// A fixture's line symbol for the face the view sees, with its two marks; empty for an unknown number.
QPainterPath fixtureSymbolPath(uint32_t symbol, const QVector3D& size, ViewFace face, uint32_t edgeMarkCode = no_mark,
                               uint32_t strokeMarkCode = no_mark);
// Truss bays zig-zagging along a rectangle; nothing for a rectangle too thin or too fine to draw.
void addTrussLattice(QPainterPath& path, const QRectF& r);
// A curved truss's band seen from above, with its bays; a and b are the plot lengths of the
// object's unit x and z axes. Empty for a zero angle, width or radius.
QPainterPath curvedTrussBand(float radius, float width, float angleDegrees, float a = 1, float b = 1);
// A curved truss seen from the side or the front: the rectangle its arc covers across the item
// the plot turns by rotation (degrees), h high above its origin; m takes the object's local
// directions to the plot's.
QRectF curvedTrussSideRect(const Vis::CurvedTruss& truss, const QMatrix4x4& m, float rotation, double h);
// Builds and sets the outline of a curved truss for the face the view sees.
void setCurvedTrussOutline(ObjectItem* item, Vis::RoomObject& object, const QMatrix4x4& viewAttachMatrix);

// The item for one room object, placed and turned for the projection; owned by the caller.
ObjectItem* createObjectItem(Vis::RoomObject& object, const Projection& projection);

// The most bays one truss outline draws.
constexpr int max_truss_bays = 2000;

}  // namespace Plot
