#pragma once
// What a view's frame is drawn from: the room's object meshes built into one geometry buffer,
// their per-object and per-beam records, a copy of the view's render data with the camera
// matrices, and the tracker labels. The prepare thread brings it up to date, the render thread
// draws it; the two hand it over by queued signals, so it carries no lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QImage>
#include <QMatrix4x4>
#include <QMetaType>
#include <QString>
#include <QVector3D>

#include "vis/beam_render_data.h"
#include "vis/beam_volume_depth.h"
#include "vis/caster_bounds.h"
#include "vis/geometry_buffer.h"
#include "vis/object_mesh.h"
#include "vis/projection_clipper.h"
#include "vis/render_data.h"
#include "vis/snapshot_options.h"

class QOpenGLFunctions_2_0;
class QOpenGLFunctions_3_3_Core;
class QOpenGLShaderProgram;

namespace Vis {

class FixtureMesh;
class FormMesh;
class RoomObject;
class TextureStore;
struct FramebufferFunctions;
struct SharedRenderDataGL3;
struct SelectId;

struct TrackerLabel {
    QMatrix4x4 mvp;
    QString text;
    uint8_t stale = 0;
};

class RoomRenderer {
public:
    RoomRenderer() = default;
    // The GL objects belong to the render thread's context: its shut-down must have run first.
    ~RoomRenderer();
    RoomRenderer(const RoomRenderer&) = delete;
    RoomRenderer& operator=(const RoomRenderer&) = delete;

    // Drops every mesh and record and rebuilds the geometry buffer's built-in shapes.
    void clearObjects();
    // The room's walls and floor, from the copied dimensions and datum.
    void buildRoomBox();
    void addRenderObject(const RoomObject& object, const TextureLoader& loader, PreviewImageMap* previews);
    ObjectMesh* mesh(uint32_t itemId) const { return itemId < meshes.size() ? meshes[itemId].get() : nullptr; }
    void updateObjectTransforms();
    // Every lens and bulb the lens pass draws, in mesh order.
    std::vector<LensDraw> lensDraws() const;
    // The forms whose face shows a picture file or a media server's preview, each with the GL
    // texture it shows now (render thread; none without a store or a loaded texture).
    std::vector<std::pair<const FormMesh*, unsigned>> pictureFaces(QOpenGLFunctions_3_3_Core& gl) const;

    // Shader path, on the render thread with the context current. Initialising creates the vertex
    // array, the frame buffer and its targets; false when the targets are incomplete.
    bool initialiseGL3();
    // The select target every time, the output texture only when its own size changed.
    void resizeOwnTexturesGL3(int width, int height);
    // Objects into the select and colour targets, then the beams added onto the colour; the
    // picture stays in the output texture. False while not initialised or without programs.
    bool renderGL3(SharedRenderDataGL3& shared);
    // Every lit beam's light onto the surfaces drawn, kept from what lies in its shadow unless
    // shadows are off; into the colour target.
    void drawProjectedLightGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared, const ObjectDataArray& objects,
                               uint32_t boxIndex, uint32_t objectStride, uint32_t beamStride,
                               const SurfaceBounds& surfaces);
    // The part of the beam target (width x height) that the lit beams' haze and the lit lenses'
    // glow can reach this frame; empty with nothing lit.
    QRect hazeAreaGL3(int width, int height, const std::vector<LensDraw>& lenses);
    // Where every surface drawn into the depth lies: the room box, each object's body, each lens
    // and each picture face.
    SurfaceBounds surfaceBoundsGL3(const ObjectDataArray& objects, uint32_t boxIndex,
                                                  const std::vector<LensDraw>& lenses,
                                                  const std::vector<std::pair<const FormMesh*, unsigned>>& faces);
    // Over the whole picture, into the colour target: hard edges smoothed (unless "Smooth edges"
    // is off), and a red glow drawn around the selected fixtures.
    void smoothEdgesGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared);
    // The datum's axes (unless the datum is the room's origin), the trackers' marks and the focus line
    // while it is shown.
    void drawLinesGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared);
    // The beams' haze into the beam target, blurred once each way and merged onto the picture.
    // The lit lenses are added there too, so they glow.
    void drawBeamsGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared, uint32_t beamStride,
                      const std::vector<LensDraw>& lenses, const ObjectDataArray& objects);
    void resizeBeamTargetsGL3(QOpenGLFunctions_3_3_Core& gl, int width, int height);
    // The selection glow's source and its blur, at 1 / 2.2 of the view.
    void resizeGlowTargetsGL3(QOpenGLFunctions_3_3_Core& gl, int width, int height);
    // Sizes the beam target for this frame and empties it.
    void clearBeamTargetGL3(QOpenGLFunctions_3_3_Core& gl);
    void drawSelectionGlowGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared);
    // One triangle over the picture with the program, replacing or adding to the colour.
    // The objects' colour lit from the camera at the room brightness, into the colour target.
    void secondPassGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared);
    void drawOverPicture(QOpenGLFunctions_3_3_Core& gl, QOpenGLShaderProgram& program, bool add);
    // The finished frame's colour, top row first.
    QImage outputImageGL3();
    // The finished frame's colour copied into another framebuffer of the same size.
    void copyOutputGL3(unsigned targetFramebuffer);
    // The select id under a pixel of the last frame (origin bottom left); waits for the frame.
    SelectId readSelectIdGL3(int x, int y);
    void shutdownGL3();

    // Fixed-function path, on the render thread with a compatibility context current: the frame
    // goes into the output texture through the resolved framebuffer entry points.
    bool initialiseGL2(const FramebufferFunctions& fb);
    // With an alternative target (a framebuffer name) the frame goes there at the view's size and
    // the output texture, its size and the shown frame are left alone.
    bool renderGL2(const FramebufferFunctions& fb, unsigned alternativeTarget = 0);
    // The output and depth textures at a new size, recorded as the output size.
    void resizeTexturesGL2(QOpenGLFunctions_2_0& gl, int width, int height);
    // The room's inner faces in their greys and its outline.
    void drawRoomBoxGL2(QOpenGLFunctions_2_0& gl);
    // Every lit beam's picture added onto the surfaces inside it (no shadows on this path).
    void drawProjectionsGL2(QOpenGLFunctions_2_0& gl);
    QImage outputImageGL2(const FramebufferFunctions& fb);
    void shutdownGL2(const FramebufferFunctions& fb);

    RenderData renderData;   // the copy; its version is the one last copied
    bool viewProjectionChanged = false;
    uint32_t lastBuildCount = 0;
    QVector3D dimensions, datum;
    bool showSelection = false;
    bool initialised = false;
    std::vector<TrackerLabel> trackerLabels;
    std::vector<std::unique_ptr<ObjectMesh>> meshes;
    std::map<uint32_t, std::vector<BeamRenderData>> beamRecords;
    ObjectDataArray objectData;
    ProjectionClipper projectionClipper;   // the fixed-function projection pass's box test
    BeamArray beams;
    TemplateMeshCache templateMeshes;
    BodyMeshCache bodyMeshes;
    GeometryBuffer geometry;
    RangeSpheres rangeSpheres;   // of the geometry's object ranges, for the shadow casters
    DrawRange roomBox;
    // The fixed-function path's box: all six faces, the faces in five greys (rear wall, front wall,
    // ceiling, floor, side walls) and its outline as a line loop.
    DrawRange roomFaces;
    DrawRange roomFaceRanges[5];
    DrawRange roomOutline;
    bool drawRoomBox = true;
    // The render worker's, given when the renderer's GL objects are made.
    TextureStore* textureStore = nullptr;
    PreviewImageMap* previewImages = nullptr;
    // The fixed-function path's frame-rate statistic in the worker's shared data.
    FrameRate* frameRateGL2 = nullptr;

    // The shader path's own GL objects.
    unsigned vertexArray = 0;
    unsigned framebuffer = 0;
    unsigned selectIdTexture = 0;
    // What the projected light reads of the surfaces drawn: normal and brightness (the place comes
    // from the depth texture).
    unsigned surfaceTexture = 0;
    // What the objects leave for the second pass, which lights them from the camera: their colour
    // (alpha 1 where an attachment colour keeps them unshaded) and their view-space normal.
    unsigned objectColourTexture = 0;
    unsigned normalTexture = 0;
    unsigned projectionFramebuffer = 0;   // the colour target alone, so those two can be read
    unsigned outputTexture = 0;
    unsigned depthTexture = 0;
    unsigned objectBuffer = 0;
    unsigned beamBuffer = 0;
    // The beams' light, summed at three quarters of the view (all of it with "High quality
    // beams"), and the two halves of its blur.
    unsigned beamTexture = 0, beamFramebuffer = 0;
    unsigned blurTextures[2] = {0, 0}, blurFramebuffers[2] = {0, 0};
    int beamWidth = 0, beamHeight = 0;
    unsigned glowTextures[3] = {0, 0, 0}, glowFramebuffers[3] = {0, 0, 0};   // source, then the blur's two halves
    int glowWidth = 0, glowHeight = 0;
    // Per beam record: its haze was drawn this frame with its shadow map, next to its projection.
    std::vector<bool> hazeDrawn;
    int outputWidth = 0, outputHeight = 0;
    int selectWidth = 0, selectHeight = 0;
    // Set on the render thread once the GL objects exist; the view reads it to start a frame.
    std::atomic<bool> rendererReady{false};
    // The GLsync handed between the render thread and the view: the frame's end, then the view's
    // copy of it. Whoever takes it out (exchange) waits on it and deletes it, so each is used once.
    std::atomic<void*> frameFence{nullptr};
    // The view's: this renderer holds the frame shown. The render thread draws into it again only
    // once the view has moved on to the other renderer.
    std::atomic<bool> hasFrame{false};
    uint32_t rendererId = 0;
    // The draw throttle: past `drawsPerWait` counted points of a frame the render thread waits (at
    // most 1 ms) for the GPU, so the driver's queue stays short. The view lowers the limit to 0 and
    // splits the beam draws into parts while the GUI thread is slow.
    std::atomic<int> drawsPerWait{10};
    std::atomic<bool> splitBeamDraws{false};
    void* throttleFence = nullptr;   // GLsync, within one frame
    int drawCounter = 0;
    void throttleCheckGL3(QOpenGLFunctions_3_3_Core& gl);
    // A beam's volume drawn whole, or in `parts` pieces each followed by a throttle check.
    void drawBeamVolumeGL3(QOpenGLFunctions_3_3_Core& gl, int parts);
};

// Counts one throttle point; true when the GPU is to be waited for (the count then restarts).
bool throttle_point(int& counter, int drawsPerWait);

// A palette snapshot's request, passed through the prepare pass untouched.
struct SnapshotData {
    uint32_t iconId = 0;
    SnapshotOptions options = 0;
};

}  // namespace Vis

Q_DECLARE_METATYPE(Vis::RoomRenderer*)
Q_DECLARE_METATYPE(Vis::RenderData*)
Q_DECLARE_METATYPE(std::shared_ptr<Vis::RoomRenderer>)
Q_DECLARE_METATYPE(Vis::SnapshotData)
