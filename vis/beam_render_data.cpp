/*
 * Keeps one beam's shader record and its own matrices in step with a light element. The
 * constructor claims a record, and update then fills it, with rd.glPath choosing between the
 * shader data and the fixed-function matrices and planes. applyGL2Projection and drawGL2Slices
 * replay what the last update stored, so update must run first. The record is looked up by index
 * in each method rather than held by pointer.
 */
#include "vis/beam_render_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QOpenGLFunctions_2_0>

#include "vis/element.h"
#include "vis/geometry_buffer.h"
#include "vis/room_object.h"
#include "vis/texture_store.h"

namespace Vis {

namespace {

constexpr double rad = 0.017453292519943295;

// Leaves the fourth float alone, because callers keep unrelated values there.
void put3(float* dst, const QVector3D& v) { dst[0] = v.x(), dst[1] = v.y(), dst[2] = v.z(); }
void put_matrix(float* dst, const QMatrix4x4& m) { std::memcpy(dst, m.constData(), 16 * sizeof(float)); }

QMatrix4x4 rotation_z(double degrees) {
    const float c = float(std::cos(degrees * rad)), s = float(std::sin(degrees * rad));
    return QMatrix4x4(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// +90 degrees about x: takes the beam's -y axis to -z. Built once, with the float cosine.
const QMatrix4x4& rotation_x90() {
    static const QMatrix4x4 m = [] {
        const float c = float(std::cos(90.0 * rad)), s = float(std::sin(90.0 * rad));
        return QMatrix4x4(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
    }();
    return m;
}

const QMatrix4x4& bias() {
    static const QMatrix4x4 m(0.5f, 0, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1);
    return m;
}

// The exact inverse of the GL perspective with tangent t on both axes.
QMatrix4x4 inverse_perspective(float t, float n, float f) {
    // Turns the clip cube back into the frustum: w becomes 1/n at depth -1 and 1/f at depth 1, so
    // the divided z is -n and -f. Neither plane may be 0.
    QMatrix4x4 m(t, 0, 0, 0, 0, t, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0);
    m(3, 2) = (n - f) / (2 * f * n);
    m(3, 3) = (f + n) / (2 * f * n);
    return m;
}

QMatrix4x4 perspective(float fovY, float near_plane, float far_plane) {
    QMatrix4x4 m;
    m.perspective(fovY, 1.0f, near_plane, far_plane);
    return m;
}

QMatrix4x4 translation(const QVector3D& v) {
    QMatrix4x4 m;
    m.translate(v);
    return m;
}

// A lens at the point source still gives the inverse projection a near plane to divide by.
float near_distance(float lens) { return lens > 0.001f ? lens : 0.001f; }

}  // namespace

// At 18 degrees q is 0.2, giving a far distance of 1100 * 0.04 = 44.
float beamFarPlane(float angle, float lens) {
    const float q = 0.25f - angle / 360.0f;
    return std::max(1100.0f * q * q, lens + 0.01f);
}

BeamRenderData::BeamRenderData(BeamArray& beams) {
    index = int32_t(beams.append());
    beams.at(uint32_t(index))->beamCamera[3] = 999;
}

void BeamRenderData::update(const LightElement& e, const QMatrix4x4& E, const QMatrix4x4& R, const RenderData& rd,
                            unsigned emitterCount, BeamArray& beams) {
    BeamData* b = beams.at(uint32_t(index));
    if (!b) return;
    const float opening = e.focusedBeamAngle * e.iris;
    // A closed iris lets no light out (and leaves no cone to draw).
    visible = e.intensity > 0 && e.lampOn && (e.colour.x() > 0 || e.colour.y() > 0 || e.colour.z() > 0) && e.enabled &&
              opening > 0;
    // Leaving before the stamp is recorded keeps a pending geometry change alive until the beam is
    // visible again.
    if (!visible) {
        b->colour[0] = b->colour[1] = b->colour[2] = 0;
        return;
    }
    const bool gl3 = rd.glPath != 0;
    const float L = e.pointSourceDistance;
    // The last parameter is negative inside the cone, zero on its surface and positive outside:
    // with 1/t² = 4, a camera at (1, -3, 0) gives 4 - 9 = -5. It needs beamView and beamParams[2]
    // to be current.
    auto refresh_camera = [&] {
        put3(b->beamCamera, beamView.map(rd.cameraPos));
        const float cx = b->beamCamera[0], cy = b->beamCamera[1], cz = b->beamCamera[2];
        b->beamParams[3] = b->beamParams[2] * (cx * cx + cz * cz) - cy * cy;
    };
    // Changes to E, R, the room size or glPath take effect here only together with a new version.
    // As lastStamp starts at 0, the first rebuild needs a non-zero one.
    if (e.version != lastStamp) {
        lastStamp = e.version;
        const QVector3D source = transformPoint(E, QVector3D(0, L, 0));
        put3(b->pointSource, source);
        b->pointSource[3] = L;
        const QMatrix4x4 inv = R.inverted();
        put_matrix(b->beamRot, inv);
        beamView = inv * translation(-source);
        put3(b->beamCamera, beamView.map(rd.cameraPos));
        modelMatrix = E * translation(QVector3D(0, L, 0));
        const double theta = e.goboAngle;
        // The rightmost factor applies first: the beam is laid along -z, where a projection looks,
        // and then rolled with the gobo.
        const QMatrix4x4 turn = rotation_z(theta + 90) * rotation_x90();
        const float s = float(std::sin(theta * rad)), c = float(std::cos(theta * rad));
        if (!gl3) {
            const double h = double(opening) * 0.5;
            const float ch = float(std::cos(h * rad)), sh = float(std::sin(h * rad));
            // The normals lean inwards by half the opening, so the kept side of all four is a
            // square pyramid that turns with the gobo. It has its tip at the source, hence the
            // zero w.
            const QVector3D normals[4] = {{ch * s, -sh, ch * c}, {ch * c, -sh, -ch * s}, {-ch * s, -sh, -ch * c}, {-ch * c, -sh, ch * s}};
            for (int i = 0; i < 4; ++i) sidePlanes[i] = QVector4D(R.mapVector(normals[i]), 0);
            const QVector3D n = R.mapVector(QVector3D(0, -1, 0)), p = R.mapVector(QVector3D(0, -L, 0));
            // Cuts off everything nearer to the source than the lens, L along the beam.
            lensPlane = QVector4D(n, -QVector3D::dotProduct(n, p));
            const float t = float(std::tan(h * rad));
            const QMatrix4x4 S(-s, c, 0, 0, 0, 0, 1, 0, c, s, 0, 0, 0, 0, 0, 1);
            const float far_plane = std::max(L + rd.roomDiagonal, near_distance(L) + 0.01f);
            sliceMatrix = modelMatrix * S * inverse_perspective(t, near_distance(L), far_plane);
            textureMatrixGL2 = bias() * perspective(opening, near_distance(L), std::max(rd.roomDiagonal, near_distance(L) + 0.01f)) *
                               turn * beamView;
        } else {
            const float far_plane = beamFarPlane(e.focusedBeamAngle, L);
            b->beamParams[1] = far_plane;
            // The picture is projected at the full focused angle while the cone below uses
            // opening, so the iris narrows the cone without shrinking the picture.
            projectorMatrix = perspective(e.focusedBeamAngle, L + 0.001f, far_plane) * turn * beamView;
            put_matrix(b->textureProjMatrix, bias() * projectorMatrix);
            const float t = float(std::tan(double(opening) * 0.5 * rad));
            const QMatrix4x4 W(c, s, 0, 0, 0, 0, 1, 0, -s, c, 0, 0, 0, 0, 0, 1);
            put_matrix(b->invBeamMat, modelMatrix * W * inverse_perspective(t, near_distance(L), far_plane));
            b->beamParams[0] = t;
            // The early return for a closed opening keeps t from being 0 here.
            b->beamParams[2] = 1.0f / (t * t);
            refresh_camera();
            const QVector3D rear = beamView.map(QVector3D(0, 0, -rd.roomDimensions.z() * 0.5f));
            const QVector3D floor = beamView.map(QVector3D(0, 0, 0));
            const QVector3D normal_a = inv.mapVector(QVector3D(0, 0, -1)), normal_b = inv.mapVector(QVector3D(0, -1, 0));
            put3(b->clipPosA, rear);
            put3(b->clipPosB, floor);
            put3(b->clipNormalA, normal_a);
            // The second normal travels in the spare w slots of the three vectors.
            b->clipPosA[3] = normal_b.x(), b->clipPosB[3] = normal_b.y(), b->clipNormalA[3] = normal_b.z();
        }
    } else if (gl3) {
        refresh_camera();
    }
    // A set bit hides its class: class 2 is off under options 0x102 and on under 0x200.
    enabled = (e.beamClass & (rd.renderOptions & 0xFF)) == 0;
    // Each beam dims as emitters are added, though not in full proportion: 2 emitters divide by 1,
    // 12 by 2.
    const float m = e.intensity * rd.beamBrightness / (float(emitterCount) / 10.0f + 0.8f);
    b->colour[0] = e.colour.x() * m, b->colour[1] = e.colour.y() * m, b->colour[2] = e.colour.z() * m;
    b->colour[3] = (e.iris * 0.5f) * (e.iris * 0.5f);
    texture = textureNumberFor(e);
}

uint32_t BeamRenderData::textureNumberFor(const LightElement& e) {
    if (e.gobo) return e.gobo;
    switch (e.lensKind) {
        case 1: return 1;
        case 2: case 4: return 3;
        default: return 2;
    }
}

void BeamRenderData::applyGL2Projection(const QMatrix4x4& objectModel, QOpenGLFunctions_2_0& gl,
                                        const BeamArray& beams) const {
    const BeamData* b = beams.at(uint32_t(index));
    if (!b) return;
    gl.glMatrixMode(GL_TEXTURE);
    gl.glLoadMatrixf((textureMatrixGL2 * objectModel).constData());
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glPushMatrix();
    QMatrix4x4 at;
    at.translate(b->pointSource[0], b->pointSource[1], b->pointSource[2]);
    // glClipPlane transforms equations by the current modelview. The planes are stored in world
    // axes around the source, so the matrix must hold only the camera view on entry, before any
    // object transform.
    gl.glMultMatrixf(at.constData());
    for (int i = 0; i < 5; ++i) {
        const QVector4D& p = i < 4 ? sidePlanes[i] : lensPlane;
        const GLdouble equation[4] = {p.x(), p.y(), p.z(), p.w()};
        gl.glClipPlane(GLenum(GL_CLIP_PLANE0 + i), equation);
    }
    gl.glPopMatrix();
}

void BeamRenderData::drawGL2Slices(TextureStore& textures, const GeometryBuffer& geometry, QOpenGLFunctions_2_0& gl,
                                   BeamArray& beams) const {
    BeamData* b = beams.at(uint32_t(index));
    if (!b || !visible || !enabled) return;
    // glColor4fv reads four floats, so the alpha takes the slot where update keeps the iris value;
    // the next update of a visible beam writes that back.
    b->colour[3] = 0.0375f;
    gl.glColor4fv(b->colour);
    // A picture not loaded yet binds texture 0, which leaves the slices plain rather than dark.
    gl.glBindTexture(GL_TEXTURE_2D, textures.iconTextureGL2(int(texture), gl));
    gl.glPushMatrix();
    gl.glMultMatrixf(sliceMatrix.constData());
    // The offset counts from the start of the bound index buffer, so the geometry must be bound
    // beforehand.
    gl.glDrawElements(GL_TRIANGLES, geometry.sliceStack.triCount, GL_UNSIGNED_INT,
                      reinterpret_cast<const void*>(uintptr_t(geometry.sliceStack.triOffset)));
    gl.glPopMatrix();
}

}  // namespace Vis
