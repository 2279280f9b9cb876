#pragma once
// The meshes of moving heads and moving mirrors: the fixed base or mount drawn with the fixture's
// placement, the yoke drawn with a second matrix and record as it pans, and the head (a fixture
// mesh) that pans and tilts with the beams. Multi-tilt heads add one head mesh per tilting bar.
#include <memory>
#include <vector>

#include <QMatrix4x4>
#include <QVector3D>

#include "vis/object_mesh.h"

namespace Vis {

class MovingFixtureMesh : public ObjectMesh {
public:
    MovingFixtureMesh(ObjectDataArray& data, uint32_t itemId, std::unique_ptr<ObjectMesh> head);
    MovingFixtureMesh(const MovingFixtureMesh& other);
    std::unique_ptr<ObjectMesh> clone() const override { return std::make_unique<MovingFixtureMesh>(*this); }
    void writeMatrices(ObjectDataArray& data, bool force, const QMatrix4x4& view, const QMatrix4x4& viewProjection) override;
    void syncWithObject(ObjectDataArray& data, const RoomObject& object) override;
    bool updatesElements() const override { return true; }
    void updateElements(BeamArray& beams, RoomObject& object, std::vector<BeamRenderData>& records,
                        const RenderData& rd) override;

    std::vector<DrawRange> mountParts;
    uint32_t yokeDataIndex = 0;
    std::unique_ptr<ObjectMesh> head;
    QMatrix4x4 yokeMatrix;
    bool yokeDirty = true;
};

// A multi-tilt head: base and yoke, and a head mesh per bar that tilts on its own.
class MultiTiltMesh : public ObjectMesh {
public:
    MultiTiltMesh(ObjectDataArray& data, uint32_t itemId, std::vector<std::unique_ptr<FixtureMesh>> bars);
    MultiTiltMesh(const MultiTiltMesh& other);
    std::unique_ptr<ObjectMesh> clone() const override { return std::make_unique<MultiTiltMesh>(*this); }
    void writeMatrices(ObjectDataArray& data, bool force, const QMatrix4x4& view, const QMatrix4x4& viewProjection) override;
    void syncWithObject(ObjectDataArray& data, const RoomObject& object) override;
    bool updatesElements() const override { return true; }
    void updateElements(BeamArray& beams, RoomObject& object, std::vector<BeamRenderData>& records,
                        const RenderData& rd) override;

    std::vector<DrawRange> mountParts;
    uint32_t yokeDataIndex = 0;
    std::vector<std::unique_ptr<FixtureMesh>> barMeshes;
    QMatrix4x4 yokeMatrix;
    bool yokeDirty = true;
};

// The U-shaped yoke below a base of this size: part 0 the outside (texture 22), part 1 the faces
// towards the head (texture 23, triangles only).
std::vector<DrawRange> buildYoke(GeometryBuffer& g, const QVector3D& baseSize, float yokeA, float yokeB, float yokeC,
                                 const QVector3D& width);
std::unique_ptr<ObjectMesh> buildMovingHeadMesh(const Fixture& f, GeometryBuffer& g, TemplateMeshCache& templates,
                                                BodyMeshCache& bodies, ObjectDataArray& data);
std::unique_ptr<ObjectMesh> buildMovingMirrorMesh(const Fixture& f, GeometryBuffer& g, TemplateMeshCache& templates,
                                                  BodyMeshCache& bodies, ObjectDataArray& data);
std::unique_ptr<ObjectMesh> buildMultiTiltMesh(const Fixture& f, GeometryBuffer& g, TemplateMeshCache& templates,
                                               ObjectDataArray& data);

}  // namespace Vis
