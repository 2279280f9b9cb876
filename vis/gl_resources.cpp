/*
 * Looks up framebuffer functions by name in the current GL context, and manages two textures that
 * are each the colour attachment of their own framebuffer. A target pair goes through create,
 * resize, drawing and destroy; create gives the textures no storage, so the framebuffers cannot be
 * drawn into before the first resize.
 */
#include "vis/gl_resources.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "core/input/console_log.h"

namespace Vis {

namespace {

template <typename F>
bool entry_point(QOpenGLContext* c, F& out, const char* name, const char* missing) {
    const QByteArray core(name), ext = core + "EXT";
    // The EXT name is tried first and the core name is the fallback; a failed lookup leaves `out`
    // null.
    QFunctionPointer p = c->getProcAddress(ext);
    if (!p) p = c->getProcAddress(core);
    out = reinterpret_cast<F>(p);
    if (!p) log_printf_plain("%s", missing);
    return p != nullptr;
}

}  // namespace

bool FramebufferFunctions::resolve() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    if (!c) return false;
    // Starts afresh, so an earlier failure does not stick. The &= below does not short-circuit, so
    // every name is looked up even after a miss.
    ok = true;
    ok &= entry_point(c, framebufferTexture2D, "glFramebufferTexture2D", "Couldn't get address of FramebufferTexture2D.");
    ok &= entry_point(c, genFramebuffers, "glGenFramebuffers", "Couldn't get address of GenFramebuffers.");
    ok &= entry_point(c, deleteFramebuffers, "glDeleteFramebuffers", "Couldn't get address of DeleteFramebuffers.");
    ok &= entry_point(c, bindFramebuffer, "glBindFramebuffer", "Couldn't get address of BindFramebuffer.");
    ok &= entry_point(c, isFramebuffer, "glIsFramebuffer", "Couldn't get address of IsFramebuffer.");
    if (!entry_point(c, blitFramebuffer, "glBlitFramebuffer", "Couldn't get address of BlitFramebuffer.")) ok = false;
    return ok;
}

void set_texture_parameters(QOpenGLFunctions& gl, uint32_t texture, int filter) {
    if (texture == 0) {
        log_printf_plain("Can't initialise texture 0");
        return;
    }
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The GL default minifying filter expects mipmaps; with only level 0 allocated, the texture
    // would be incomplete without this.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void RenderTargetPair::create(QOpenGLFunctions& gl) {
    gl.glGenTextures(2, textures);
    for (uint32_t t : textures) set_texture_parameters(gl, t, GL_LINEAR);
    gl.glGenFramebuffers(2, framebuffers);
    for (int i = 0; i < 2; ++i) {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool RenderTargetPair::resize(QOpenGLFunctions& gl, const QSize& size) {
    // The initial -1 matches no valid size, so the first resize allocates; destroy restores it for
    // the same reason.
    if (size.width() == width && size.height() == height) return false;
    width = size.width();
    height = size.height();
    for (uint32_t t : textures) {
        gl.glBindTexture(GL_TEXTURE_2D, t);
        // The null pointer reserves storage with undefined contents: draw into a target before
        // sampling it.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_BYTE, nullptr);
    }
    return true;
}

void RenderTargetPair::destroy(QOpenGLFunctions& gl) {
    // Clearing the names afterwards makes a second destroy delete nothing.
    if (framebuffers[0] || framebuffers[1]) gl.glDeleteFramebuffers(2, framebuffers);
    framebuffers[0] = framebuffers[1] = 0;
    if (textures[0] || textures[1]) gl.glDeleteTextures(2, textures);
    textures[0] = textures[1] = 0;
    width = height = -1;
}

}  // namespace Vis
