#pragma once
// The render side of one room object: where its geometry lies in the frame's geometry buffer, its
// model matrix and colour, and its 272-byte record in the renderer's object-data array (the
// objectData uniform block). One mesh per object, built once per room structure by the factory;
// fixtures of one head type or body style share their geometry through the two caches.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QMatrix4x4>
#include <QString>
#include <QVector3D>

#include "vis/beam_render_data.h"
#include "vis/frame_rate.h"
#include "vis/gl_resources.h"
#include "vis/geometry_buffer.h"
#include "vis/render_data.h"

class QOpenGLFunctions_2_0;
class QOpenGLFunctions_3_3_Core;

namespace Vis {

class RoomObject;
class Fixture;
class PreviewImageMap;
class TextureStore;
struct SharedRenderDataGL3;

// What the fixed-function path shares between a view's renderers: the frame rate, whether it was
// made, the render worker's media servers' preview pictures and texture store (either may be
// missing when a mesh is drawn) and the framebuffer entry points resolved for the context.
struct SharedRenderDataGL2 {
    FrameRate frameRate;   // kept by the renderers after each frame, read by the render worker
    bool initialised = false;
    PreviewImageMap* previews = nullptr;
    TextureStore* textures = nullptr;
    FramebufferFunctions framebufferFunctions;
};

// Turns a picture file name into a texture number of the renderer's texture store.
using TextureLoader = std::function<int(const QString&)>;

struct ObjectData {
    float mvpMatrix[16];
    float mvMatrix[16];
    float modelMatrix[16];
    float attachColour[4];
    uint32_t selectId[4];
    float wireColour[3];
    uint32_t fixtureFlag;
    uint32_t bodyTriCount, bodyTriOffset, bodyLineCount, bodyLineOffset;
    uint32_t lensTriCount, lensTriOffset;
    uint32_t reserved[2];
};
static_assert(sizeof(ObjectData) == 272, "the per-object record");
static_assert(offsetof(ObjectData, mvMatrix) == 64 && offsetof(ObjectData, modelMatrix) == 128 &&
                  offsetof(ObjectData, attachColour) == 192 && offsetof(ObjectData, selectId) == 208 &&
                  offsetof(ObjectData, wireColour) == 224 && offsetof(ObjectData, fixtureFlag) == 236 &&
                  offsetof(ObjectData, bodyTriCount) == 240 && offsetof(ObjectData, bodyLineOffset) == 252 &&
                  offsetof(ObjectData, lensTriCount) == 256 && offsetof(ObjectData, lensTriOffset) == 260,
              "offsets of the objectData block and its trailer");

using ObjectDataArray = RecordArray<ObjectData>;

// Writes model, model-view and model-view-projection matrices into a record.
void write_record_matrices(ObjectData& d, const QMatrix4x4& model, const QMatrix4x4& view, const QMatrix4x4& viewProjection);
// Writes a range's triangle and line counts and offsets into a record's body words.
void write_record_range(ObjectData& d, const DrawRange& body);
// Appends a record for an object with that item id; its index.
uint32_t append_object_record(ObjectDataArray& data, uint32_t itemId, bool isFixture);

// 1 selected, 2 selected but excluded, 0 not selected, from a selection flags word.
inline uint32_t selection_state(uint32_t flags) { return (flags & 1) ? 1 : (flags & 2); }

struct TemplateMeshEntry {
    DrawRange mountRange;
    std::vector<DrawRange> mountParts;
    DrawRange mountMerged;
    DrawRange bodyRange;
    std::vector<DrawRange> lensParts;
    DrawRange lensMerged;
};
using TemplateMeshCache = std::map<uint32_t, TemplateMeshEntry>;

struct BodyMeshEntry {
    DrawRange bodyRange;
    std::vector<DrawRange> lensParts;
    DrawRange lensMerged;
};
using BodyMeshCache = std::map<uint32_t, BodyMeshEntry>;

class FixtureMesh;

// One part the lens pass draws over a record's body: a light element's lens cells, or its bulbs,
// in the light the element sends out, showing a layer of the beam and lens pictures. Its select
// value names the element, so a click on it picks that element.
struct LensDraw {
    uint32_t dataIndex = 0;
    DrawRange range;
    QVector3D colour;
    float layer = 0;
    uint32_t selectId[4] = {0, 0, 0, 0};
    // The texture number the fixed-function path shows on it; 0 for none.
    uint32_t texture = 0;
};

class ObjectMesh {
public:
    ObjectMesh(ObjectDataArray& data, uint32_t itemId, bool isFixture);
    virtual ~ObjectMesh() = default;

    virtual std::unique_ptr<ObjectMesh> clone() const { return std::make_unique<ObjectMesh>(*this); }
    virtual void writeMatrices(ObjectDataArray& data, bool force, const QMatrix4x4& view, const QMatrix4x4& viewProjection);
    virtual void syncWithObject(ObjectDataArray& data, const RoomObject& object);
    // Once, right after the factory.
    virtual void loadResources(const TextureLoader&, PreviewImageMap*) {}
    virtual bool updatesElements() const { return false; }
    virtual void updateElements(BeamArray&, RoomObject&, std::vector<BeamRenderData>&, const RenderData&) {}
    // The fixed-function colour pass (room brightness b): the attachment colour when the record
    // shows one, else b x colour.
    virtual void drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                                 const SharedRenderDataGL2& shared, float brightness) const;
    // The fixed-function passes without colour (a beam's projection onto the mesh).
    virtual void drawGL2(const GeometryBuffer& g, QOpenGLFunctions_2_0& gl) const;
    // The shader path's body pass: the record bound to the objectData block, the range's picture.
    virtual void drawGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                         SharedRenderDataGL3& shared) const;
    // The shader path's element passes, each with its program bound: the elements' select ids
    // (the select-id program), their outlines in their selection's colour (the outline program),
    // and every lens and bulb in its light (the lens program).
    virtual void drawElementIds(QOpenGLFunctions_3_3_Core&, const ObjectDataArray&, const GeometryBuffer&,
                                SharedRenderDataGL3&, const QMatrix4x4& /*viewProjection*/) const {}
    virtual void drawElementOutlines(QOpenGLFunctions_3_3_Core&, const ObjectDataArray&, const GeometryBuffer&,
                                     SharedRenderDataGL3&, const QMatrix4x4& /*viewProjection*/) const {}
    virtual void drawLenses(QOpenGLFunctions_3_3_Core&, const ObjectDataArray&, const GeometryBuffer&,
                            SharedRenderDataGL3&, const QMatrix4x4& /*viewProjection*/) const {}
    // False for meshes that draw nothing.
    virtual bool draws() const { return true; }
    // What the lens pass draws of this mesh (the lenses of its heads, or its bulbs).
    virtual void collectLensDraws(const ObjectDataArray&, std::vector<LensDraw>&) const {}

    // Writes the main range into the record's body words.
    void storeRanges(ObjectDataArray& data, const DrawRange& lens) const;

    QVector3D corners[16];
    int32_t seenVersion = 0;
    QVector3D colour{0.6f, 0.6f, 0.6f};
    uint32_t dataIndex = 0;
    bool matricesDirty = true;
    QMatrix4x4 modelMatrix;
    DrawRange range;
};

class EmptyObjectMesh : public ObjectMesh {
public:
    using ObjectMesh::ObjectMesh;
    std::unique_ptr<ObjectMesh> clone() const override { return std::make_unique<EmptyObjectMesh>(*this); }
    void drawGL2Coloured(QOpenGLFunctions_2_0&, const ObjectDataArray&, const GeometryBuffer&, const SharedRenderDataGL2&,
                         float) const override {}
    void drawGL2(const GeometryBuffer&, QOpenGLFunctions_2_0&) const override {}
    void drawGL3(QOpenGLFunctions_3_3_Core&, const ObjectDataArray&, const GeometryBuffer&, SharedRenderDataGL3&) const override {}
    bool draws() const override { return false; }
};

// A form: its solid geometry and the face that shows a picture or a media server's preview.
class FormMesh : public ObjectMesh {
public:
    FormMesh(ObjectDataArray& data, uint32_t itemId);
    std::unique_ptr<ObjectMesh> clone() const override { return std::make_unique<FormMesh>(*this); }
    void syncWithObject(ObjectDataArray& data, const RoomObject& object) override;
    void loadResources(const TextureLoader& loader, PreviewImageMap* previews) override;
    // The solid dark (or white while it shows a preview), then the preview, the picture or the outline.
    void drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                         const SharedRenderDataGL2& shared, float brightness) const override;
    // The solid, then the face in its picture or in the media server's preview once one has come.
    void drawGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                 SharedRenderDataGL3& shared) const override;
    void setMediaServer(uint32_t n);

    DrawRange faceRange;
    uint32_t mediaServer = 0;
    uint8_t showsPreview = 0;
    QString pictureFile;
};

struct ElementDraw {
    DrawRange range;
    float colour[3] = {0, 0, 0};
    uint32_t gobo = 0;
    uint32_t flags = 0;
    uint32_t elementNumber = 0;
};
static_assert(sizeof(ElementDraw) == 44, "eleven words");

// A fixture's head: its body, a lens disc per cell of each light element, and its beams.
class FixtureMesh : public ObjectMesh {
public:
    using ObjectMesh::ObjectMesh;
    std::unique_ptr<ObjectMesh> clone() const override { return std::make_unique<FixtureMesh>(*this); }
    void syncWithObject(ObjectDataArray& data, const RoomObject& object) override;
    bool updatesElements() const override { return true; }
    void updateElements(BeamArray& beams, RoomObject& object, std::vector<BeamRenderData>& records,
                        const RenderData& rd) override;
    void collectLensDraws(const ObjectDataArray& data, std::vector<LensDraw>& out) const override;
    // The body at b x colour, then each element's lens cells through the spot picture or their gobo's.
    void drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                         const SharedRenderDataGL2& shared, float brightness) const override;
    void drawElementIds(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                        SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const override;
    void drawElementOutlines(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                             SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const override;
    void drawLenses(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                    SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const override;
    // As bar b of a multi-tilt head: that bar's beam matrix and element b's selection, and per
    // frame element b's light and the beam from its first cell. Past any of the counts, nothing.
    void syncBar(ObjectDataArray& data, const RoomObject& fixture, size_t b);
    void updateBar(BeamArray& beams, RoomObject& fixture, std::vector<BeamRenderData>& records, const RenderData& rd,
                   size_t b);

    std::vector<ElementDraw> elementDraws;
    bool perElementTexture = false;
    DrawRange lensRange;
};

struct BulbDraw {
    DrawRange range;
    float colour[3] = {0, 0, 0};
    uint32_t flags = 0;
    uint32_t elementNumber = 0;
};
static_assert(sizeof(BulbDraw) == 40, "ten words");

// A string of bulbs: a thin rod and a glowing sphere at every cell, without beams.
class BulbStringMesh : public ObjectMesh {
public:
    using ObjectMesh::ObjectMesh;
    std::unique_ptr<ObjectMesh> clone() const override { return std::make_unique<BulbStringMesh>(*this); }
    bool updatesElements() const override { return true; }
    void updateElements(BeamArray& beams, RoomObject& object, std::vector<BeamRenderData>& records,
                        const RenderData& rd) override;
    void collectLensDraws(const ObjectDataArray& data, std::vector<LensDraw>& out) const override;
    // The bulbs in their light, then the rod at b x 0.2.
    void drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                         const SharedRenderDataGL2& shared, float brightness) const override;
    void drawElementIds(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                        SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const override;
    void drawElementOutlines(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                             SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const override;
    void drawLenses(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                    SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const override;

    std::vector<BulbDraw> bulbDraws;
};

std::unique_ptr<BulbStringMesh> buildBulbStringMesh(const Fixture& f, GeometryBuffer& g, TemplateMeshCache& templates,
                                                    ObjectDataArray& data);

// Where a lens disc of a cell lies in head coordinates.
QMatrix4x4 lensDiscPlacement(const Fixture& f, const QVector3D& cell);
// The texture-array layer a lens shows for a gobo texture number.
int lensLayerForGobo(uint32_t gobo);
// Bulbs glow evenly: the plain white layer, whatever their element's gobo.
constexpr int bulb_lens_layer = 10;

std::unique_ptr<FixtureMesh> buildFixtureMesh(const Fixture& f, GeometryBuffer& g, TemplateMeshCache& templates,
                                              BodyMeshCache& bodies, ObjectDataArray& data);

// The mesh of a room object by its render kind; null for a kind no mesh draws.
std::unique_ptr<ObjectMesh> createObjectMesh(const RoomObject& object, GeometryBuffer& g, TemplateMeshCache& templates,
                                             BodyMeshCache& bodies, ObjectDataArray& data);

}  // namespace Vis
