#pragma once
// GL objects that outlive single frames: the framebuffer entry points the fixed-function path
// resolves at run time, and the pair of render targets the shader path's post passes draw into.
// Render thread only, with the context current.
#include <cstdint>

#include <QSize>

class QOpenGLFunctions;

namespace Vis {

struct FramebufferFunctions {
    using Texture2D = void (*)(unsigned target, unsigned attachment, unsigned textarget, unsigned texture, int level);
    using Gen = void (*)(int n, unsigned* framebuffers);
    using Delete = void (*)(int n, const unsigned* framebuffers);
    using Bind = void (*)(unsigned target, unsigned framebuffer);
    using Is = unsigned char (*)(unsigned framebuffer);
    using Blit = void (*)(int, int, int, int, int, int, int, int, unsigned mask, unsigned filter);

    bool ok = false;
    Texture2D framebufferTexture2D = nullptr;
    Gen genFramebuffers = nullptr;
    Delete deleteFramebuffers = nullptr;
    Bind bindFramebuffer = nullptr;
    Is isFramebuffer = nullptr;
    Blit blitFramebuffer = nullptr;

    // False (each missing entry point logged) without a current context or an entry point.
    bool resolve();
};

struct RenderTargetPair {
    int32_t width = -1, height = -1;
    uint32_t framebuffers[2] = {0, 0};
    uint32_t textures[2] = {0, 0};
    int32_t internalFormat = 0x8058;   // GL_RGBA8

    void create(QOpenGLFunctions& gl);
    // Allocates both textures at the new size; the current size allocates nothing.
    bool resize(QOpenGLFunctions& gl, const QSize& size);
    void destroy(QOpenGLFunctions& gl);
};

// Binds the texture and sets clamp-to-edge wrapping and the filter; texture 0 is logged.
void set_texture_parameters(QOpenGLFunctions& gl, uint32_t texture, int filter);

}  // namespace Vis
