#pragma once
// The geometry of the set objects: pipes (a tube with end caps), straight and curved trusses
// (chords, end frames and zig-zag braces) and forms (cones, ellipsoids, cylinders and boxes that
// can carry a picture). Built anew for every object; never shared.
#include "vis/geometry_buffer.h"

namespace Vis {

class RoomObject;

// The set-object texture: "grey60" of the texture table.
constexpr int rigging_texture = 24;

DrawRange buildPipeGeometry(GeometryBuffer& g, float length);
DrawRange buildStraightTrussGeometry(GeometryBuffer& g, float length, float height, float width);
DrawRange buildCurvedTrussGeometry(GeometryBuffer& g, float arcAngle, float diameter, float depth, float height);
// By render kind: 6 pipe, 9 straight truss, 0 curved truss; empty for anything else.
DrawRange buildRiggingGeometry(const RoomObject& o, GeometryBuffer& g);

struct FormGeometry {
    DrawRange solid;
    DrawRange face;   // the part a picture is drawn on
};
FormGeometry appendFormBox(GeometryBuffer& g, float w, float h, float d);
FormGeometry buildFormGeometry(GeometryBuffer& g, uint32_t formType, float w, float h, float d);

// How many bays a truss's braces divide it into.
int straightTrussBays(float length, float height);
int curvedTrussBays(float arcAngle, float diameter, float height);

}  // namespace Vis
