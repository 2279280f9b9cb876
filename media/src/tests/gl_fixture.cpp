/*
 * Owns the one OpenGL context the drawing tests share and runs single drawing steps in it. start()
 * has to succeed before render_to_image(), which uses the context and render members unchecked.
 * stop() has to be called explicitly, because the static environment is destroyed only after main
 * has returned and the application object is gone.
 */
#include "media/src/tests/gl_fixture.h"

#include "media/src/gl_resources.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_2_Core>
#include <QSurfaceFormat>

GlEnvironment& gl_environment() {
    static GlEnvironment e;
    return e;
}

bool GlEnvironment::start(QString* why) {
    init_media_gl_resources();
    QSurfaceFormat format;
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(format);
    surface->create();
    context = std::make_shared<QOpenGLContext>();
    context->setFormat(format);
    if (!context->create() || !context->makeCurrent(surface.get())) {
        *why = "no OpenGL context";
        return false;
    }
    // The driver may give another version than the one requested, so the context is asked again:
    // 3.1 counts as 31 and is refused, 3.2 as 32 passes.
    const QSurfaceFormat got = context->format();
    if (got.majorVersion() * 10 + got.minorVersion() < 32) {
        *why = QString("OpenGL %1.%2 only").arg(got.majorVersion()).arg(got.minorVersion());
        return false;
    }
    render = std::make_shared<RenderContext>(RenderContext{context, surface.get()});
    return true;
}

void GlEnvironment::stop() {
    // render shares ownership of the context, so while it lived context.reset() would not destroy
    // the context.
    render.reset();
    if (context) context->doneCurrent();
    context.reset();
    surface.reset();
}

LayerContext GlEnvironment::layer(LayerIndex index) const {
    LayerContext c = media_layer_context(index);
    c.render = render;
    return c;
}

QImage render_to_image(Renderable& step, QSize size, const QMatrix4x4& matrix) {
    GlEnvironment& e = gl_environment();
    e.render->makeCurrent();
    auto* f = e.context->versionFunctions<QOpenGLFunctions_3_2_Core>();
    QOpenGLFramebufferObject fbo(size, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D, GL_RGBA8);
    fbo.bind();
    f->glViewport(0, 0, size.width(), size.height());
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
    f->glEnable(GL_BLEND);
    f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    step.render(matrix, 1);
    f->glFinish();
    QImage image = fbo.toImage(true);
    fbo.release();
    // RGB32 pixels read back with alpha 255, so tests can compare them directly with qRgb()
    // values.
    return image.convertToFormat(QImage::Format_RGB32);
}
