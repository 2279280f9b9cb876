#pragma once
// One OpenGL 3.2 core context on an offscreen surface for the drawing tests (run under Xvfb), and
// a helper that renders a drawing step into a frame buffer and reads it back.
#include "media/src/render_target.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <memory>

struct GlEnvironment {
    std::unique_ptr<QOffscreenSurface> surface;
    std::shared_ptr<QOpenGLContext> context;
    std::shared_ptr<RenderContext> render;
    // Creates the context; false (with the reason) when there is no OpenGL 3.2.
    bool start(QString* why);
    // Ends the context while the application still runs.
    void stop();
    // A layer identity that draws with this context.
    LayerContext layer(LayerIndex index) const;
};

GlEnvironment& gl_environment();

// Clears a frame buffer of the size to opaque black, draws the step with the usual blend and
// returns the picture, top row first.
QImage render_to_image(Renderable& step, QSize size, const QMatrix4x4& matrix = QMatrix4x4());
