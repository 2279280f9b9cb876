#pragma once
// How far a beam's shader volume must reach, in the light's depth (-1 at the lens, 1 at the
// beam's far plane): the volume is drawn out to that depth, and every pixel it covers runs the
// haze or projected-light shader, so a volume reaching no farther than its light can be seen
// covers less of the picture.
#include <vector>

#include <QRect>

#include <QMatrix4x4>
#include <QVector3D>
#include <QVector4D>

#include "vis/beam_render_data.h"
#include "vis/caster_bounds.h"

namespace Vis {

// The light's depth at `distance` from the source along the beam's axis.
float light_depth_at(const BeamData& d, float distance);

// The farthest depth of the part of the volume drawn out to farDepth that lies on the inner side
// (plane . (x, 1) >= 0) of every plane of the world; below -1 when no part of it does.
float volume_depth_within(const BeamData& d, float farDepth, const std::vector<QVector4D>& planes);

// The depth the haze needs of a volume drawn out to farDepth: the haze ends at the floor and the
// rear wall (the planes of the record, as its shader cuts them), so the volume needs to reach only
// the farthest part of it on the room's side of both. Below -1 when no part of it is.
float haze_far_depth(const BeamData& d, float farDepth);

// An object's part drawn: its box in its own space, taken into the world by its model matrix.
struct SurfaceBox {
    BoundingBox local;
    QMatrix4x4 model;
    BoundingSphere sphere;   // around it, in the world
};

// Where the surfaces drawn lie: the room box, and a box around each object's part drawn.
struct SurfaceBounds {
    QVector3D roomLow, roomHigh;
    std::vector<SurfaceBox> objects;
};

// The depth the projected light needs: it falls only on surfaces drawn, so the volume needs to
// reach only the farthest point of the room box or of an object's box inside it. projector: the
// beam's light projection (its w is the distance along the axis). farDepth itself when an
// object's bounds are unknown.
float surfaces_far_depth(const BeamData& d, const QMatrix4x4& projector, const SurfaceBounds& surfaces, float farDepth);

// The pixels of a target width x height that points of the world cover through the camera
// `viewProjection`, added to `area`; false when one lies behind the camera (the area is then the
// whole target's to be sure).
bool add_screen_area(const QMatrix4x4& viewProjection, const std::vector<QVector3D>& points, int width, int height,
                     QRect& area);
// The corners of the volume drawn out to farDepth, in the world.
std::vector<QVector3D> volume_corners(const BeamData& d, float farDepth);
// The corners of a box in the world.
std::vector<QVector3D> box_corners(const BoundingBox& local, const QMatrix4x4& model);

}  // namespace Vis
