// The shader path's drawing of a prepared frame: every object record's body into the select and
// colour targets, then every lit beam's volume added onto the colour. The records are staged at
// the driver's uniform-buffer offset alignment and bound one range per draw.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QVector2D>

#include "vis/beam_volume_depth.h"
#include "vis/moving_meshes.h"
#include "vis/render_config.h"
#include "vis/room_renderer.h"
#include "vis/select_id.h"
#include "vis/shader_programs.h"
#include "vis/texture_store.h"
#include "core/input/console_log.h"

namespace Vis {

namespace {

// Looks the functions up anew on each call, so they belong to whatever context is current on the
// calling thread. The result is null without a current context or when it has no 3.3 core
// functions; the methods below test for that and leave without touching GL.
QOpenGLFunctions_3_3_Core* gl33() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    QOpenGLFunctions_3_3_Core* gl = c ? c->versionFunctions<QOpenGLFunctions_3_3_Core>() : nullptr;
    if (gl) gl->initializeOpenGLFunctions();
    return gl;
}

// Rounds up to the next multiple by integer division, so the alignment need not be a power of two:
// 300 bytes at 256 give (300 + 255) / 256 = 2, hence 512. An alignment of zero or less counts as
// 256.
uint32_t aligned(uint32_t size, int alignment) {
    const uint32_t a = alignment > 0 ? uint32_t(alignment) : 256u;
    return (size + a - 1) / a * a;
}

// Copies records of `stride` bytes into a buffer `to` bytes apart; the staged stride.
template <typename Record>
uint32_t stage(const RecordArray<Record>& records, int alignment, std::vector<unsigned char>& out) {
    // A uniform range may start only at a multiple of the driver's offset alignment, so the
    // records cannot lie packed as they do in the array. The gaps are zero-filled and `out` is
    // overwritten whole, which lets one vector serve several arrays in turn.
    const uint32_t to = aligned(sizeof(Record), alignment);
    out.assign(size_t(records.size()) * to, 0);
    for (uint32_t i = 0; i < records.size(); ++i) std::memcpy(out.data() + size_t(i) * to, records.at(i), sizeof(Record));
    return to;
}

// Gives the buffer a new store each time instead of writing into the old one, so draws still
// queued from the last frame keep the records they were issued with. An empty array leaves a
// buffer of size zero; no range of it is bound then, as the beam loops have nothing to draw.
void upload_uniforms(QOpenGLFunctions_3_3_Core& gl, unsigned buffer, const std::vector<unsigned char>& bytes) {
    gl.glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    gl.glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(bytes.size()), bytes.empty() ? nullptr : bytes.data(), GL_STREAM_DRAW);
}

// With an index or vertex buffer bound, GL takes the pointer argument as a byte offset into that
// buffer; this only changes the type.
const void* byte_offset(uint32_t offset) { return reinterpret_cast<const void*>(uintptr_t(offset)); }

// QMatrix4x4 stores its elements column by column, the order GL uses, so the sixteen floats go
// over without transposing.
void put_matrix(float* dst, const QMatrix4x4& m) { std::memcpy(dst, m.constData(), 16 * sizeof(float)); }

// A merge pass's one screen-covering triangle, then its two pictures and program let go and
// blending off again.
void draw_merge_and_unbind(QOpenGLFunctions_3_3_Core& gl) {
    // Unit 0 must be active on entry: the first unbinding goes to the active unit, the second to
    // unit 1, and unit 0 is active again afterwards.
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glUseProgram(0);
    gl.glDisable(GL_BLEND);
}

// The light's depth (-1 near, 1 far) at the farthest the room reaches from the beam's source:
// the projection volume ends there rather than at the beam's own far plane.
float projection_far_depth(const BeamData& d, const RenderData& rd, const QVector3D& datum) {
    // World coordinates start at the datum, while the room is centred in x and z and stands on its
    // floor in y. With a height of 6 and a datum 1 above the floor, the centre lies at y = 3 - 1 =
    // 2.
    const QVector3D centre(-datum.x(), rd.roomDimensions.y() * 0.5f - datum.y(), -datum.z());
    const QVector3D source(d.pointSource[0], d.pointSource[1], d.pointSource[2]);
    // No point of the room is farther from the source than the distance to the centre plus half
    // the diagonal. A source 4 from the centre of a room with a diagonal of 20 gives 4 + 10 + 0.1
    // = 14.1; the last 0.1 keeps the farthest corner inside.
    return light_depth_at(d, (source - centre).length() + rd.roomDiagonal * 0.5f + 0.1f);
}

// The lit circle's radius in the light's texture space: the opening's tangent against the map's
// own (the length of the projector's first row, its rotation part being rigid).
float spot_radius(const BeamRenderData& b, const BeamData& d) {
    // The row's fourth element is translation and is left out, so only the scale is measured. An
    // opening of 0.5 with a row length of 2 gives 0.5 * 0.5 * 2 = 0.5, a circle that touches the
    // edges of the light's picture; an opening of 0.25 gives half that.
    const QVector4D row = b.projectorMatrix.row(0);
    const float cotangent = QVector3D(row.x(), row.y(), row.z()).length();
    return 0.5f * d.beamParams[0] * cotangent;
}

// What a haze program needs of the frame: the beams' camera, the way back from the picture to
// the world, and the beam target's pixel.
void set_haze_uniforms(QOpenGLShaderProgram& haze, const RenderData& rd, const QMatrix4x4& inverseVp, int bw, int bh) {
    // The program must be bound already, since the values go to the program in use. The target's
    // sizes are divisors here; clearBeamTargetGL3 keeps both at 1 or more.
    haze.setUniformValue("beamVpMatrix", rd.beamVpMatrix);
    haze.setUniformValue("invVpMatrix", inverseVp);
    haze.setUniformValue("viewPortFactor", QVector2D(1.0f / float(bw), 1.0f / float(bh)));
    haze.setUniformValue("samples", (rd.renderOptions & render_option_high_quality_beams) ? 24 : 12);
}

}  // namespace

// Can be called again: a name that exists is kept and only the zero ones are created. The result
// is also stored in rendererReady, which renderGL3 tests before it draws.
bool RoomRenderer::initialiseGL3() {
    QOpenGLFunctions_3_3_Core* gl = gl33();
    if (!gl) return false;
    if (!vertexArray) gl->glGenVertexArrays(1, &vertexArray);
    if (!framebuffer) gl->glGenFramebuffers(1, &framebuffer);
    if (!projectionFramebuffer) gl->glGenFramebuffers(1, &projectionFramebuffer);
    if (!objectBuffer) gl->glGenBuffers(1, &objectBuffer);
    if (!beamBuffer) gl->glGenBuffers(1, &beamBuffer);
    // The geometry's buffers, filled at once with what the buffer holds; a rebuild uploads again.
    gl->glBindVertexArray(vertexArray);
    geometry.createBuffers(false);
    geometry.upload();
    if (geometry.vertexBuffer && geometry.vertexBuffer->isCreated()) {
        // Attribute 0 is the position, 1 the texture coordinate and 2 the normal, all interleaved
        // in one Vertex. renderGL3 sets the same layout again after binding the buffers, so a
        // change to Vertex or to these numbers has to be made in both places.
        for (GLuint a = 0; a < 3; ++a) gl->glEnableVertexAttribArray(a);
        gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), byte_offset(0));
        gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), byte_offset(offsetof(Vertex, texCoord)));
        gl->glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), byte_offset(offsetof(Vertex, normal)));
    }
    gl->glBindVertexArray(0);
    // A token size, enough to have each texture created, given storage and attached, so the
    // completeness check below tests the real formats. The first frame brings the view's size.
    resizeOwnTexturesGL3(8, 8);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const GLenum status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rendererReady = status == GL_FRAMEBUFFER_COMPLETE;
    if (!rendererReady) log_printf_plain("3D view: the render targets are incomplete (status 0x%x)", unsigned(status));
    return rendererReady;
}

// Creates what is missing, gives storage at the new size and attaches the textures to both
// framebuffers. New storage has undefined contents, so a frame must clear it before reading. A
// size below 1 leaves the present targets as they are.
void RoomRenderer::resizeOwnTexturesGL3(int width, int height) {
    QOpenGLFunctions_3_3_Core* gl = gl33();
    if (!gl || width < 1 || height < 1) return;
    // These textures have one level only; the default minifying filter expects mipmaps and would
    // leave them incomplete. The integer select texture cannot be filtered at all, so nearest is
    // required there.
    auto make = [gl](unsigned& texture) {
        if (texture) return;
        gl->glGenTextures(1, &texture);
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    make(selectIdTexture);
    make(outputTexture);
    make(surfaceTexture);
    make(depthTexture);
    make(objectColourTexture);
    make(normalTexture);
    gl->glBindTexture(GL_TEXTURE_2D, selectIdTexture);
    // Whole numbers, not colours: this target has to be cleared, sampled and read back through the
    // integer variants of the GL calls, as renderGL3 and readSelectIdGL3 do.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16UI, width, height, 0, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, nullptr);
    selectWidth = width, selectHeight = height;
    // shutdownGL3 sets the recorded sizes to zero, so the textures created after it do not match
    // here and get storage. Were the old size kept, the new names would stay without any.
    if (width != outputWidth || height != outputHeight) {
        outputWidth = width, outputHeight = height;
        gl->glBindTexture(GL_TEXTURE_2D, outputTexture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, surfaceTexture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, depthTexture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, objectColourTexture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, normalTexture);
        // Half floats, because a normal's components can be negative and the 8-bit formats used
        // for the colours hold 0 to 1 only.
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RG16F, width, height, 0, GL_RG, GL_FLOAT, nullptr);
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    if (!framebuffer) return;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The attachment numbers are a contract with the draw buffer lists: 0 select id, 1 picture, 2
    // surface, 3 object colour, 4 normal. The picture keeps number 1 in the projection framebuffer
    // too, and the beam and glow targets use the same number, so one list of "none, attachment 1"
    // fits every pass that writes colour alone.
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, selectIdTexture, 0);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, outputTexture, 0);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, surfaceTexture, 0);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT3, GL_TEXTURE_2D, objectColourTexture, 0);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT4, GL_TEXTURE_2D, normalTexture, 0);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    if (projectionFramebuffer) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, projectionFramebuffer);
        // The depth, surface, colour and normal textures stay off this framebuffer: sampling a
        // texture attached to the framebuffer being drawn into has an undefined result.
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, outputTexture, 0);
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws the frame in a fixed order in which each step reads what earlier ones left: depths, object
// surfaces, their lighting, lenses and ids, projected light, smoothing, lines, haze and the
// selection glow. The helper passes bind framebuffers and viewports of their own, so both are set
// again after them. On a false return nothing has been drawn and the last frame still stands.
bool RoomRenderer::renderGL3(SharedRenderDataGL3& shared) {
    QOpenGLFunctions_3_3_Core* gl = gl33();
    if (!gl || !rendererReady || !shared.ready || !shared.allProgramsBuilt()) return false;
    const int width = std::max(1, renderData.viewportWidth), height = std::max(1, renderData.viewportHeight);
    // The view's copy of the last frame drawn here must be done before this one overwrites it.
    if (void* shown = frameFence.exchange(nullptr)) {
        // This wait is queued on the GPU, so the render thread goes on at once. The exchange took
        // the fence out of the shared slot, which makes this thread the one that deletes it.
        gl->glWaitSync(static_cast<GLsync>(shown), 0, GL_TIMEOUT_IGNORED);
        gl->glDeleteSync(static_cast<GLsync>(shown));
    }
    // The select size is the one compared because every call of the resize records it; the output
    // size is settled inside.
    if (width != selectWidth || height != selectHeight) resizeOwnTexturesGL3(width, height);
    shared.resizeRenderTargets(QSize(width, height));

    // The index buffer's binding is recorded in the vertex array, so the array has to be bound
    // before the buffers are. The core profile also refuses draws without one, including the
    // three-vertex passes further down, which is why it stays bound to the end of the frame.
    gl->glBindVertexArray(vertexArray);
    if (!geometry.vertexBuffer) geometry.createBuffers(false);
    if (!geometry.uploaded) geometry.upload();
    // Something for the frame's first throttle wait to wait on: the work queued before this point.
    // The counter starts afresh with it, so points counted in the last frame do not carry over.
    throttleFence = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    drawCounter = 0;
    geometry.bindBuffers();
    for (GLuint a = 0; a < 3; ++a) gl->glEnableVertexAttribArray(a);
    // Each pointer remembers the vertex buffer bound at the time of the call. The buffers may have
    // been created just above, so the pointers are set in every frame, after bindBuffers.
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), byte_offset(0));
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), byte_offset(offsetof(Vertex, texCoord)));
    gl->glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), byte_offset(offsetof(Vertex, normal)));

    // The room box is drawn through a record of its own behind the objects', never pickable.
    GLint alignment = 256;
    // OpenGL allows this alignment to be 256 at most, so the starting value would suit any driver
    // if the query gave nothing.
    gl->glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    // The box's record goes into a copy; appended to objectData itself it would add one more
    // record with each frame drawn.
    ObjectDataArray objects = objectData;
    const uint32_t boxIndex = objects.append();
    {
        ObjectData& box = *objects.at(boxIndex);
        // The box is built in world coordinates: its model matrix is the identity, and the
        // view-projection matrix alone takes it to the screen.
        put_matrix(box.mvpMatrix, renderData.vpMatrix);
        put_matrix(box.mvMatrix, renderData.view);
        put_matrix(box.modelMatrix, QMatrix4x4());
        box.wireColour[0] = box.wireColour[1] = box.wireColour[2] = 0.5f;
        write_record_range(box, roomBox);
    }
    std::vector<unsigned char> staged;
    // The two strides can differ because the records differ in size, so each is passed on with its
    // own buffer. The object bytes are uploaded before the second staging overwrites the vector.
    const uint32_t objectStride = stage(objects, alignment, staged);
    upload_uniforms(*gl, objectBuffer, staged);
    const uint32_t beamStride = stage(beams, alignment, staged);
    upload_uniforms(*gl, beamBuffer, staged);

    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glViewport(0, 0, width, height);
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    const GLenum surfaces[5] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
                                GL_COLOR_ATTACHMENT4};
    // The clears below count draw buffers, not attachments, so the full list has to be set first;
    // a target outside it would not be cleared.
    gl->glDrawBuffers(5, surfaces);
    const GLuint noId[4] = {0, 0, 0, 0};
    const GLfloat black[4] = {0, 0, 0, 1}, nothing[4] = {0, 0, 0, 0}, far_depth = 1.0f;
    // An integer target needs the unsigned clear, as the float one is undefined for it. Zeros
    // stand for "nothing here", which is what a pixel without an object keeps.
    gl->glClearBufferuiv(GL_COLOR, 0, noId);
    gl->glClearBufferfv(GL_COLOR, 1, black);
    gl->glClearBufferfv(GL_COLOR, 2, nothing);
    gl->glClearBufferfv(GL_COLOR, 3, nothing);
    // The depth clear obeys the depth mask, and it comes before the mask is set below. It
    // therefore counts on the passes that turn writing off having turned it on again by the end of
    // the previous frame. The scissor test would cut the clears in the same way, so that is
    // switched off after use as well.
    gl->glClearBufferfv(GL_DEPTH, 0, &far_depth);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_TRUE);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_CULL_FACE);

    // Gathered once and handed to the later steps, so the surface bounds, the haze area and the
    // glow speak of the same lenses.
    const std::vector<LensDraw> lenses = lensDraws();
    const std::vector<std::pair<const FormMesh*, unsigned>> faces = pictureFaces(*gl);
    // The one test of what has a body to draw, shared by the depth pass and the box's colour pass.
    // If the two disagreed, a surface could leave its depth without its colour.
    auto drawn = [&](uint32_t i) {
        const ObjectData& d = *objects.at(i);
        return d.bodyTriCount != 0 && (i != boxIndex || drawRoomBox);
    };

    // Depths first, so the object pass shades each pixel once: only the nearest surface passes.
    const GLenum noColour = GL_NONE;
    gl->glDrawBuffers(1, &noColour);
    // The object pass keeps this comparison: it draws the same triangles again, and their depths
    // then equal the stored ones. With "less" it would shade nothing.
    gl->glDepthFunc(GL_LEQUAL);
    shared.program(ShaderProgram::Depth)->bind();
    for (uint32_t i = 0; i < objects.size(); ++i) {
        if (!drawn(i)) continue;
        const ObjectData& d = *objects.at(i);
        // The offset counts in staged strides, the length is the bare record: the padding exists
        // only to bring the next record to a legal offset.
        gl->glBindBufferRange(GL_UNIFORM_BUFFER, object_data_binding, objectBuffer, GLintptr(i) * objectStride,
                              sizeof(ObjectData));
        gl->glDrawElements(GL_TRIANGLES, GLsizei(d.bodyTriCount), GL_UNSIGNED_INT, byte_offset(d.bodyTriOffset));
    }
    // The picture's place is left at none: the objects leave colour, normal and brightness for
    // later passes, and secondPassGL3 makes the picture from them. The gap must stay in the list,
    // as the position decides which shader output goes to which attachment.
    const GLenum objectTargets[5] = {GL_COLOR_ATTACHMENT0, GL_NONE, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
                                     GL_COLOR_ATTACHMENT4};
    gl->glDrawBuffers(5, objectTargets);

    shared.program(ShaderProgram::Object)->bind();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, shared.whiteTexture);
    // The floor and the rear wall wear the room box's picture, a dim grey, so the lit objects
    // stand out from them.
    const unsigned boxPicture = textureStore ? textureStore->iconTexture(roomBox.texture, *gl) : 0;
    // Every mesh's body pass: a set object wears the picture of its range's texture number (the
    // rigging's grey), and so do a head's body, a mover's base and, part by part, its yoke; a
    // form's face its picture or its media server's preview.
    shared.objectBuffer = objectBuffer;
    // The meshes bind their own records, so they need the buffer together with the staged stride.
    // The stores are set here as well, before the first mesh draws with them.
    shared.objectStride = objectStride;
    shared.textures = textureStore;
    shared.previews = previewImages;
    for (const std::unique_ptr<ObjectMesh>& m : meshes)
        if (m) m->drawGL3(*gl, objects, geometry, shared);
    if (drawn(boxIndex)) {
        const ObjectData& d = *objects.at(boxIndex);
        // A uniform keeps its last value in the program, so white is set here to let the box's
        // picture through unchanged, whatever was drawn before it.
        shared.program(ShaderProgram::Object)->setUniformValue("bodyColour", QVector3D(1, 1, 1));
        gl->glBindTexture(GL_TEXTURE_2D, boxPicture ? boxPicture : shared.whiteTexture);
        gl->glBindBufferRange(GL_UNIFORM_BUFFER, object_data_binding, objectBuffer, GLintptr(boxIndex) * objectStride,
                              sizeof(ObjectData));
        gl->glDrawElements(GL_TRIANGLES, GLsizei(d.bodyTriCount), GL_UNSIGNED_INT, byte_offset(d.bodyTriOffset));
        gl->glBindTexture(GL_TEXTURE_2D, shared.whiteTexture);
    }
    throttleCheckGL3(*gl);

    // Has to come before the lenses: it replaces the picture's colour, and a lens drawn earlier
    // would be lost beneath it.
    secondPassGL3(*gl, shared);
    throttleCheckGL3(*gl);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glViewport(0, 0, width, height);

    // Lenses over their bodies, each element's disc in the light it sends out; pickable as the head.
    gl->glDrawBuffers(2, both);
    if (shared.program(ShaderProgram::Lens)) {
        // A lens lies on or close to its body's surface. The negative offset pulls it slightly
        // towards the camera, so it wins the depth comparison there instead of flickering through.
        gl->glDepthFunc(GL_LEQUAL);
        gl->glEnable(GL_POLYGON_OFFSET_FILL);
        gl->glPolygonOffset(-1, -1);
        shared.program(ShaderProgram::Lens)->bind();
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D_ARRAY, shared.beamTextures.texture);
        for (const std::unique_ptr<ObjectMesh>& m : meshes)
            if (m) m->drawLenses(*gl, objects, geometry, shared, renderData.vpMatrix);
        gl->glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        gl->glDisable(GL_POLYGON_OFFSET_FILL);
        gl->glDepthFunc(GL_LESS);
    }
    // The elements' edges in the select ids too, so a click on a lens's rim picks its element.
    if (QOpenGLShaderProgram* ids = shared.program(ShaderProgram::LensSelect)) {
        // A count of 1 takes only the first entry of the list, the select ids, so the picture does
        // not change. Depth writing is off because the projected light and the haze read this
        // depth afterwards, and an id's outline is no surface.
        gl->glDrawBuffers(1, both);
        gl->glDepthFunc(GL_LEQUAL);
        gl->glDepthMask(GL_FALSE);
        ids->bind();
        for (const std::unique_ptr<ObjectMesh>& m : meshes)
            if (m) m->drawElementIds(*gl, objects, geometry, shared, renderData.vpMatrix);
        gl->glDepthMask(GL_TRUE);
        gl->glDepthFunc(GL_LESS);
    }

    throttleCheckGL3(*gl);
    // Must come before the projected light: with shadows on, that step already draws haze into the
    // beam target and marks it in hazeDrawn. Clearing later would wipe that haze, and drawBeamsGL3
    // would still skip those beams as done.
    clearBeamTargetGL3(*gl);
    drawProjectedLightGL3(*gl, shared, objects, boxIndex, objectStride, beamStride,
                          surfaceBoundsGL3(objects, boxIndex, lenses, faces));
    if ((renderData.renderOptions & render_option_no_smoothing) == 0) smoothEdgesGL3(*gl, shared);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glViewport(0, 0, width, height);
    drawLinesGL3(*gl, shared);

    // "Extra thread sync": the GPU done with everything before the beams are merged and again
    // at the end, for drivers whose beams flicker otherwise.
    const bool finishes = (renderData.renderOptions & render_option_extra_gl_finishes) != 0;
    if (finishes) gl->glFinish();
    drawBeamsGL3(*gl, shared, beamStride, lenses, objects);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glViewport(0, 0, width, height);
    gl->glDrawBuffers(2, both);
    if (showSelection) drawSelectionGlowGL3(*gl, shared);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glBindVertexArray(0);
    // The fence in hand may be a later one than the frame began with, since each throttle wait
    // deletes the old one and sets another. It belongs to this frame alone and is not handed to
    // the view.
    gl->glDeleteSync(static_cast<GLsync>(throttleFence));
    throttleFence = nullptr;
    if (finishes) gl->glFinish();

    if (void* old = frameFence.exchange(gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)))
        gl->glDeleteSync(static_cast<GLsync>(old));
    // Sends the new fence to the GPU. Another context that waits on a fence still sitting in this
    // one's queue could wait without end.
    gl->glFlush();
    shared.frameRate.finishFrame();
    return true;
}

namespace {

// Waits for the frame's fence so no read lands mid-frame.
void wait_for_frame(QOpenGLFunctions_3_3_Core& gl, void* fence) {
    // Waits up to one second, then goes on regardless. The fence is neither taken out nor deleted
    // here: the callers only load it, so it stays in its slot for the one who exchanges it. Null,
    // when no frame is pending, returns at once.
    if (fence) gl.glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
}

}  // namespace

// Collects world-space bounds that let each beam's projection volume end near what it can light. A
// surface missing here could lie beyond the far depth worked out from them and stay dark, so a new
// kind of drawn surface has to be added here too.
SurfaceBounds RoomRenderer::surfaceBoundsGL3(const ObjectDataArray& objects, uint32_t boxIndex,
                                             const std::vector<LensDraw>& lenses,
                                             const std::vector<std::pair<const FormMesh*, unsigned>>& faces) {
    SurfaceBounds bounds;
    // From the floor up in y, centred in x and z, then moved so that the datum is the origin. A 10
    // x 6 x 8 room with its datum 1 above the floor runs from (-5, -1, -4) to (5, 5, 4).
    bounds.roomLow = QVector3D(-dimensions.x() / 2, 0, -dimensions.z() / 2) - datum;
    bounds.roomHigh = QVector3D(dimensions.x() / 2, dimensions.y(), dimensions.z() / 2) - datum;
    // Keeps the range's box in its own coordinates together with the model matrix, and the sphere
    // already moved into the room. Records out of range and empty ranges are passed over, so the
    // callers need not test them.
    const auto add = [&](uint32_t record, uint32_t triOffset, int32_t count) {
        if (record >= objects.size() || count <= 0) return;
        const float* m = objects.at(record)->modelMatrix;
        SurfaceBox box;
        box.local = rangeSpheres.boxOf(geometry, triOffset, uint32_t(count));
        std::memcpy(box.model.data(), m, 16 * sizeof(float));
        box.sphere = transformed_sphere(rangeSpheres.of(geometry, triOffset, uint32_t(count)), m);
        bounds.objects.push_back(box);
    };
    for (uint32_t i = 0; i < objects.size(); ++i)
        if (i != boxIndex) add(i, objects.at(i)->bodyTriOffset, int32_t(objects.at(i)->bodyTriCount));
    // Lenses and picture faces are index ranges of their own, outside the body range added above,
    // but they move with the record their dataIndex names.
    for (const LensDraw& d : lenses) add(d.dataIndex, d.range.triOffset, d.range.triCount);
    for (const auto& [form, texture] : faces) {
        (void)texture;
        add(form->dataIndex, form->faceRange.triOffset, form->faceRange.triCount);
    }
    return bounds;
}

// For each beam in turn: its shadow map if shadows are on, its light onto the surfaces, then its
// haze with the same map. The light pass draws the beam's volume and finds the lit place from the
// depth texture, so no object is drawn again for it. The state the later passes expect is put back
// at the end.
void RoomRenderer::drawProjectedLightGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared,
                                         const ObjectDataArray& objects, uint32_t boxIndex, uint32_t objectStride,
                                         uint32_t beamStride, const SurfaceBounds& surfaces) {
    if (!projectionFramebuffer) return;
    const uint32_t options = renderData.renderOptions;
    const bool fixturesCast = (options & render_option_fixtures_cast_shadows) != 0;
    // Without anything to cast them, a depth map per beam would only cost time.
    bool anyCaster = false;
    for (uint32_t i = 0; i < objects.size() && !anyCaster; ++i) {
        const ObjectData& d = *objects.at(i);
        // Fixtures count only while they are set to cast. In a room that holds nothing but
        // fixtures, with that option off, the whole shadow branch is skipped.
        anyCaster = i != boxIndex && d.bodyTriCount != 0 && (!d.fixtureFlag || fixturesCast);
    }
    const bool shadows = (options & render_option_no_shadows) == 0 && anyCaster;
    // A beam that is not enabled has no haze, but it still throws its picture onto the surfaces
    // unless this option forbids it.
    const bool withoutCone = (options & render_option_no_projection_without_beam) == 0;
    const int width = std::max(1, renderData.viewportWidth), height = std::max(1, renderData.viewportHeight);
    // The frame's textures go to units 1, 2, 3 and 6 once, ahead of the loop. Unit 0 is left
    // active at the end because each beam binds its own picture there.
    gl.glActiveTexture(GL_TEXTURE2);
    gl.glBindTexture(GL_TEXTURE_2D, depthTexture);
    gl.glActiveTexture(GL_TEXTURE3);
    gl.glBindTexture(GL_TEXTURE_2D, objectColourTexture);
    gl.glActiveTexture(GL_TEXTURE6);
    gl.glBindTexture(GL_TEXTURE_2D, surfaceTexture);
    // Sized before the map is bound, so the name read for unit 1 is the one that holds after
    // sizing.
    if (shadows) shared.setShadowMapSize(gl, width, height);
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glBindTexture(GL_TEXTURE_2D, shared.shadowMap);
    gl.glActiveTexture(GL_TEXTURE0);
    const GLenum colourOnly[2] = {GL_NONE, GL_COLOR_ATTACHMENT1};
    const QMatrix4x4 inverseVp = renderData.vpMatrix.inverted();
    // The casters with their spheres in the room, once a frame; each beam draws those it reaches.
    std::vector<std::pair<uint32_t, BoundingSphere>> casters;
    if (shadows)
        for (uint32_t i = 0; i < objects.size(); ++i) {
            const ObjectData& d = *objects.at(i);
            if (i == boxIndex || d.bodyTriCount == 0 || (d.fixtureFlag && !fixturesCast)) continue;
            // The sphere is moved into the room by the record's model matrix here, once, instead
            // of once for each beam; the loop below then needs just a test against the light's
            // matrix.
            casters.emplace_back(i, transformed_sphere(rangeSpheres.of(geometry, d.bodyTriOffset, d.bodyTriCount), d.modelMatrix));
        }
    for (const auto& [itemId, list] : beamRecords) {
        (void)itemId;
        for (const BeamRenderData& b : list) {
            if (!b.visible || !b.projects || b.index < 0 || uint32_t(b.index) >= beams.size()) continue;
            if (!b.enabled && !withoutCone) continue;
            if (shadows) throttleCheckGL3(gl);
            // One shadow map serves the beams in turn and is overwritten by the next. Whatever
            // reads it, the projection and the shadowed haze, therefore has to be drawn before the
            // loop moves on, which is why that haze is not left to drawBeamsGL3.
            if (shadows) {
                // What the light meets first, from the light: the room itself only receives.
                gl.glBindFramebuffer(GL_FRAMEBUFFER, shared.shadowFramebuffer);
                gl.glViewport(0, 0, shared.shadowMapSize, shared.shadowMapSize);
                gl.glDisable(GL_BLEND);
                gl.glEnable(GL_DEPTH_TEST);
                gl.glDepthFunc(GL_LESS);
                // The previous beam's light pass turned depth writing off, and the clear below
                // would do nothing while it is off.
                gl.glDepthMask(GL_TRUE);
                const GLfloat far_depth = 1.0f;
                gl.glClearBufferfv(GL_DEPTH, 0, &far_depth);
                gl.glDisable(GL_CULL_FACE);
                gl.glEnable(GL_POLYGON_OFFSET_FILL);
                // Pushes the stored depths a little away from the light. Without it a lit surface
                // would compare against its own rounded depth and be covered in stripes of false
                // shadow.
                gl.glPolygonOffset(2, 4);
                shared.program(ShaderProgram::Shadow)->bind();
                shared.program(ShaderProgram::Shadow)->setUniformValue("lightVpMatrix", b.projectorMatrix);
                for (const auto& [i, sphere] : casters) {
                    // Tested against the light's own matrix, so what is dropped lies wholly
                    // outside the map and could not have left a depth in it.
                    if (!sphere_in_frustum(b.projectorMatrix, sphere)) continue;
                    const ObjectData& d = *objects.at(i);
                    gl.glBindBufferRange(GL_UNIFORM_BUFFER, object_data_binding, objectBuffer, GLintptr(i) * objectStride,
                                         sizeof(ObjectData));
                    gl.glDrawElements(GL_TRIANGLES, GLsizei(d.bodyTriCount), GL_UNSIGNED_INT, byte_offset(d.bodyTriOffset));
                }
                gl.glDisable(GL_POLYGON_OFFSET_FILL);
            }
            gl.glBindFramebuffer(GL_FRAMEBUFFER, projectionFramebuffer);
            gl.glDrawBuffers(2, colourOnly);
            gl.glViewport(0, 0, width, height);
            // The volume is not hidden by depth: its far side often lies behind the very surface
            // it lights. The shader gets the depth as a texture instead, and blending adds this
            // beam's light to that of the others.
            gl.glDisable(GL_DEPTH_TEST);
            gl.glDepthMask(GL_FALSE);
            gl.glEnable(GL_BLEND);
            gl.glBlendFunc(GL_ONE, GL_ONE);
            // The volume's far side only: each pixel under it once, from inside the volume too.
            gl.glEnable(GL_CULL_FACE);
            gl.glCullFace(GL_FRONT);
            QOpenGLShaderProgram& projected = *shared.program(shadows ? ShaderProgram::ProjectedShadows : ShaderProgram::Projected);
            projected.bind();
            projected.setUniformValue("beamVpMatrix", renderData.beamVpMatrix);
            projected.setUniformValue("invVpMatrix", inverseVp);
            projected.setUniformValue("viewSize", QVector2D(float(width), float(height)));
            projected.setUniformValue("spotRadius", spot_radius(b, *beams.at(uint32_t(b.index))));
            projected.setUniformValue("strength", 2.0f);
            const BeamData& data = *beams.at(uint32_t(b.index));
            const float reach = projection_far_depth(data, renderData, datum);
            // The volume ends at a depth worked out from the surfaces' bounds, with the room's
            // reach handed in, and not at the beam's far plane. The smaller volume covers fewer
            // pixels for the shader to work on.
            projected.setUniformValue("farDepth", surfaces_far_depth(data, b.projectorMatrix, surfaces, reach));
            gl.glBindBufferRange(GL_UNIFORM_BUFFER, beam_data_binding, beamBuffer, GLintptr(b.index) * beamStride,
                                 sizeof(BeamData));
            // The beam's picture (its gobo, or its lens's shape) is what it throws onto the surfaces.
            const unsigned picture = textureStore ? textureStore->iconTexture(int(b.texture), gl) : 0;
            gl.glBindTexture(GL_TEXTURE_2D, picture ? picture : shared.whiteTexture);
            if (shadows) drawBeamVolumeGL3(gl, 4);
            else gl.glDrawElements(GL_TRIANGLES, geometry.unitCube.triCount, GL_UNSIGNED_INT, byte_offset(geometry.unitCube.triOffset));
            const float hazeReach = haze_far_depth(data, reach);
            // The haze needs an enabled beam and a far depth not in front of the near plane at -1.
            // Where a condition fails, hazeDrawn stays false; an enabled beam whose shadow program
            // is missing then gets its haze without shadows in drawBeamsGL3.
            if (shadows && b.enabled && hazeReach >= -1.0f && shared.program(ShaderProgram::BeamRayShadows) &&
                uint32_t(b.index) < hazeDrawn.size()) {
                // The haze with the same shadow map, into the beam target.
                gl.glBindFramebuffer(GL_FRAMEBUFFER, beamFramebuffer);
                // Only the framebuffer, viewport and program change. The beam's record, its
                // picture, the additive blending and the culling are still those of the light pass
                // just above, so this block depends on running right after it.
                gl.glViewport(0, 0, beamWidth, beamHeight);
                QOpenGLShaderProgram& haze = *shared.program(ShaderProgram::BeamRayShadows);
                haze.bind();
                set_haze_uniforms(haze, renderData, inverseVp, beamWidth, beamHeight);
                haze.setUniformValue("farDepth", hazeReach);
                drawBeamVolumeGL3(gl, 3);
                // Tells drawBeamsGL3 to leave this beam out; as haze is added up, a second drawing
                // would show it twice as bright.
                hazeDrawn[uint32_t(b.index)] = true;
            }
        }
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDisable(GL_BLEND);
    // The passes that follow do not expect culling, additive blending or a disabled depth test,
    // and the next frame's depth clear needs the mask on.
    gl.glCullFace(GL_BACK);
    gl.glDisable(GL_CULL_FACE);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LESS);
    gl.glDepthMask(GL_TRUE);
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE3, GL_TEXTURE6}) {
        gl.glActiveTexture(unit);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl.glActiveTexture(GL_TEXTURE0);
}

// With a limit of 10 the first ten calls return false, the eleventh returns true and the count
// starts again from zero. A limit of 0 makes every call return true.
bool throttle_point(int& counter, int drawsPerWait) {
    if (++counter <= drawsPerWait) return false;
    counter = 0;
    return true;
}

// The wait is for the fence set at the previous waiting point, so the work issued since then stays
// queued and the GPU does not run dry. Then a new fence marks this point for the next wait. The
// limit is loaded anew on each call, so a change takes effect within the frame.
void RoomRenderer::throttleCheckGL3(QOpenGLFunctions_3_3_Core& gl) {
    if (!throttle_point(drawCounter, drawsPerWait.load())) return;
    // How long the GPU took does not matter: the wait only keeps the queue short.
    if (throttleFence) {
        gl.glClientWaitSync(static_cast<GLsync>(throttleFence), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000);
        gl.glDeleteSync(static_cast<GLsync>(throttleFence));
    }
    throttleFence = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// Splitting does not change the picture, since the light is added and the order of the triangles
// does not matter; it only gives the throttle more places to wait. The program, beam record and
// blending must be set by the caller.
void RoomRenderer::drawBeamVolumeGL3(QOpenGLFunctions_3_3_Core& gl, int parts) {
    const DrawRange& volume = geometry.unitCube;
    if (!splitBeamDraws.load()) {
        gl.glDrawElements(GL_TRIANGLES, volume.triCount, GL_UNSIGNED_INT, byte_offset(volume.triOffset));
        throttleCheckGL3(gl);
        return;
    }
    // Whole triangles in each part; the last takes what is left.
    const int triangles = int(volume.triCount) / 3, each = std::max(1, triangles / parts);
    for (int first = 0, part = 0; first < triangles; first += each, ++part) {
        const int count = part == parts - 1 ? triangles - first : std::min(each, triangles - first);
        // The offset is in bytes: three 32-bit indices for each triangle passed over, added to the
        // volume's own start.
        gl.glDrawElements(GL_TRIANGLES, count * 3, GL_UNSIGNED_INT,
                          byte_offset(volume.triOffset + uint32_t(first) * 3 * sizeof(uint32_t)));
        throttleCheckGL3(gl);
        if (part == parts - 1) break;
    }
}

// Does nothing while the size stays the same; otherwise all three targets get new storage under
// the names they have. Framebuffer 0 is bound on return after a change, so callers bind their
// target afterwards.
void RoomRenderer::resizeBeamTargetsGL3(QOpenGLFunctions_3_3_Core& gl, int width, int height) {
    if (width == beamWidth && height == beamHeight && beamTexture) return;
    beamWidth = width, beamHeight = height;
    auto target = [&](unsigned& texture, unsigned& fbo) {
        if (!texture) gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Half floats, so the sum of many beams can pass 1 without being cut off. The linear
        // filter set above serves the merge, which reads these textures at the view's size and not
        // their own.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
        if (!fbo) gl.glGenFramebuffers(1, &fbo);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // Attachment 1, where the passes' shaders write.
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, texture, 0);
        const GLenum colourOnly[2] = {GL_NONE, GL_COLOR_ATTACHMENT1};
        gl.glDrawBuffers(2, colourOnly);
        // Reading is set to attachment 0 by default, and none is attached here; the framebuffer
        // would count as incomplete.
        gl.glReadBuffer(GL_NONE);
    };
    target(beamTexture, beamFramebuffer);
    for (int k = 0; k < 2; ++k) target(blurTextures[k], blurFramebuffers[k]);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RoomRenderer::clearBeamTargetGL3(QOpenGLFunctions_3_3_Core& gl) {
    const int width = std::max(1, renderData.viewportWidth), height = std::max(1, renderData.viewportHeight);
    // A view of 1920 x 1080 at a scale of 0.75 gets a beam target of 1440 x 810. The configured
    // scale is held between 0.01 and 1, and each side is kept at one pixel or more.
    const float scale = (renderData.renderOptions & render_option_high_quality_beams)
                            ? 1.0f
                            : std::clamp(render_config_float(BeamTextureSizeScale), 0.01f, 1.0f);
    resizeBeamTargetsGL3(gl, std::max(1, int(std::lround(float(width) * scale))), std::max(1, int(std::lround(float(height) * scale))));
    gl.glBindFramebuffer(GL_FRAMEBUFFER, beamFramebuffer);
    const GLfloat nothing[4] = {0, 0, 0, 0};
    gl.glClearBufferfv(GL_COLOR, 1, nothing);
    // One flag for each beam record, all down, so last frame's marks do not suppress this frame's
    // haze.
    hazeDrawn.assign(beams.size(), false);
}

// Adds the haze of the beams not yet marked in hazeDrawn and the glow of the lenses, softens the
// sum and adds it to the picture. Relies on clearBeamTargetGL3 having sized and emptied the target
// in this frame, and on the projected light having run in between.
void RoomRenderer::drawBeamsGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared, uint32_t beamStride,
                                const std::vector<LensDraw>& lenses, const ObjectDataArray& objects) {
    if (!shared.program(ShaderProgram::Blur) || !shared.program(ShaderProgram::BeamMerge)) return;
    const int width = std::max(1, renderData.viewportWidth), height = std::max(1, renderData.viewportHeight);
    const int bw = beamWidth, bh = beamHeight;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, beamFramebuffer);
    gl.glViewport(0, 0, bw, bh);
    // Beams never hide each other; what stands in front of them the shader reads from the depth.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_FALSE);
    gl.glDisable(GL_CULL_FACE);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_ONE, GL_ONE);
    gl.glActiveTexture(GL_TEXTURE2);
    gl.glBindTexture(GL_TEXTURE_2D, depthTexture);
    gl.glActiveTexture(GL_TEXTURE0);
    QOpenGLShaderProgram& haze = *shared.program(ShaderProgram::BeamRay);
    haze.bind();
    set_haze_uniforms(haze, renderData, renderData.vpMatrix.inverted(), bw, bh);
    for (const auto& [itemId, list] : beamRecords) {
        (void)itemId;
        for (const BeamRenderData& b : list) {
            // Unlike the projected light, this asks for an enabled beam and does not ask whether
            // it projects: a beam can show haze without lighting a surface.
            if (!b.visible || !b.enabled || b.index < 0 || uint32_t(b.index) >= beams.size()) continue;
            if (uint32_t(b.index) < hazeDrawn.size() && hazeDrawn[uint32_t(b.index)]) continue;
            const BeamData& data = *beams.at(uint32_t(b.index));
            const float hazeReach = haze_far_depth(data, projection_far_depth(data, renderData, datum));
            if (hazeReach < -1.0f) continue;   // all of it beyond the floor or the rear wall
            haze.setUniformValue("farDepth", hazeReach);
            // The haze carries the beam's picture as its light on the floor does.
            const unsigned picture = textureStore ? textureStore->iconTexture(int(b.texture), gl) : 0;
            gl.glBindTexture(GL_TEXTURE_2D, picture ? picture : shared.whiteTexture);
            gl.glBindBufferRange(GL_UNIFORM_BUFFER, beam_data_binding, beamBuffer, GLintptr(b.index) * beamStride,
                                 sizeof(BeamData));
            gl.glDrawElements(GL_TRIANGLES, geometry.unitCube.triCount, GL_UNSIGNED_INT, byte_offset(geometry.unitCube.triOffset));
        }
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    if (shared.program(ShaderProgram::Lens)) {
        // At the depth they were drawn with, so each is found in front of its own body.
        gl.glEnable(GL_POLYGON_OFFSET_FILL);
        gl.glPolygonOffset(-1, -1);
        shared.program(ShaderProgram::Lens)->bind();
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D_ARRAY, shared.beamTextures.texture);
        // The lens program also draws the plain lenses in renderGL3, and the uniform stays in it,
        // so it is set back to false below; otherwise the next frame's lenses would be drawn as
        // glow.
        shared.program(ShaderProgram::Lens)->setUniformValue("glow", true);
        shared.program(ShaderProgram::Lens)->setUniformValue("viewPortFactor", QVector2D(1.0f / float(bw), 1.0f / float(bh)));
        for (const std::unique_ptr<ObjectMesh>& m : meshes)
            if (m) m->drawLenses(gl, objects, geometry, shared, renderData.vpMatrix);
        shared.program(ShaderProgram::Lens)->setUniformValue("glow", false);
        gl.glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        gl.glDisable(GL_POLYGON_OFFSET_FILL);
    }
    gl.glActiveTexture(GL_TEXTURE2);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glActiveTexture(GL_TEXTURE0);

    // Only the part of the target the haze and the glow can have reached is softened and merged:
    // the rest holds nothing, and nothing blurred adds nothing to the picture.
    const QRect lit = hazeAreaGL3(bw, bh, lenses);
    gl.glDisable(GL_BLEND);
    // With nothing lit, both blur passes and the merge are skipped and the state is put back as at
    // the normal end. Code added to the state changes above has to be undone here as well as
    // there.
    if (lit.isEmpty()) {
        gl.glUseProgram(0);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthMask(GL_TRUE);
        return;
    }
    // Each pass over a wider part than the next reads: the blur reaches 4 texels, the merge's
    // filtering one, and the passes outside their part leave last frame's texels.
    const auto part = [&](int margin, int w, int h) {
        // A lit part starting at 100 and 100 wide is blurred first from 86 at a width of 128, then
        // from 90 at 120. The overlap with the target cuts off what lies outside it. The rectangle
        // goes to the scissor as it is, so its y has to count from the bottom edge.
        const QRect r = lit.adjusted(-margin, -margin, margin, margin) & QRect(0, 0, w, h);
        gl.glScissor(r.x(), r.y(), r.width(), r.height());
    };
    gl.glEnable(GL_SCISSOR_TEST);
    // Softened once down and once across, at the beam target's size.
    shared.program(ShaderProgram::Blur)->bind();
    shared.program(ShaderProgram::Blur)->setUniformValue("texOffset", QVector2D(1.0f / float(bw), 1.0f / float(bh)));
    shared.program(ShaderProgram::Blur)->setUniformValue("targetStep", QVector2D(1.0f / float(bw), 1.0f / float(bh)));
    for (int pass = 0; pass < 2; ++pass) {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, blurFramebuffers[pass]);
        // The source goes into the first blur target and that one into the second, so no pass
        // reads the texture it writes. The unblurred beam texture is left whole, because the merge
        // reads it beside the blurred one.
        gl.glBindTexture(GL_TEXTURE_2D, pass == 0 ? beamTexture : blurTextures[0]);
        shared.program(ShaderProgram::Blur)->setUniformValue("horizontal", pass);
        part(pass == 0 ? 14 : 10, bw, bh);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // Onto the picture: the light added, what lies behind it left as it is.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const GLenum colourOnly[2] = {GL_NONE, GL_COLOR_ATTACHMENT1};
    gl.glDrawBuffers(2, colourOnly);
    gl.glViewport(0, 0, width, height);
    gl.glEnable(GL_BLEND);
    gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);   // the picture stays opaque
    gl.glActiveTexture(GL_TEXTURE1);
    // The sharp sum goes to unit 1 and the softened one to unit 0, which is left active as
    // draw_merge_and_unbind needs it.
    gl.glBindTexture(GL_TEXTURE_2D, beamTexture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, blurTextures[1]);
    shared.program(ShaderProgram::BeamMerge)->bind();
    shared.program(ShaderProgram::BeamMerge)->setUniformValue("viewStep", QVector2D(1.0f / float(width), 1.0f / float(height)));
    {
        const QRect m = lit.adjusted(-6, -6, 6, 6);
        const float sx = float(width) / float(bw), sy = float(height) / float(bh);
        // The part is scaled from the beam target's pixels to the view's and rounded outwards with
        // 2 to spare. At 1440 to 1920 a left edge of 94 becomes 125.3, floored to 125, then 123.
        // The right and bottom edges are inclusive in a QRect, hence the added 1 before scaling.
        const int x0 = int(std::floor(float(m.left()) * sx)) - 2, y0 = int(std::floor(float(m.top()) * sy)) - 2;
        const int x1 = int(std::ceil(float(m.right() + 1) * sx)) + 2, y1 = int(std::ceil(float(m.bottom() + 1) * sy)) + 2;
        const QRect r = QRect(QPoint(x0, y0), QPoint(x1, y1)) & QRect(0, 0, width, height);
        gl.glScissor(r.x(), r.y(), r.width(), r.height());
    }
    draw_merge_and_unbind(gl);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_TRUE);
}

// The area must not be too small, since drawBeamsGL3 neither blurs nor merges what lies outside
// it. Where a beam or lens cannot be bounded, the whole target is returned. Beams are chosen by
// the same tests as for drawing, except that haze already drawn with its shadows counts as well.
QRect RoomRenderer::hazeAreaGL3(int width, int height, const std::vector<LensDraw>& lenses) {
    QRect area;
    const QRect whole(0, 0, width, height);
    for (const auto& [itemId, list] : beamRecords) {
        (void)itemId;
        for (const BeamRenderData& b : list) {
            if (!b.visible || !b.enabled || b.index < 0 || uint32_t(b.index) >= beams.size()) continue;
            const BeamData& data = *beams.at(uint32_t(b.index));
            const float reach = haze_far_depth(data, projection_far_depth(data, renderData, datum));
            if (reach < -1.0f) continue;
            // Beams are placed with the camera matrix their haze is drawn with, the lenses further
            // down with the ordinary one; exchanging them could put the area beside the light.
            if (!add_screen_area(renderData.beamVpMatrix, volume_corners(data, reach), width, height, area)) return whole;
        }
    }
    for (const LensDraw& d : lenses) {
        if (d.dataIndex >= objectData.size() || d.range.triCount <= 0) continue;
        if (std::max({d.colour.x(), d.colour.y(), d.colour.z()}) <= 0) continue;   // an unlit lens glows not
        const BoundingBox& box = rangeSpheres.boxOf(geometry, d.range.triOffset, uint32_t(d.range.triCount));
        // A range without a known box could reach anywhere, so nothing is cut.
        if (!box.known) return whole;
        QMatrix4x4 model;
        std::memcpy(model.data(), objectData.at(d.dataIndex)->modelMatrix, 16 * sizeof(float));
        if (!add_screen_area(renderData.vpMatrix, box_corners(box, model), width, height, area)) return whole;
    }
    return area;
}

void RoomRenderer::drawLinesGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared) {
    if (!shared.program(ShaderProgram::Line) || !shared.program(ShaderProgram::OverlayLogo)) return;
    const int width = std::max(1, renderData.viewportWidth), height = std::max(1, renderData.viewportHeight);
    // Over the smoothed picture, so they stay sharp; hidden behind what stands in front of them.
    const GLenum colourOnly[2] = {GL_NONE, GL_COLOR_ATTACHMENT1};
    // The select ids are left out, so a click on a line picks what lies behind it.
    gl.glDrawBuffers(2, colourOnly);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LEQUAL);
    gl.glDepthMask(GL_FALSE);
    gl.glDisable(GL_BLEND);
    gl.glLineWidth(1.0f);
    gl.glActiveTexture(GL_TEXTURE0);
    // A room whose datum is its own origin has no axes to show.
    if (!datum.isNull()) {
        shared.program(ShaderProgram::OverlayLogo)->bind();
        // The axes are built in world coordinates, so the camera's matrix alone places them.
        shared.program(ShaderProgram::OverlayLogo)->setUniformValue("mvpMatrix", renderData.vpMatrix);
        for (const DrawRange& axis : geometry.axisCross) {
            const unsigned colour = textureStore ? textureStore->iconTexture(axis.texture, gl) : 0;
            gl.glBindTexture(GL_TEXTURE_2D, colour ? colour : shared.whiteTexture);
            gl.glDrawElements(GL_LINES, axis.lineCount, GL_UNSIGNED_INT, byte_offset(axis.lineOffset));
        }
    }
    // The elements' outlines in their selection's colour, while the selection is shown.
    QOpenGLShaderProgram* outlines = showSelection ? shared.program(ShaderProgram::LensWire) : nullptr;
    if (outlines) {
        outlines->bind();
        for (const std::unique_ptr<ObjectMesh>& m : meshes)
            if (m) m->drawElementOutlines(gl, objectData, geometry, shared, renderData.vpMatrix);
    }
    // Each position tracker's mark where it stands: green while it reports, red once it is stale.
    if (!trackerLabels.empty()) {
        QOpenGLShaderProgram& marks = *shared.program(ShaderProgram::OverlayLogo);
        marks.bind();
        for (const TrackerLabel& m : trackerLabels) {
            marks.setUniformValue("mvpMatrix", m.mvp);
            for (int k = 0; k < 3; ++k) {
                // Six ranges: the first three are the axes of a reporting tracker's mark, the next
                // three those of a stale one. For a stale tracker k = 1 takes range 3 + 1 = 4.
                const DrawRange& axis = geometry.markerCrosses[(m.stale ? 3 : 0) + k];
                const unsigned colour = textureStore ? textureStore->iconTexture(axis.texture, gl) : 0;
                gl.glBindTexture(GL_TEXTURE_2D, colour ? colour : shared.whiteTexture);
                gl.glDrawElements(GL_LINES, axis.lineCount, GL_UNSIGNED_INT, byte_offset(axis.lineOffset));
            }
        }
    }
    if (renderData.focusLineActive) {
        QMatrix4x4 model;
        // Applied to the line from the last to the first: stretched to its length, turned about y,
        // then about z, then moved. The unit line starts at -0.5, so the position is the point
        // half a length from its start.
        model.translate(renderData.focusLinePosition);
        model.rotate(renderData.focusLineZRotation, 0, 0, 1);
        model.rotate(renderData.focusLineYRotation, 0, 1, 0);
        model.scale(renderData.focusLineLength, 1, 1);
        const QMatrix4x4 mvp = renderData.vpMatrix * model;
        // The marks count from the line's start as the window shows it.
        const QVector4D start = mvp * QVector4D(-0.5f, 0, 0, 1);
        QVector2D at(0, 0);
        // A start in the camera's own plane has a w near zero and no place in the window, so (0,
        // 0) is kept instead of dividing. Otherwise the range -1 to 1 becomes pixels: an x of 0 in
        // a view 800 wide gives 400.
        if (std::abs(start.w()) > 1e-6f)
            at = QVector2D((start.x() / start.w() * 0.5f + 0.5f) * float(width), (start.y() / start.w() * 0.5f + 0.5f) * float(height));
        shared.program(ShaderProgram::Line)->bind();
        shared.program(ShaderProgram::Line)->setUniformValue("mvpMatrix", mvp);
        shared.program(ShaderProgram::Line)->setUniformValue("initXY", at);
        shared.program(ShaderProgram::Line)->setUniformValue("offset", shared.focusLineOffset());
        // This line's indices are kept in the range's triangle fields, so triCount and triOffset
        // are right here although lines are drawn.
        gl.glDrawElements(GL_LINES, geometry.unitLine.triCount, GL_UNSIGNED_INT, byte_offset(geometry.unitLine.triOffset));
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glUseProgram(0);
    gl.glDepthMask(GL_TRUE);
    gl.glDepthFunc(GL_LESS);
}

void RoomRenderer::smoothEdgesGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared) {
    const unsigned copy = shared.renderTargets[0].textures[0];
    if (!shared.program(ShaderProgram::SmoothLines) || !copy || !projectionFramebuffer) return;
    const int width = std::max(1, renderData.viewportWidth), height = std::max(1, renderData.viewportHeight);
    // The pass reads a copy: a texture is never read while it is drawn into.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.glReadBuffer(GL_COLOR_ATTACHMENT1);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, copy);
    // Copying past the texture's edge is a GL error that would copy nothing, so the size is held
    // to the smaller of the view and the copy.
    gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min(width, shared.renderTargets[0].width),
                           std::min(height, shared.renderTargets[0].height));
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    drawOverPicture(gl, *shared.program(ShaderProgram::SmoothLines), false);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
}

// Makes the glow's source from the select ids at a reduced size, blurs it twice and blends it over
// the finished picture. It comes last in the frame, so neither the smoothing nor the haze touches
// it.
void RoomRenderer::drawSelectionGlowGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared) {
    if (!projectionFramebuffer) return;
    const int width = std::max(1, renderData.viewportWidth), height = std::max(1, renderData.viewportHeight);
    // A view of 1920 x 1080 gives 873 x 491. At this size one texel of blur spreads over about 2.2
    // pixels of the view, so the glow gets wider without a larger blur.
    resizeGlowTargetsGL3(gl, std::max(1, int(std::lround(float(width) / 2.2f))), std::max(1, int(std::lround(float(height) / 2.2f))));
    const QVector2D glowStep(1.0f / float(glowWidth), 1.0f / float(glowHeight));
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDepthMask(GL_FALSE);
    gl.glDisable(GL_BLEND);
    gl.glViewport(0, 0, glowWidth, glowHeight);
    gl.glActiveTexture(GL_TEXTURE0);
    QOpenGLShaderProgram& create = *shared.program(ShaderProgram::CreateSelectGlow);
    create.bind();
    create.setUniformValue("viewStep", glowStep);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, glowFramebuffers[0]);
    // The ids can be sampled here because the glow framebuffers hold none of the main
    // framebuffer's textures.
    gl.glBindTexture(GL_TEXTURE_2D, selectIdTexture);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    // Once down and once across.
    QOpenGLShaderProgram& blur = *shared.program(ShaderProgram::Blur);
    blur.bind();
    blur.setUniformValue("texOffset", glowStep);
    blur.setUniformValue("targetStep", glowStep);
    for (int pass = 0; pass < 2; ++pass) {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, glowFramebuffers[pass + 1]);
        // Texture 0 goes into 1 and 1 into 2. The source in 0 survives for the merge, which reads
        // it on unit 1 to tell the selected items from the glow around them.
        gl.glBindTexture(GL_TEXTURE_2D, glowTextures[pass]);
        blur.setUniformValue("horizontal", pass);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    // Around the selected items, never over them.
    gl.glViewport(0, 0, width, height);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, projectionFramebuffer);
    const GLenum colourOnly[2] = {GL_NONE, GL_COLOR_ATTACHMENT1};
    gl.glDrawBuffers(2, colourOnly);
    gl.glEnable(GL_BLEND);
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);   // the picture stays opaque
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glBindTexture(GL_TEXTURE_2D, glowTextures[0]);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, glowTextures[2]);
    QOpenGLShaderProgram& merge = *shared.program(ShaderProgram::SelectBlurMerge);
    merge.bind();
    merge.setUniformValue("viewStep", QVector2D(1.0f / float(width), 1.0f / float(height)));
    draw_merge_and_unbind(gl);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_TRUE);
}

// Keeps the textures while the size is unchanged, so a steady view allocates nothing. After a
// change framebuffer 0 is bound and the contents are undefined; drawSelectionGlowGL3 fills all
// three before it reads them.
void RoomRenderer::resizeGlowTargetsGL3(QOpenGLFunctions_3_3_Core& gl, int width, int height) {
    if (width == glowWidth && height == glowHeight && glowTextures[0]) return;
    glowWidth = width, glowHeight = height;
    for (int k = 0; k < 3; ++k) {
        if (!glowTextures[k]) gl.glGenTextures(1, &glowTextures[k]);
        gl.glBindTexture(GL_TEXTURE_2D, glowTextures[k]);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        if (!glowFramebuffers[k]) gl.glGenFramebuffers(1, &glowFramebuffers[k]);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, glowFramebuffers[k]);
        // Attachment 1, where the passes' shaders write.
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, glowTextures[k], 0);
        const GLenum colourOnly[2] = {GL_NONE, GL_COLOR_ATTACHMENT1};
        gl.glDrawBuffers(2, colourOnly);
        gl.glReadBuffer(GL_NONE);
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Binds its inputs to units 3 and 6 and lets go of them afterwards: both textures are also
// attachments of the main framebuffer, which the next passes draw into. Unit 0 is active again on
// return.
void RoomRenderer::secondPassGL3(QOpenGLFunctions_3_3_Core& gl, SharedRenderDataGL3& shared) {
    gl.glActiveTexture(GL_TEXTURE3);
    gl.glBindTexture(GL_TEXTURE_2D, objectColourTexture);
    gl.glActiveTexture(GL_TEXTURE6);
    gl.glBindTexture(GL_TEXTURE_2D, normalTexture);
    QOpenGLShaderProgram& pass = *shared.program(ShaderProgram::ObjectSecondPass);
    pass.bind();
    pass.setUniformValue("intensity", renderData.roomBrightness);
    drawOverPicture(gl, pass, false);
    gl.glActiveTexture(GL_TEXTURE6);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glActiveTexture(GL_TEXTURE3);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glActiveTexture(GL_TEXTURE0);
}

// The caller sets the program's uniforms and textures first and has a vertex array bound. On
// return the depth test and depth writing are on, but the projection framebuffer is still bound
// and culling is off, so the caller has to bind its own target again.
void RoomRenderer::drawOverPicture(QOpenGLFunctions_3_3_Core& gl, QOpenGLShaderProgram& program, bool add) {
    const int width = std::max(1, renderData.viewportWidth), height = std::max(1, renderData.viewportHeight);
    const GLenum colourOnly[2] = {GL_NONE, GL_COLOR_ATTACHMENT1};
    gl.glBindFramebuffer(GL_FRAMEBUFFER, projectionFramebuffer);
    gl.glDrawBuffers(2, colourOnly);
    gl.glViewport(0, 0, width, height);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDepthMask(GL_FALSE);
    if (add) {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_ONE, GL_ONE);
    } else {
        gl.glDisable(GL_BLEND);
    }
    program.bind();
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    program.release();
    gl.glDisable(GL_BLEND);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_TRUE);
}

// Returns a null image when there is no context or no frame buffer yet. Otherwise it blocks until
// the frame is done or a second has passed, and the reading itself waits for the pixels too.
QImage RoomRenderer::outputImageGL3() {
    QOpenGLFunctions_3_3_Core* gl = gl33();
    if (!gl || !framebuffer || outputWidth < 1) return {};
    wait_for_frame(*gl, frameFence.load());
    QImage out(outputWidth, outputHeight, QImage::Format_RGBA8888);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl->glReadBuffer(GL_COLOR_ATTACHMENT1);
    // Four bytes a pixel make each row a multiple of 4, so GL's rows and the image's lie alike in
    // memory.
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, outputWidth, outputHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL hands over the bottom row first; mirroring turns the image upright.
    return out.mirrored();
}

// Pixel for pixel, so the target has to be at least as large as the output. On return the target
// stays bound for drawing, while reading is back at framebuffer 0.
void RoomRenderer::copyOutputGL3(unsigned targetFramebuffer) {
    QOpenGLFunctions_3_3_Core* gl = gl33();
    if (!gl || !framebuffer || outputWidth < 1) return;
    wait_for_frame(*gl, frameFence.load());
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl->glReadBuffer(GL_COLOR_ATTACHMENT1);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer);
    gl->glBlitFramebuffer(0, 0, outputWidth, outputHeight, 0, 0, outputWidth, outputHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer);
}

// Checked against the select texture's own size; a place outside it, or a call before there is a
// framebuffer, gives a default SelectId. One texel is read in the texture's integer format, as a
// read as colours would be a GL error.
SelectId RoomRenderer::readSelectIdGL3(int x, int y) {
    QOpenGLFunctions_3_3_Core* gl = gl33();
    if (!gl || !framebuffer || x < 0 || y < 0 || x >= selectWidth || y >= selectHeight) return {};
    wait_for_frame(*gl, frameFence.load());
    uint16_t texel[4] = {0, 0, 0, 0};
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl->glReadBuffer(GL_COLOR_ATTACHMENT0);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(x, y, 1, 1, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, texel);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return decode_select_id(texel);
}

// Deletes the GL objects while their context is current. The names and sizes are zeroed in any
// case, so a second call finds nothing to delete and a later initialiseGL3 creates everything
// anew.
void RoomRenderer::shutdownGL3() {
    QOpenGLFunctions_3_3_Core* gl = gl33();
    if (gl) {
        for (unsigned* t : {&selectIdTexture, &outputTexture, &surfaceTexture, &depthTexture,
                            &objectColourTexture, &normalTexture, &beamTexture, &blurTextures[0], &blurTextures[1]})
            if (*t) gl->glDeleteTextures(1, t);
        for (unsigned* f : {&framebuffer, &projectionFramebuffer, &beamFramebuffer, &blurFramebuffers[0], &blurFramebuffers[1]})
            if (*f) gl->glDeleteFramebuffers(1, f);
        if (vertexArray) gl->glDeleteVertexArrays(1, &vertexArray);
        for (unsigned* b : {&objectBuffer, &beamBuffer})
            if (*b) gl->glDeleteBuffers(1, b);
        // Taken out by exchange like everywhere else, so a fence the view has already claimed is
        // not deleted twice.
        if (void* fence = frameFence.exchange(nullptr)) gl->glDeleteSync(static_cast<GLsync>(fence));
        if (throttleFence) gl->glDeleteSync(static_cast<GLsync>(throttleFence));
        for (int k = 0; k < 3; ++k) {
            if (glowTextures[k]) gl->glDeleteTextures(1, &glowTextures[k]);
            if (glowFramebuffers[k]) gl->glDeleteFramebuffers(1, &glowFramebuffers[k]);
        }
        geometry.destroyBuffers();
    }
    selectIdTexture = outputTexture = surfaceTexture = depthTexture = framebuffer = projectionFramebuffer = 0;
    objectColourTexture = normalTexture = 0;
    vertexArray = objectBuffer = beamBuffer = 0;
    beamTexture = beamFramebuffer = blurTextures[0] = blurTextures[1] = blurFramebuffers[0] = blurFramebuffers[1] = 0;
    throttleFence = nullptr;
    for (int k = 0; k < 3; ++k) glowTextures[k] = glowFramebuffers[k] = 0;
    glowWidth = glowHeight = 0;
    beamWidth = beamHeight = 0;
    // Zero sizes match no real view, which makes the next resize give the new textures storage.
    outputWidth = outputHeight = selectWidth = selectHeight = 0;
    rendererReady = false;
}

}  // namespace Vis
