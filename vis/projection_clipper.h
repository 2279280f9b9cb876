#pragma once
// Whether a room object's bounding box reaches into a beam's pyramid: the box's faces are clipped
// against the pyramid's side planes, and the fixed-function path projects the beam only onto
// objects that keep something.
#include <cstdint>
#include <vector>

#include <QVector3D>
#include <QVector4D>

namespace Vis {

struct ClipPolygon {
    static constexpr int capacity = 12;
    QVector3D vertices[capacity];
    int32_t count = 0;
};

class ProjectionClipper {
public:
    void clear();
    void setViewer(const QVector3D& point);
    void setFrustum(const QVector3D& apex, const QVector4D& p0, const QVector4D& p1, const QVector4D& p2,
                    const QVector4D& p3);
    // One Sutherland-Hodgman step of polygon k against the plane through point with that normal.
    void clipToPlane(uint32_t k, const QVector3D& point, const QVector3D& normal);
    // corners: the object's eight world corners, in the room objects' order.
    bool boxInFrustum(const QVector3D* corners);

    std::vector<ClipPolygon> polygons;
    uint32_t count = 0;
    bool cullBackFaces = false;
    QVector3D viewer;
    QVector3D apex;
    std::vector<QVector3D> planeNormals;
};

}  // namespace Vis
