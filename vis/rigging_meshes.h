#pragma once
// The geometry of the set objects: pipes (a tube with end caps), straight and curved trusses
// (chords, end frames and zig-zag braces) and forms (cones, ellipsoids, cylinders and boxes that
// can carry a picture). Built anew for every object; never shared.
#include <memory>

#include "vis/geometry_buffer.h"
#include "vis/object_mesh.h"

namespace Vis {

class RoomObject;
class PipeObject;
class StraightTruss;
class CurvedTruss;
class FormObject;

// The set-object texture: "grey60" of the texture table.
constexpr int rigging_texture = 24;

DrawRange buildPipeGeometry(GeometryBuffer& g, float length);
DrawRange buildStraightTrussGeometry(GeometryBuffer& g, float length, float height, float width);
DrawRange buildCurvedTrussGeometry(GeometryBuffer& g, float arcAngle, float diameter, float depth, float height);

struct FormGeometry {
    DrawRange solid;
    DrawRange face;   // the part a picture is drawn on
};
FormGeometry appendFormBox(GeometryBuffer& g, float w, float h, float d);
FormGeometry buildFormGeometry(GeometryBuffer& g, uint32_t formType, float w, float h, float d);

// The object meshes of the set objects: a plain mesh of the object's own geometry (set objects
// share none), and for a form its picture face and the picture or media server it shows.
std::unique_ptr<ObjectMesh> buildPipeMesh(const PipeObject& pipe, GeometryBuffer& g, ObjectDataArray& data);
std::unique_ptr<ObjectMesh> buildStraightTrussMesh(const StraightTruss& truss, GeometryBuffer& g, ObjectDataArray& data);
std::unique_ptr<ObjectMesh> buildCurvedTrussMesh(const CurvedTruss& truss, GeometryBuffer& g, ObjectDataArray& data);
std::unique_ptr<FormMesh> buildFormMesh(const FormObject& form, GeometryBuffer& g, ObjectDataArray& data);

// How many bays a truss's braces divide it into.
int straightTrussBays(float length, float height);
int curvedTrussBays(float arcAngle, float diameter, float height);

}  // namespace Vis
