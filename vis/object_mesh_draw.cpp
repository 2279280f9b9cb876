// The object meshes' draw operations: the fixed-function colour and plain passes, the shader
// path's body pass and its lens pass. Render thread only, with the context current and the
// geometry buffer's two buffers bound.
#include <algorithm>
#include <cstdint>

#include <QOpenGLFunctions_2_0>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>

#include "vis/moving_meshes.h"
#include "vis/object_mesh.h"
#include "vis/preview_images.h"
#include "vis/shader_programs.h"
#include "vis/texture_store.h"

namespace Vis {

namespace {

// While a buffer object is bound, OpenGL reads the pointer argument of glDrawElements and
// glTexCoordPointer as a byte offset into that buffer. The offsets in a DrawRange are therefore
// bytes, not index numbers: skipping six 32-bit indices means an offset of 24.
const void* byte_offset(uint32_t offset) { return reinterpret_cast<const void*>(uintptr_t(offset)); }

// A template because the two function tables share no type that the passes could use here. The
// count is in indices, so two triangles have a triCount of 6. An empty range issues no call, which
// lets callers pass ranges without testing them first.
template <typename Gl>
void draw_triangles(Gl& gl, const DrawRange& r) {
    if (r.triCount > 0) gl.glDrawElements(GL_TRIANGLES, GLsizei(r.triCount), GL_UNSIGNED_INT, byte_offset(r.triOffset));
}

// Takes its indices in pairs, one pair per line segment, from the same bound index buffer as the
// triangles; only the offset and count differ.
template <typename Gl>
void draw_lines(Gl& gl, const DrawRange& r) {
    if (r.lineCount > 0) gl.glDrawElements(GL_LINES, GLsizei(r.lineCount), GL_UNSIGNED_INT, byte_offset(r.lineOffset));
}

// The colour stays current in the context until the next call, so each coloured draw sets its own
// first.
void set_colour(QOpenGLFunctions_2_0& gl, const QVector3D& c) {
    const GLfloat rgb[3] = {c.x(), c.y(), c.z()};
    gl.glColor3fv(rgb);
}

QVector3D attach_colour(const ObjectData& d) { return {d.attachColour[0], d.attachColour[1], d.attachColour[2]}; }

// Gives 0 for number 0 or when there is no texture store. Callers bind that 0 as it is, which
// unbinds whatever picture was bound before.
unsigned gl2_texture(QOpenGLFunctions_2_0& gl, const SharedRenderDataGL2& shared, uint32_t number) {
    return shared.textures && number ? shared.textures->iconTextureGL2(int(number), gl) : 0u;
}

// Gives 0 under the same conditions as the fixed-function lookup, but callers here replace it with
// whiteTexture, because the shader samples a texture on every draw.
unsigned gl3_texture(QOpenGLFunctions_3_3_Core& gl, const SharedRenderDataGL3& shared, uint32_t number) {
    return shared.textures && number ? shared.textures->iconTexture(int(number), gl) : 0u;
}

// Offsets are counted in objectStride rather than in the record's size, since OpenGL wants uniform
// buffer offsets at a multiple of an alignment set by the driver. With an alignment of 256, for
// instance, a 272-byte record needs a stride of 512, and record 3 starts at 1536. The product is
// formed in GLintptr so that it is not limited to 32 bits.
void bind_record(QOpenGLFunctions_3_3_Core& gl, const SharedRenderDataGL3& shared, uint32_t index) {
    gl.glBindBufferRange(GL_UNIFORM_BUFFER, object_data_binding, shared.objectBuffer,
                         GLintptr(index) * GLintptr(shared.objectStride), sizeof(ObjectData));
}

// Qt sets uniforms on the program that is currently bound, so the Object program must be bound
// before this is called. The value persists between draws, which is why each body, face or yoke
// draw sets it again.
void set_body_colour(SharedRenderDataGL3& shared, const QVector3D& c) {
    if (QOpenGLShaderProgram* p = shared.program(ShaderProgram::Object)) p->setUniformValue("bodyColour", c);
}

// Starts an element pass on a mesh: its program (bound by the renderer) with the mvpMatrix at that
// location set to the pass's view-projection times the mesh's model matrix; null without it.
QOpenGLShaderProgram* element_pass(SharedRenderDataGL3& shared, ShaderProgram p, int mvpMatrix,
                                   const QMatrix4x4& viewProjection, const QMatrix4x4& model) {
    QOpenGLShaderProgram* program = shared.program(p);
    // The model matrix stands on the right, so a vertex goes through it first. This is set once
    // per mesh, as all elements of a mesh share its matrix.
    if (program) program->setUniformValue(mvpMatrix, viewProjection * model);
    return program;
}

// An element's select value at that uvec4 location: the item id of the mesh's record, the
// element's number, its selection.
void set_select_value(QOpenGLFunctions_3_3_Core& gl, int location, const ObjectDataArray& data, uint32_t dataIndex,
                      uint32_t elementNumber, uint32_t flags) {
    // Without a record both id words are 0. The element number is cut to 16 bits, so 65537 would
    // come out as 1. Selection flags of 3 give state 1, and flags of 2 give state 2.
    const ObjectData* d = data.at(dataIndex);
    gl.glUniform4ui(location, d ? d->selectId[0] : 0u, d ? d->selectId[1] : 0u, elementNumber & 0xFFFF,
                    selection_state(flags));
}

}  // namespace

// The model matrix is multiplied onto the current matrix, so the caller must have the view loaded
// in the modelview stack; push and pop give it back unchanged for the next mesh.
void ObjectMesh::drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer&,
                                 const SharedRenderDataGL2&, float b) const {
    const ObjectData* d = data.at(dataIndex);
    gl.glPushMatrix();
    gl.glMultMatrixf(modelMatrix.constData());
    // The fourth component of the attachment colour serves as the switch. An attachment colour is
    // shown at full strength, while the mesh's own is dimmed: 0.6 grey at brightness 0.5 becomes
    // 0.3.
    set_colour(gl, d && d->attachColour[3] > 0 ? attach_colour(*d) : colour * b);
    draw_triangles(gl, range);
    gl.glPopMatrix();
}

// Sets neither colour nor texture, so the caller's state applies. Forms and fixture heads don't
// override it, so this pass draws just their main range, without the face or the lenses.
void ObjectMesh::drawGL2(const GeometryBuffer&, QOpenGLFunctions_2_0& gl) const {
    gl.glPushMatrix();
    gl.glMultMatrixf(modelMatrix.constData());
    draw_triangles(gl, range);
    gl.glPopMatrix();
}

void ObjectMesh::drawGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer&,
                         SharedRenderDataGL3& shared) const {
    // Leaving here also skips binding the record and setting the body colour, so code that draws
    // more after this call must do both itself.
    if (range.triCount <= 0) return;
    bind_record(gl, shared, dataIndex);
    // A fixture part whose range names no picture wears its own paint.
    const ObjectData* d = data.at(dataIndex);
    // True for anything that is not a fixture, for a mesh without a record, and for a fixture part
    // with a picture. Only a fixture part with texture 0 is drawn in its own colour, over the
    // white texture.
    const bool pictured = !(d && d->fixtureFlag) || range.texture;
    set_body_colour(shared, pictured ? QVector3D(1, 1, 1) : colour);
    const unsigned picture = pictured ? gl3_texture(gl, shared, uint32_t(range.texture)) : 0;
    gl.glBindTexture(GL_TEXTURE_2D, picture ? picture : shared.whiteTexture);
    draw_triangles(gl, range);
    // White is left bound so that this picture does not carry over into later draws.
    gl.glBindTexture(GL_TEXTURE_2D, shared.whiteTexture);
}

void FormMesh::drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer&,
                               const SharedRenderDataGL2& shared, float b) const {
    const ObjectData* d = data.at(dataIndex);
    const bool attached = d && d->attachColour[3] > 0;
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The pointer is tied to the vertex buffer bound at this moment, so that buffer must be bound
    // before the call. Vertex positions are not set up here and must already be in place.
    gl.glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), byte_offset(offsetof(Vertex, texCoord)));
    gl.glPushMatrix();
    gl.glMultMatrixf(modelMatrix.constData());
    set_colour(gl, attached ? attach_colour(*d) : QVector3D(0.2f, 0.2f, 0.2f) * b);
    draw_triangles(gl, range);
    const bool face = !faceRange.empty();
    // Stays 0 as long as there is no preview to show, and the face then falls back to its picture
    // or the outline below. The shader path differs: there the face is left out.
    const unsigned preview = face && showsPreview && shared.previews ? shared.previews->displayedTexture(mediaServer) : 0;
    if (preview) {
        // The preview comes bottom row first, as every texture here, so it stands upright on the
        // face as it is, the same as on the shader path.
        set_colour(gl, QVector3D(0.8f, 0.8f, 0.8f));
        // Texturing is on only around the face. Left on, it would also affect the plain coloured
        // draws of the meshes that follow. The preview's colour is not scaled by b, so it stays
        // equally bright in a dark room.
        gl.glEnable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, preview);
        draw_triangles(gl, faceRange);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDisable(GL_TEXTURE_2D);
    } else if (!face || faceRange.texture == 23) {
        // Reached without a face, or when its texture number is 23. The lines come from the
        // solid's range, not the face's, and ignore the attachment colour.
        set_colour(gl, QVector3D(0.8f, 0.8f, 0.8f) * b);
        draw_lines(gl, range);
    } else {
        // Below a brightness of two thirds the picture darkens faster than the room: b = 0.5 gives
        // 0.5 x 0.75 = 0.375. From there on the minimum is 1 and the factor is b itself, so 0.8
        // stays 0.8.
        set_colour(gl, attached ? attach_colour(*d) : QVector3D(1, 1, 1) * (b * std::min(1.5f * b, 1.0f)));
        gl.glEnable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, gl2_texture(gl, shared, uint32_t(faceRange.texture)));
        draw_triangles(gl, faceRange);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDisable(GL_TEXTURE_2D);
    }
    gl.glPopMatrix();
    gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void FormMesh::drawGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                       SharedRenderDataGL3& shared) const {
    ObjectMesh::drawGL3(gl, data, g, shared);
    if (faceRange.empty()) return;
    unsigned picture = 0;
    if (showsPreview) {
        picture = shared.previews ? shared.previews->displayedTexture(mediaServer) : 0;
        // Until its media server's preview has come, the face is not drawn.
        if (!picture) return;
    } else {
        picture = gl3_texture(gl, shared, uint32_t(faceRange.texture));
    }
    // Bound again although the body uses the same record, because the base draw returns before
    // binding when the solid has no triangles.
    bind_record(gl, shared, dataIndex);
    set_body_colour(shared, QVector3D(1, 1, 1));
    gl.glBindTexture(GL_TEXTURE_2D, picture ? picture : shared.whiteTexture);
    draw_triangles(gl, faceRange);
    gl.glBindTexture(GL_TEXTURE_2D, shared.whiteTexture);
}

void FixtureMesh::drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray&, const GeometryBuffer&,
                                  const SharedRenderDataGL2& shared, float b) const {
    gl.glPushMatrix();
    gl.glMultMatrixf(modelMatrix.constData());
    // The body is drawn before texturing and blending are switched on, so both affect the lenses
    // alone.
    set_colour(gl, colour * b);
    draw_triangles(gl, range);
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), byte_offset(offsetof(Vertex, texCoord)));
    gl.glEnable(GL_BLEND);
    gl.glEnable(GL_TEXTURE_2D);
    // With one picture for all elements it is bound once, ahead of the loop; otherwise each
    // element binds its gobo's, and a gobo of 0 unbinds the previous element's picture.
    if (!perElementTexture) gl.glBindTexture(GL_TEXTURE_2D, gl2_texture(gl, shared, 1));
    for (const ElementDraw& d : elementDraws) {
        if (perElementTexture) gl.glBindTexture(GL_TEXTURE_2D, gl2_texture(gl, shared, d.gobo));
        // An element's light is not multiplied by b, so lenses keep their brightness when the room
        // is darkened.
        gl.glColor3fv(d.colour);
        draw_triangles(gl, d.range);
    }
    // Puts back the state the other meshes' plain draws rely on: no texture, no blending and no
    // texture coordinates.
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_TEXTURE_2D);
    gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glPopMatrix();
}

void FixtureMesh::drawElementIds(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer&,
                                 SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const {
    const SharedRenderDataGL3::ElementPassUniforms& u = shared.elementUniforms;
    if (!element_pass(shared, ShaderProgram::LensSelect, u.selectMvpMatrix, viewProjection, modelMatrix)) return;
    for (const ElementDraw& d : elementDraws) {
        // The object's record is the same for all its elements, so what tells them apart goes in a
        // uniform that must be set before each draw.
        set_select_value(gl, u.selectId, data, dataIndex, d.elementNumber, d.flags);
        draw_lines(gl, d.range);
    }
}

void FixtureMesh::drawElementOutlines(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray&, const GeometryBuffer&,
                                      SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const {
    const SharedRenderDataGL3::ElementPassUniforms& u = shared.elementUniforms;
    if (!element_pass(shared, ShaderProgram::LensWire, u.outlineMvpMatrix, viewProjection, modelMatrix)) return;
    for (const ElementDraw& d : elementDraws) {
        // Elements that are not selected are drawn too, with state 0; the program receives the
        // state, not a colour.
        gl.glUniform1ui(u.outlineSelectId, selection_state(d.flags));
        draw_lines(gl, d.range);
    }
}

void FixtureMesh::drawLenses(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer&,
                             SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const {
    const SharedRenderDataGL3::ElementPassUniforms& u = shared.elementUniforms;
    if (!element_pass(shared, ShaderProgram::Lens, u.lensMvpMatrix, viewProjection, modelMatrix)) return;
    // Without per-element pictures all lenses use layer 0, set once. Otherwise the loop sets the
    // layer before every draw, since the uniform would keep the previous element's value.
    if (!perElementTexture) gl.glUniform1f(u.lensGoboTex, 0.0f);
    for (const ElementDraw& d : elementDraws) {
        if (perElementTexture) gl.glUniform1f(u.lensGoboTex, float(lensLayerForGobo(d.gobo)));
        gl.glUniform4f(u.lensColour, d.colour[0], d.colour[1], d.colour[2], 1.0f);
        set_select_value(gl, u.lensSelectId, data, dataIndex, d.elementNumber, d.flags);
        draw_triangles(gl, d.range);
    }
}

void BulbStringMesh::drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray&, const GeometryBuffer&,
                                     const SharedRenderDataGL2&, float b) const {
    gl.glPushMatrix();
    gl.glMultMatrixf(modelMatrix.constData());
    // Bulbs take their light undimmed by b, whereas the rod after them is scaled by it. No texture
    // state is touched, so texturing must be off on entry.
    for (const BulbDraw& d : bulbDraws) {
        gl.glColor3fv(d.colour);
        draw_triangles(gl, d.range);
    }
    set_colour(gl, colour * b);
    draw_triangles(gl, range);
    gl.glPopMatrix();
}

void BulbStringMesh::drawElementIds(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer&,
                                    SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const {
    const SharedRenderDataGL3::ElementPassUniforms& u = shared.elementUniforms;
    if (!element_pass(shared, ShaderProgram::LensSelect, u.selectMvpMatrix, viewProjection, modelMatrix)) return;
    for (const BulbDraw& d : bulbDraws) {
        set_select_value(gl, u.selectId, data, dataIndex, d.elementNumber, d.flags);
        // Bulbs are filled in with their triangles here, so the whole sphere carries the element's
        // id; the outline pass uses their line indices instead.
        draw_triangles(gl, d.range);
    }
}

void BulbStringMesh::drawElementOutlines(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray&, const GeometryBuffer&,
                                         SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const {
    const SharedRenderDataGL3::ElementPassUniforms& u = shared.elementUniforms;
    if (!element_pass(shared, ShaderProgram::LensWire, u.outlineMvpMatrix, viewProjection, modelMatrix)) return;
    for (const BulbDraw& d : bulbDraws) {
        gl.glUniform1ui(u.outlineSelectId, selection_state(d.flags));
        draw_lines(gl, d.range);
    }
}

void BulbStringMesh::drawLenses(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer&,
                                SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const {
    const SharedRenderDataGL3::ElementPassUniforms& u = shared.elementUniforms;
    if (!element_pass(shared, ShaderProgram::Lens, u.lensMvpMatrix, viewProjection, modelMatrix)) return;
    // One layer serves all bulbs, so it is set once outside the loop.
    gl.glUniform1f(u.lensGoboTex, float(bulb_lens_layer));
    for (const BulbDraw& d : bulbDraws) {
        gl.glUniform4f(u.lensColour, d.colour[0], d.colour[1], d.colour[2], 1.0f);
        set_select_value(gl, u.lensSelectId, data, dataIndex, d.elementNumber, d.flags);
        draw_triangles(gl, d.range);
    }
}

void YokedMesh::drawMountGL2(QOpenGLFunctions_2_0& gl, float b) const {
    gl.glPushMatrix();
    gl.glMultMatrixf(modelMatrix.constData());
    // Black at any brightness, as the factor multiplies zero.
    set_colour(gl, QVector3D(0, 0, 0) * b);
    draw_triangles(gl, range);
    if (!mountParts.empty()) {
        // Multiplied on top of the model matrix, so yokeMatrix is relative to the mount's base.
        // The single pop at the end drops both.
        gl.glMultMatrixf(yokeMatrix.constData());
        const float shades[2] = {0.1f, 0.15f};
        // Past the outside and the inner faces, every part takes the inner shade.
        for (size_t k = 0; k < mountParts.size(); ++k) {
            // At b = 0.5 part 0 gets 0.05 grey and all later parts 0.075; the minimum keeps the
            // index within the two shades.
            set_colour(gl, QVector3D(1, 1, 1) * (shades[std::min<size_t>(k, 1)] * b));
            draw_triangles(gl, mountParts[k]);
        }
    }
    gl.glPopMatrix();
}

void YokedMesh::drawMountGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                             SharedRenderDataGL3& shared) const {
    // The qualified name matters: a virtual call would land in the moving mesh's own drawGL3,
    // which calls this method again without end.
    ObjectMesh::drawGL3(gl, data, g, shared);
    // The yoke has a record of its own, so its parts need a second binding after the base is
    // drawn.
    bind_record(gl, shared, yokeDataIndex);
    set_body_colour(shared, QVector3D(1, 1, 1));
    for (const DrawRange& part : mountParts) {
        const unsigned picture = gl3_texture(gl, shared, uint32_t(part.texture));
        gl.glBindTexture(GL_TEXTURE_2D, picture ? picture : shared.whiteTexture);
        draw_triangles(gl, part);
    }
    gl.glBindTexture(GL_TEXTURE_2D, shared.whiteTexture);
}

void MovingFixtureMesh::drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                                        const SharedRenderDataGL2& shared, float b) const {
    // The head may be missing; the mount is drawn regardless. The head is drawn outside the
    // mount's push and pop, so its model matrix must already include the mount's movement.
    if (head) head->drawGL2Coloured(gl, data, g, shared, b);
    drawMountGL2(gl, b);
}

void MovingFixtureMesh::drawGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                                SharedRenderDataGL3& shared) const {
    // Head and mount each bind their own records and set their own body colour, so neither depends
    // on what the other left behind.
    if (head) head->drawGL3(gl, data, g, shared);
    drawMountGL3(gl, data, g, shared);
}

void MovingFixtureMesh::drawLenses(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                                   SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const {
    // Only the head has lenses to draw; the mount adds nothing to this pass.
    if (head) head->drawLenses(gl, data, g, shared, viewProjection);
}

void MultiTiltMesh::drawGL2Coloured(QOpenGLFunctions_2_0& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                                    const SharedRenderDataGL2& shared, float b) const {
    // Bars are used without a null test, unlike a single head, so barMeshes must hold no empty
    // pointers. Each bar applies its own model matrix and restores the stack.
    for (const std::unique_ptr<FixtureMesh>& bar : barMeshes) bar->drawGL2Coloured(gl, data, g, shared, b);
    drawMountGL2(gl, b);
}

void MultiTiltMesh::drawGL3(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                            SharedRenderDataGL3& shared) const {
    for (const std::unique_ptr<FixtureMesh>& bar : barMeshes) bar->drawGL3(gl, data, g, shared);
    drawMountGL3(gl, data, g, shared);
}

void MultiTiltMesh::drawLenses(QOpenGLFunctions_3_3_Core& gl, const ObjectDataArray& data, const GeometryBuffer& g,
                               SharedRenderDataGL3& shared, const QMatrix4x4& viewProjection) const {
    // Every bar sets the lens program's matrix anew from its own model matrix, so the bars can
    // tilt independently within one pass.
    for (const std::unique_ptr<FixtureMesh>& bar : barMeshes) bar->drawLenses(gl, data, g, shared, viewProjection);
}

}  // namespace Vis
