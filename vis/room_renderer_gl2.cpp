// The fixed-function path's drawing of a prepared frame, for drivers without OpenGL 3.3: the
// objects in flat colours with their outlines, the lenses in the light they send out, the room's
// faces in five greys, then every lit beam as its stack of additive slices, all kept inside
// the room by six clip planes, and the light each beam throws onto the surfaces in its picture.
// No shadows, no picking, no post passes.
#include <algorithm>

#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>

#include "vis/gl_resources.h"
#include "vis/moving_meshes.h"
#include "vis/preview_images.h"
#include "vis/room_renderer.h"
#include "vis/texture_store.h"
#include "vis/vis_log.h"

namespace Vis {

namespace {

QOpenGLFunctions_2_0* gl20() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    QOpenGLFunctions_2_0* gl = c ? c->versionFunctions<QOpenGLFunctions_2_0>() : nullptr;
    if (gl) gl->initializeOpenGLFunctions();
    return gl;
}

const void* byte_offset(uint32_t offset) { return reinterpret_cast<const void*>(uintptr_t(offset)); }

void draw_triangles(QOpenGLFunctions_2_0& gl, uint32_t offset, int32_t count) {
    if (count > 0) gl.glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, byte_offset(offset));
}

// The room's six walls as world-space clip planes, each 1 cm outside its wall.
void set_room_clip_planes(QOpenGLFunctions_2_0& gl, const QVector3D& size, const QVector3D& datum) {
    const float w = size.x(), h = size.y(), d = size.z();
    const GLdouble planes[6][4] = {
        {1, 0, 0, 0.5 * w + datum.x() + 0.01},   {-1, 0, 0, 0.5 * w - datum.x() + 0.01},
        {0, 0, 1, 0.5 * d + datum.z() + 0.01},   {0, -1, 0, h - datum.y() + 0.01},
        {0, 1, 0, datum.y() + 0.01},             {0, 0, -1, 0.5 * d - datum.z() + 0.01},
    };
    for (int i = 0; i < 6; ++i) {
        gl.glClipPlane(GLenum(GL_CLIP_PLANE0 + i), planes[i]);
        gl.glEnable(GLenum(GL_CLIP_PLANE0 + i));
    }
}

void make_target_texture(QOpenGLFunctions_2_0& gl, unsigned& texture) {
    if (texture) return;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

void RoomRenderer::resizeTexturesGL2(QOpenGLFunctions_2_0& gl, int width, int height) {
    outputWidth = width, outputHeight = height;
    gl.glBindTexture(GL_TEXTURE_2D, outputTexture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, depthTexture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
}

bool RoomRenderer::initialiseGL2(const FramebufferFunctions& fb) {
    QOpenGLFunctions_2_0* gl = gl20();
    if (!gl || !fb.ok) return false;
    if (!geometry.vertexBuffer) geometry.createBuffers(false);
    make_target_texture(*gl, outputTexture);
    make_target_texture(*gl, depthTexture);
    if (outputWidth != 8 || outputHeight != 8) resizeTexturesGL2(*gl, 8, 8);
    if (!framebuffer) fb.genFramebuffers(1, &framebuffer);
    fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outputTexture, 0);
    fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
    rendererReady = true;
    return true;
}

bool RoomRenderer::renderGL2(const FramebufferFunctions& fb, unsigned alternativeTarget) {
    QOpenGLFunctions_2_0* gl = gl20();
    if (!gl || !rendererReady || !fb.ok) return false;
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    if (!geometry.vertexBuffer) geometry.createBuffers(false);
    if (!geometry.uploaded) geometry.upload();
    const bool buffers = geometry.bindBuffers();
    int width = std::max(1, renderData.viewportWidth), height = std::max(1, renderData.viewportHeight);
    if (alternativeTarget) {
        gl->glFinish();
        fb.bindFramebuffer(GL_FRAMEBUFFER, alternativeTarget);
    } else {
        if (width != outputWidth || height != outputHeight) resizeTexturesGL2(*gl, width, height);
        fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        width = outputWidth, height = outputHeight;
    }
    gl->glViewport(0, 0, width, height);
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadMatrixf(renderData.projection.constData());
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadMatrixf(renderData.view.constData());
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (buffers) {
        set_room_clip_planes(*gl, dimensions, datum);
        gl->glEnable(GL_MULTISAMPLE);
        gl->glDisable(GL_ALPHA_TEST);
        gl->glDisable(GL_STENCIL_TEST);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthFunc(GL_LEQUAL);
        gl->glDepthMask(GL_TRUE);
        gl->glEnable(GL_CULL_FACE);
        gl->glFrontFace(GL_CCW);
        gl->glDisable(GL_LIGHTING);
        gl->glDisable(GL_TEXTURE_2D);
        gl->glDisable(GL_BLEND);
        gl->glEnableClientState(GL_VERTEX_ARRAY);
        gl->glVertexPointer(3, GL_FLOAT, sizeof(Vertex), byte_offset(0));

        // Every mesh in its colours: bodies flat, lenses and form faces through their pictures.
        const float room = renderData.roomBrightness;
        SharedRenderDataGL2 shared;
        shared.previews = previewImages;
        shared.textures = textureStore;
        gl->glEnable(GL_POLYGON_OFFSET_FILL);
        gl->glPolygonOffset(1, 1);
        // A lens's picture adds its light onto the body it sits in.
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        for (const std::unique_ptr<ObjectMesh>& m : meshes)
            if (m) m->drawGL2Coloured(*gl, objectData, geometry, shared, room);
        gl->glDisable(GL_POLYGON_OFFSET_FILL);
        if (drawRoomBox) drawRoomBoxGL2(*gl);

        // Beams add their light and never hide each other. Each slice takes the beam's picture,
        // so the cone is round and soft-edged rather than the square of its slices.
        gl->glEnable(GL_BLEND);
        gl->glBlendEquation(GL_FUNC_ADD);
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        gl->glDepthMask(GL_FALSE);
        gl->glDisable(GL_CULL_FACE);
        // The light's colour and alpha taken by the picture's.
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
        gl->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl->glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), byte_offset(offsetof(Vertex, texCoord)));
        gl->glEnable(GL_TEXTURE_2D);
        if (textureStore)
            for (const auto& [itemId, list] : beamRecords) {
                (void)itemId;
                for (const BeamRenderData& b : list)
                    if (b.index >= 0) b.drawGL2Slices(*textureStore, geometry, *gl, beams);
            }
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl->glDisable(GL_TEXTURE_2D);
        drawProjectionsGL2(*gl);
        gl->glDisableClientState(GL_VERTEX_ARRAY);
        geometry.vertexBuffer->release();
        geometry.indexBuffer->release();
    }
    fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glPopAttrib();
    gl->glFinish();
    if (frameRateGL2) frameRateGL2->finishFrame();
    return buffers;
}

void RoomRenderer::drawRoomBoxGL2(QOpenGLFunctions_2_0& gl) {
    if (roomFaces.triCount <= 0) return;
    // Faces wound counter-clockwise seen from inside: from a camera outside the room the walls
    // nearer it are culled and the room stays in sight.
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(GL_BACK);
    gl.glFrontFace(GL_CCW);
    const float b = renderData.roomBrightness;
    gl.glColor3f(0.26f * b, 0.26f * b, 0.25f * b);
    if (roomOutline.lineCount > 0)
        gl.glDrawElements(GL_LINE_LOOP, GLsizei(roomOutline.lineCount), GL_UNSIGNED_INT, byte_offset(roomOutline.lineOffset));
    const struct {
        float r, g, bl;
        int range;
    } shades[] = {{0.34f, 0.34f, 0.36f, 3}, {0.34f, 0.34f, 0.36f, 1}, {0.29f, 0.29f, 0.31f, 0},
                  {0.19f, 0.19f, 0.20f, 4}, {0.17f, 0.17f, 0.18f, 2}};
    for (const auto& s : shades) {
        gl.glColor3f(s.r * b, s.g * b, s.bl * b);
        draw_triangles(gl, roomFaceRanges[s.range].triOffset, roomFaceRanges[s.range].triCount);
    }
    gl.glDisable(GL_CULL_FACE);
}

void RoomRenderer::drawProjectionsGL2(QOpenGLFunctions_2_0& gl) {
    if (!textureStore) return;
    const bool withoutCone = (renderData.renderOptions & render_option_no_projection_without_beam) == 0;
    // The light is added onto every surface inside the beam: the surfaces' object coordinates
    // become texture coordinates, which the texture matrix projects from the light into its
    // picture; the beam's side and lens planes keep the light within its cone and in front of it.
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    gl.glDepthMask(GL_FALSE);
    gl.glEnable(GL_POLYGON_OFFSET_FILL);
    gl.glPolygonOffset(-1, -1);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    const GLenum generated[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    for (int i = 0; i < 4; ++i) {
        GLfloat plane[4] = {0, 0, 0, 0};
        plane[i] = 1;
        gl.glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        gl.glTexGenfv(coords[i], GL_OBJECT_PLANE, plane);
        gl.glEnable(generated[i]);
    }
    gl.glEnable(GL_CULL_FACE);
    gl.glEnable(GL_CLIP_PLANE4);
    const QMatrix4x4 world;
    for (const auto& [itemId, list] : beamRecords) {
        (void)itemId;
        for (const BeamRenderData& b : list) {
            if (!b.visible || !b.projects || b.index < 0 || (!b.enabled && !withoutCone)) continue;
            BeamData* d = beams.at(uint32_t(b.index));
            const unsigned picture = textureStore->iconTextureGL2(int(b.texture), gl);
            if (!d) continue;
            gl.glBindTexture(GL_TEXTURE_2D, picture);
            d->colour[3] = 0.5f;
            gl.glColor4fv(d->colour);
            const QVector3D source(d->pointSource[0], d->pointSource[1], d->pointSource[2]);
            projectionClipper.clear();
            projectionClipper.setViewer(source);
            projectionClipper.setFrustum(source, b.sidePlanes[0], b.sidePlanes[1], b.sidePlanes[2], b.sidePlanes[3]);
            // Only onto what the beam's pyramid reaches; a mesh that takes no light draws nothing.
            for (const std::unique_ptr<ObjectMesh>& m : meshes) {
                if (!m || !m->draws() || !projectionClipper.boxInFrustum(&m->corners[8])) continue;
                b.applyGL2Projection(m->modelMatrix, gl, beams);
                m->drawGL2(geometry, gl);
            }
            if (drawRoomBox && roomFaces.triCount > 0) {
                // The room box is built in world coordinates; only its faces turned to the camera
                // take light, as only they were drawn.
                b.applyGL2Projection(world, gl, beams);
                draw_triangles(gl, roomFaces.triOffset, roomFaces.triCount);
            }
        }
    }
    gl.glMatrixMode(GL_TEXTURE);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
    for (const GLenum g : generated) gl.glDisable(g);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDisable(GL_TEXTURE_2D);
    gl.glDisable(GL_POLYGON_OFFSET_FILL);
    gl.glDisable(GL_CULL_FACE);
}

QImage RoomRenderer::outputImageGL2(const FramebufferFunctions& fb) {
    QOpenGLFunctions_2_0* gl = gl20();
    if (!gl || !fb.ok || !framebuffer || outputWidth < 1) return {};
    QImage out(outputWidth, outputHeight, QImage::Format_RGBA8888);
    fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, outputWidth, outputHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
    fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
    return out.mirrored();
}

void RoomRenderer::shutdownGL2(const FramebufferFunctions& fb) {
    QOpenGLFunctions_2_0* gl = gl20();
    if (gl) {
        for (unsigned* t : {&outputTexture, &depthTexture})
            if (*t) gl->glDeleteTextures(1, t);
        if (framebuffer && fb.ok) fb.deleteFramebuffers(1, &framebuffer);
        geometry.destroyBuffers();
    }
    outputTexture = depthTexture = framebuffer = 0;
    outputWidth = outputHeight = 0;
    rendererReady = false;
}

}  // namespace Vis
