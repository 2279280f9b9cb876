#pragma once
// One beam of one emitter point: the std140 record the beam shaders read, and the matrices and
// planes the fixed-function path projects with. The geometry is rebuilt only when the element's
// change stamp moves; colour and brightness follow every frame.
#include <cstddef>
#include <cstdint>

#include <QMatrix4x4>
#include <QVector4D>

#include "vis/render_data.h"

class QOpenGLFunctions_2_0;

namespace Vis {

class LightElement;
class GeometryBuffer;
class TextureStore;

struct BeamData {
    float colour[4];
    float beamParams[4];
    float pointSource[4];
    float beamCamera[4];
    float textureProjMatrix[16];
    float invBeamMat[16];
    float beamRot[16];
    float clipPosA[4];
    float clipPosB[4];
    float clipNormalA[4];
};
static_assert(sizeof(BeamData) == 304, "the beamData uniform block");
static_assert(offsetof(BeamData, beamParams) == 16 && offsetof(BeamData, pointSource) == 32 &&
                  offsetof(BeamData, beamCamera) == 48 && offsetof(BeamData, textureProjMatrix) == 64 &&
                  offsetof(BeamData, invBeamMat) == 128 && offsetof(BeamData, beamRot) == 192 &&
                  offsetof(BeamData, clipPosA) == 256 && offsetof(BeamData, clipPosB) == 272 &&
                  offsetof(BeamData, clipNormalA) == 288,
              "std140 offsets of the beamData block");

using BeamArray = RecordArray<BeamData>;

struct BeamRenderData {
    // Appends the beam's record (zero but beamCamera.w = 999) to the array.
    explicit BeamRenderData(BeamArray& beams);

    // E: the emitter point's world matrix (origin at the lens, beam along local -y); R: the
    // fixture's orientation; emitterCount: the fixture's number of emitter points.
    void update(const LightElement& e, const QMatrix4x4& E, const QMatrix4x4& R, const RenderData& rd,
                unsigned emitterCount, BeamArray& beams);
    // Fixed-function path, on the render thread: the texture matrix and the five clip planes that
    // project this beam onto an object drawn with that model matrix (the caller enables the planes).
    void applyGL2Projection(const QMatrix4x4& objectModel, QOpenGLFunctions_2_0& gl, const BeamArray& beams) const;
    // The texture number the beam shows: the element's gobo, else its lens kind's picture (the
    // spot, the wash or the narrow beam).
    static uint32_t textureNumberFor(const LightElement& e);
    // The beam volume as the slice stack, in the beam's texture (the caller enables texturing).
    void drawGL2Slices(TextureStore& textures, const GeometryBuffer& geometry, QOpenGLFunctions_2_0& gl,
                       BeamArray& beams) const;

    QMatrix4x4 sliceMatrix;
    QMatrix4x4 modelMatrix;
    QMatrix4x4 textureMatrixGL2;
    QMatrix4x4 projectorMatrix;
    bool visible = false;
    QVector4D sidePlanes[4];
    QVector4D lensPlane;
    uint32_t texture = 0;
    int32_t lastStamp = 0;
    bool enabled = true;
    bool projects = true;
    QMatrix4x4 beamView;
    int32_t index = 0;
};

// The far distance of a beam's shader volume: the cut-off, which shrinks to nothing at 90 degrees,
// kept at least 1 cm beyond the lens so the projection never inverts.
float beamFarPlane(float focusedBeamAngle, float lensDistance);

}  // namespace Vis
