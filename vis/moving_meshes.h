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

// What moving heads and multi-tilt heads share: the base in the mesh's own record, the moving
// mount in a second record drawn with the fixture's yoke matrix.
class YokedMesh : public ObjectMesh {
public:
    YokedMesh(ObjectDataArray& data, uint32_t itemId);
    bool updatesElements() const override { return true; }
    // The yoke record's matrices (when the yoke moved or when forced) and selection state.
    void writeYoke(ObjectDataArray& data, bool force, const QMatrix4x4& view, const QMatrix4x4& viewProjection);
    void syncYoke(ObjectDataArray& data, const RoomObject& object);
    // No beam throws its light onto a moving fixture.
    void drawGL2(const GeometryBuffer&, QOpenGLFunctions_2_0&) const override {}
    // The base black, then the yoke part by part at 0.1 and 0.15 of the brightness.
    void drawMountGL2(QOpenGLFunctions_2_0& gl, float brightness) const;
    // The base, then the yoke's record bound and its parts in their pictures.
    void drawMountGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                      SharedRenderDataGL3& shared) const;

    std::vector<DrawRange> mountParts;
    uint32_t yokeDataIndex = 0;
    QMatrix4x4 yokeMatrix;
    bool yokeDirty = true;
};

class MovingFixtureMesh : public YokedMesh {
public:
    MovingFixtureMesh(ObjectDataArray& data, uint32_t itemId, std::unique_ptr<ObjectMesh> head);
    MovingFixtureMesh(const MovingFixtureMesh& other);
    std::unique_ptr<ObjectMesh> clone() const override { return std::make_unique<MovingFixtureMesh>(*this); }
    void writeMatrices(ObjectDataArray& data, bool force, const QMatrix4x4& view, const QMatrix4x4& viewProjection) override;
    void syncWithObject(ObjectDataArray& data, const RoomObject& object) override;
    void updateElements(BeamArray& beams, RoomObject& object, std::vector<BeamRenderData>& records,
                        const RenderData& rd) override;

    // The head first, then base and yoke.
    void drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                         const SharedRenderDataGL2& shared, float brightness) const override;
    void drawGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                 SharedRenderDataGL3& shared) const override;
    void drawLenses(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                    SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const override;

    void collectLensDraws(const ObjectDataArray& data, std::vector<LensDraw>& out) const override {
        if (head) head->collectLensDraws(data, out);
    }

    std::unique_ptr<ObjectMesh> head;
};

// A multi-tilt head: base and yoke, and a head mesh per bar that tilts on its own.
class MultiTiltMesh : public YokedMesh {
public:
    MultiTiltMesh(ObjectDataArray& data, uint32_t itemId, std::vector<std::unique_ptr<FixtureMesh>> bars);
    MultiTiltMesh(const MultiTiltMesh& other);
    std::unique_ptr<ObjectMesh> clone() const override { return std::make_unique<MultiTiltMesh>(*this); }
    void writeMatrices(ObjectDataArray& data, bool force, const QMatrix4x4& view, const QMatrix4x4& viewProjection) override;
    void syncWithObject(ObjectDataArray& data, const RoomObject& object) override;
    void updateElements(BeamArray& beams, RoomObject& object, std::vector<BeamRenderData>& records,
                        const RenderData& rd) override;

    // Every bar first, then base and yoke.
    void drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                         const SharedRenderDataGL2& shared, float brightness) const override;
    void drawGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                 SharedRenderDataGL3& shared) const override;
    void drawLenses(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                    SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const override;

    void collectLensDraws(const ObjectDataArray& data, std::vector<LensDraw>& out) const override {
        for (const std::unique_ptr<FixtureMesh>& bar : barMeshes) bar->collectLensDraws(data, out);
    }

    std::vector<std::unique_ptr<FixtureMesh>> barMeshes;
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
