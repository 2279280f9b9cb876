#pragma once
// The 3D view's camera: an orbit about a target point (azimuth and elevation the eye looks from,
// its distance, the zoom, each kept within its limits), and the form the renderer takes it in: an
// eye translation, a rotation, the zoom and the projection. GUI thread only.
#include <cstdint>

#include <QVector3D>

#include "vis/render_data.h"

namespace Vis {

// The projections a view shows; bit 0x10 marks those a DMX camera in the room drives. The
// settings keep and pass them as the same integer type.
using ProjectionType = int32_t;
enum : ProjectionType {
    Perspective = 0, TopView = 1, FrontView = 2, SideView = 3, FreeView = 4, DMXPerspective = 17, DMXOrthographic = 18
};

struct RenderCamera {
    float eyeX = 0, eyeY = 0, eyeZ = 0;
    float rotationX = 0, rotationY = 0, rotationZ = 0;   // degrees
    float zoom = initial_field_of_view;
    ProjectionType projection = Perspective;

    // Straight at the middle of the room's front, far enough back that the whole front face fits
    // the render data's view at the starting zoom.
    void fitRoom(const RenderData& rd);
    // The free view's starting camera.
    void freeDefault();
    // The angles, translation, field of view and projection the prepare pass builds the matrices from.
    void writeTo(RenderData& rd) const;
};

struct OrbitCamera {
    float azimuth = 0;     // degrees, -180 to 180
    float elevation = 0;   // degrees, -90 to 90
    float distance = 0;    // always negative: -maxDistance to -0.001
    float targetX = 0, targetY = 0, targetZ = 0;   // each within the room's dimension / 1.5
    float zoom = initial_field_of_view;   // field of view, degrees, 1 to 40
    float maxDistance = 500;

    RenderCamera toRenderCamera(ProjectionType projection) const;
    void fromRenderCamera(const RenderCamera& c);
    // Moves the target across the picture; each axis kept within dimension / 1.5 of the middle.
    void pan(float dx, float dy, const QVector3D& roomDimensions);
    // Every field within its limits; the target within those of the room's dimensions.
    void clampAll(const QVector3D& roomDimensions);
    QVector3D target() const { return {targetX, targetY, targetZ}; }
};

// The pan's right vector; straight up or down, where the cross product with the vertical
// vanishes, the one of the azimuth alone.
QVector3D pan_right_vector(float azimuth, float elevation);

}  // namespace Vis
