#pragma once
// The parametric shapes object meshes are built from: disc, ellipsoid, dome, curved tube, frustum,
// lens disc and box. Each appends its vertices, then its line indices, then its triangle indices
// to the geometry buffer and returns the range that draws it.
#include <cstdint>

#include <QMatrix4x4>

#include "vis/geometry_buffer.h"

namespace Vis {

DrawRange appendDisc(GeometryBuffer& g, float radius, uint32_t segments, const QMatrix4x4& transform,
                     const QMatrix4x4& normalMatrix);
// Needs an even segment count whose half is even too (20, 64); other counts get no wireframe.
DrawRange appendEllipsoid(GeometryBuffer& g, float a, float b, float c, uint32_t segments, const QMatrix4x4& transform,
                          const QMatrix4x4& normalMatrix);
DrawRange appendDome(GeometryBuffer& g, float a, float b, float height, uint32_t segments, const QMatrix4x4& transform,
                     const QMatrix4x4& normalMatrix);
DrawRange appendCurvedTube(GeometryBuffer& g, float arcDiameter, float arcAngle, float tubeRadius, uint32_t segments,
                           uint32_t slicesPerTurn, const QMatrix4x4& transform, const QMatrix4x4& normalMatrix);
DrawRange appendFrustum(GeometryBuffer& g, float r0, float r1, float height, uint32_t segments,
                        const QMatrix4x4& transform, const QMatrix4x4& normalMatrix);
DrawRange appendLensDisc(GeometryBuffer& g, float radius, const QMatrix4x4& transform, bool withSquare);
// A box of the given size centred on the origin; its 24 edge indices come before its 36 triangles.
void appendBox(DrawRange& out, GeometryBuffer& g, const float size[3], const QMatrix4x4& placement);

// The number of slices a curved tube of this arc angle is cut into.
uint32_t curvedTubeSlices(float arcAngle, uint32_t slicesPerTurn);

}  // namespace Vis
