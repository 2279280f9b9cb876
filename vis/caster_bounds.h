#pragma once
// Bounding spheres of the objects that cast shadows, so that a beam's depth map draws only the
// objects its light can reach: an object wholly outside the light's frustum leaves no depth there.
#include <cstdint>
#include <unordered_map>

#include <QMatrix4x4>
#include <QVector3D>

#include "vis/geometry_buffer.h"

namespace Vis {

struct BoundingSphere {
    QVector3D centre;
    float radius = -1;   // below 0: unknown, the object is always drawn
};

struct BoundingBox {
    QVector3D low, high;
    bool known = false;   // false: the range leaves the buffer
};

// The box around the vertices of `indexCount` indices from byte offset triOffset, in the
// vertices' own space.
BoundingBox range_box(const GeometryBuffer& geometry, uint32_t triOffset, uint32_t indexCount);
// The sphere around that box; unknown when the range leaves the buffer.
BoundingSphere range_sphere(const GeometryBuffer& geometry, uint32_t triOffset, uint32_t indexCount);
// The sphere taken through a column-major model matrix, its radius scaled by the longest axis.
BoundingSphere transformed_sphere(const BoundingSphere& local, const float* modelMatrix);
// False only when the sphere lies wholly outside the clip volume of the view-projection.
bool sphere_in_frustum(const QMatrix4x4& viewProjection, const BoundingSphere& sphere);

// The local spheres of the ranges drawn, kept until the geometry is rebuilt.
class RangeSpheres {
public:
    const BoundingSphere& of(const GeometryBuffer& geometry, uint32_t triOffset, uint32_t indexCount);
    // The local box of the range, kept alike.
    const BoundingBox& boxOf(const GeometryBuffer& geometry, uint32_t triOffset, uint32_t indexCount);
    void clear() {
        spheres.clear();
        boxes.clear();
    }

private:
    std::unordered_map<uint64_t, BoundingSphere> spheres;
    std::unordered_map<uint64_t, BoundingBox> boxes;
};

}  // namespace Vis
