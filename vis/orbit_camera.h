#pragma once
// The 3D view's orbit camera: a target point, the azimuth and elevation the eye looks from, its
// distance and the zoom, each kept within its limits, and how they turn into the render data's
// view angles and translation. GUI thread only.
#include <QVector3D>

#include "vis/render_data.h"

namespace Vis {

struct OrbitCamera {
    QVector3D target;
    float azimuth = 0;     // degrees, -180 to 180
    float elevation = 0;   // degrees, -90 (from below) to 90 (from above)
    float distance = 10;   // metres from the target, 0.001 to maxDistance
    float zoom = initial_field_of_view;   // field of view, degrees, 1 to 40
    float maxDistance = 500;

    // The direction the eye looks along.
    QVector3D forward() const;
    QVector3D eye() const { return target - forward() * distance; }
    void orbit(float dAzimuth, float dElevation);
    // Moves the target across the picture; each axis kept within dimension / 1.5 of the middle.
    void pan(float dx, float dy, const QVector3D& roomDimensions);
    void clampAll();
    // Writes the angles, translation and field of view the prepare pass builds the matrices from.
    void writeTo(RenderData& rd) const;
};

// The camera a view starts from and goes back to on a new show: straight at the middle of the
// room's front, far enough back that the whole front face fits a view of that size at the
// starting zoom.
OrbitCamera fit_room_camera(const QVector3D& roomDimensions, int viewWidth, int viewHeight);

// The pan's right vector. Straight up or down the cross product with the vertical vanishes, so
// there it takes the direction it tends to from just below the limit, and never flips.
QVector3D pan_right_vector(float azimuth, float elevation);

}  // namespace Vis
