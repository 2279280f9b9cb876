// The fixed-function path's drawing of a prepared frame, for drivers without OpenGL 3.3: the
// objects in flat colours with their outlines, the lenses in the light they send out, the room's
// faces in five greys, then every lit beam as its stack of additive slices, all kept inside
// the room by six clip planes, and the light each beam throws onto the surfaces in its picture.
// No shadows, no picking, no post passes.
#include <algorithm>
#include <cstring>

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

void draw_lines(QOpenGLFunctions_2_0& gl, uint32_t offset, int32_t count) {
    if (count > 0) gl.glDrawElements(GL_LINES, GLsizei(count), GL_UNSIGNED_INT, byte_offset(offset));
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

void allocate_targets(QOpenGLFunctions_2_0& gl, unsigned colour, unsigned depth, int width, int height) {
    gl.glBindTexture(GL_TEXTURE_2D, colour);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, depth);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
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

bool RoomRenderer::initialiseGL2(const FramebufferFunctions& fb) {
    QOpenGLFunctions_2_0* gl = gl20();
    if (!gl || !fb.ok) return false;
    if (!geometry.vertexBuffer) geometry.createBuffers(false);
    make_target_texture(*gl, outputTexture);
    make_target_texture(*gl, depthTexture);
    outputWidth = outputHeight = 8;
    allocate_targets(*gl, outputTexture, depthTexture, 8, 8);
    if (!framebuffer) fb.genFramebuffers(1, &framebuffer);
    fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outputTexture, 0);
    fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
    rendererReady = true;
    return true;
}

bool RoomRenderer::renderGL2(const FramebufferFunctions& fb) {
    QOpenGLFunctions_2_0* gl = gl20();
    if (!gl || !rendererReady || !fb.ok) return false;
    const int width = std::max(1, renderData.viewportWidth), height = std::max(1, renderData.viewportHeight);
    if (width != outputWidth || height != outputHeight) {
        outputWidth = width, outputHeight = height;
        allocate_targets(*gl, outputTexture, depthTexture, width, height);
    }
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    if (!geometry.vertexBuffer) geometry.createBuffers(false);
    const bool buffers = (geometry.uploaded || geometry.upload()) && geometry.bindBuffers();
    fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glViewport(0, 0, width, height);
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadMatrixf(renderData.projection.constData());
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadMatrixf(renderData.view.constData());
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (buffers) {
        set_room_clip_planes(*gl, dimensions, datum);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthFunc(GL_LEQUAL);
        gl->glDepthMask(GL_TRUE);
        gl->glDisable(GL_CULL_FACE);
        gl->glDisable(GL_LIGHTING);
        gl->glDisable(GL_TEXTURE_2D);
        gl->glDisable(GL_BLEND);
        gl->glEnableClientState(GL_VERTEX_ARRAY);
        gl->glVertexPointer(3, GL_FLOAT, sizeof(Vertex), byte_offset(0));

        // Bodies in flat colours, their outlines darker over them.
        const float room = renderData.roomBrightness;
        std::vector<const FixtureMesh*> heads;
        const std::vector<QVector3D> paint = recordPaint(objectData.size(), heads);
        const std::vector<const ObjectMesh*> owners = recordMeshes(objectData.size());
        gl->glEnable(GL_POLYGON_OFFSET_FILL);
        gl->glPolygonOffset(1, 1);
        // A mover's base is drawn black and its yoke part by part: the outside at 0.1, the faces
        // towards the head at 0.15 of the room's brightness.
        std::vector<const YokedMesh*> yokes(objectData.size(), nullptr);
        for (const std::unique_ptr<ObjectMesh>& m : meshes)
            if (const auto* yoked = dynamic_cast<const YokedMesh*>(m.get()); yoked && yoked->yokeDataIndex < yokes.size())
                yokes[yoked->yokeDataIndex] = yoked;
        const float yoke_shades[2] = {0.1f, 0.15f};
        for (uint32_t i = 0; i < objectData.size(); ++i) {
            const ObjectData& d = *objectData.at(i);
            if (d.bodyTriCount == 0) continue;
            gl->glPushMatrix();
            gl->glMultMatrixf(d.modelMatrix);
            if (const YokedMesh* yoke = yokes[i]; yoke && !yoke->mountParts.empty()) {
                for (size_t k = 0; k < yoke->mountParts.size(); ++k) {
                    const DrawRange& part = yoke->mountParts[k];
                    const float c = yoke_shades[std::min<size_t>(k, 1)] * room;
                    gl->glColor3f(c, c, c);
                    draw_triangles(*gl, part.triOffset, part.triCount);
                    gl->glColor3f(c * 0.5f, c * 0.5f, c * 0.5f);
                    draw_lines(*gl, part.lineOffset, part.lineCount);
                }
                gl->glPopMatrix();
                continue;
            }
            if (const auto* form = dynamic_cast<const FormMesh*>(owners[i])) {
                drawFormGL2(*gl, *form, d, room);
                gl->glPopMatrix();
                continue;
            }
            // A set object lit by a colour-linked head wears that colour, as on the shader path.
            // Any other set object, and every fixture part: the room's brightness of its own colour.
            const bool base = owners[i] && dynamic_cast<const YokedMesh*>(owners[i]);
            const QVector3D c = base                    ? QVector3D(0, 0, 0)
                                : d.fixtureFlag         ? paint[i] * room
                                : d.attachColour[3] > 0 ? QVector3D(d.attachColour[0], d.attachColour[1], d.attachColour[2])
                                : owners[i]             ? owners[i]->colour * room
                                                        : QVector3D(0.8f, 0.8f, 0.8f) * room;
            gl->glColor3f(c.x(), c.y(), c.z());
            draw_triangles(*gl, d.bodyTriOffset, int32_t(d.bodyTriCount));
            gl->glColor3f(c.x() * 0.5f, c.y() * 0.5f, c.z() * 0.5f);
            draw_lines(*gl, d.bodyLineOffset, int32_t(d.bodyLineCount));
            gl->glPopMatrix();
        }
        // Lenses over their bodies, each in the light it sends out through its picture (the spot,
        // or its gobo's); bulbs glow plain.
        gl->glPolygonOffset(-1, -1);
        gl->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl->glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), byte_offset(offsetof(Vertex, texCoord)));
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const LensDraw& lens : lensDraws()) {
            const ObjectData* d = objectData.at(lens.dataIndex);
            if (!d) continue;
            const unsigned picture = lens.texture && textureStore ? textureStore->iconTextureGL2(int(lens.texture)) : 0;
            if (picture) gl->glEnable(GL_TEXTURE_2D);
            else gl->glDisable(GL_TEXTURE_2D);
            gl->glBindTexture(GL_TEXTURE_2D, picture);
            gl->glPushMatrix();
            gl->glMultMatrixf(d->modelMatrix);
            gl->glColor3f(lens.colour.x(), lens.colour.y(), lens.colour.z());
            draw_triangles(*gl, lens.range.triOffset, lens.range.triCount);
            gl->glPopMatrix();
        }
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glDisable(GL_TEXTURE_2D);
        gl->glDisable(GL_BLEND);
        gl->glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl->glDisable(GL_POLYGON_OFFSET_FILL);
        if (drawRoomBox) drawRoomBoxGL2(*gl);

        // Beams add their light and never hide each other. Each slice takes the beam's picture,
        // so the cone is round and soft-edged rather than the square of its slices.
        gl->glEnable(GL_BLEND);
        gl->glBlendEquation(GL_FUNC_ADD);
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        gl->glDepthMask(GL_FALSE);
        // The picture shapes the light through its alpha only; the light keeps its colour.
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
        gl->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl->glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), byte_offset(offsetof(Vertex, texCoord)));
        const auto picture = [this](uint32_t number) { return textureStore ? textureStore->iconTextureGL2(int(number)) : 0u; };
        for (const auto& [itemId, list] : beamRecords) {
            (void)itemId;
            for (const BeamRenderData& b : list)
                if (b.index >= 0) b.drawGL2Slices(picture, geometry, *gl, beams);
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
    return buffers;
}

// A form's solid in the room's brightness b of a dark grey (or its attachment colour), then its
// picture face: a media server's preview once one has come, else its picture, lit by b x min(1.5b,
// 1). A form without a face, or whose face is the 20 % grey, shows its outline instead.
void RoomRenderer::drawFormGL2(QOpenGLFunctions_2_0& gl, const FormMesh& form, const ObjectData& d, float b) {
    const bool attached = d.attachColour[3] > 0;
    const QVector3D attach(d.attachColour[0], d.attachColour[1], d.attachColour[2]);
    const QVector3D solid = attached ? attach : QVector3D(0.2f, 0.2f, 0.2f) * b;
    gl.glColor3f(solid.x(), solid.y(), solid.z());
    draw_triangles(gl, form.range.triOffset, form.range.triCount);
    const bool face = !form.faceRange.empty();
    const unsigned preview = face && form.showsPreview && previewImages ? previewImages->displayedTexture(form.mediaServer) : 0;
    unsigned picture = preview;
    QVector3D lit(0.8f, 0.8f, 0.8f);
    if (!preview) {
        if (!face || form.faceRange.texture == 23) {
            gl.glColor3f(0.8f * b, 0.8f * b, 0.8f * b);
            draw_lines(gl, form.range.lineOffset, form.range.lineCount);
            return;
        }
        lit = attached ? attach : QVector3D(1, 1, 1) * (b * std::min(1.5f * b, 1.0f));
        picture = textureStore ? textureStore->iconTextureGL2(form.faceRange.texture) : 0;
    }
    gl.glPolygonOffset(-2, -2);
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), byte_offset(offsetof(Vertex, texCoord)));
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (picture) gl.glEnable(GL_TEXTURE_2D);
    gl.glBindTexture(GL_TEXTURE_2D, picture);
    gl.glColor3f(lit.x(), lit.y(), lit.z());
    draw_triangles(gl, form.faceRange.triOffset, form.faceRange.triCount);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDisable(GL_TEXTURE_2D);
    gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glPolygonOffset(1, 1);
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
    gl.glDisable(GL_CLIP_PLANE5);
    for (int i = 0; i < 5; ++i) gl.glEnable(GLenum(GL_CLIP_PLANE0 + i));
    const QMatrix4x4 world;
    // Each record's object box in world space, so a beam is projected only onto what it reaches;
    // records without a box of their own (parts of a head) are always drawn.
    std::vector<const QVector3D*> boxes(objectData.size(), nullptr);
    // Movers and multi-tilt heads take no projected light: neither their base and yoke nor
    // their heads.
    std::vector<bool> unlit(objectData.size(), false);
    for (const std::unique_ptr<ObjectMesh>& m : meshes) {
        if (m && m->dataIndex < boxes.size()) boxes[m->dataIndex] = &m->corners[8];
        const auto* yoked = dynamic_cast<const YokedMesh*>(m.get());
        if (!yoked) continue;
        std::vector<const FixtureMesh*> heads;
        yoked->collectLensHeads(heads);
        for (const uint32_t i : {yoked->dataIndex, yoked->yokeDataIndex})
            if (i < unlit.size()) unlit[i] = true;
        for (const FixtureMesh* head : heads)
            if (head->dataIndex < unlit.size()) unlit[head->dataIndex] = true;
    }
    for (const auto& [itemId, list] : beamRecords) {
        (void)itemId;
        for (const BeamRenderData& b : list) {
            if (!b.visible || !b.projects || b.index < 0 || (!b.enabled && !withoutCone)) continue;
            BeamData* d = beams.at(uint32_t(b.index));
            const unsigned picture = textureStore->iconTextureGL2(int(b.texture));
            if (!d || !picture) continue;
            gl.glBindTexture(GL_TEXTURE_2D, picture);
            d->colour[3] = 0.5f;
            gl.glColor4fv(d->colour);
            const QVector3D source(d->pointSource[0], d->pointSource[1], d->pointSource[2]);
            projectionClipper.clear();
            projectionClipper.setViewer(source);
            projectionClipper.setFrustum(source, b.sidePlanes[0], b.sidePlanes[1], b.sidePlanes[2], b.sidePlanes[3]);
            for (uint32_t i = 0; i < objectData.size(); ++i) {
                const ObjectData& o = *objectData.at(i);
                if (o.bodyTriCount == 0 || unlit[i]) continue;
                if (boxes[i] && !projectionClipper.boxInFrustum(boxes[i])) continue;
                QMatrix4x4 model;
                std::memcpy(model.data(), o.modelMatrix, sizeof(o.modelMatrix));
                b.applyGL2Projection(model, gl, beams);
                gl.glPushMatrix();
                gl.glMultMatrixf(o.modelMatrix);
                draw_triangles(gl, o.bodyTriOffset, int32_t(o.bodyTriCount));
                gl.glPopMatrix();
            }
            if (drawRoomBox && roomFaces.triCount > 0) {
                // The room box is built in world coordinates; only its faces turned to the camera
                // take light, as only they were drawn.
                b.applyGL2Projection(world, gl, beams);
                gl.glEnable(GL_CULL_FACE);
                draw_triangles(gl, roomFaces.triOffset, roomFaces.triCount);
                gl.glDisable(GL_CULL_FACE);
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
