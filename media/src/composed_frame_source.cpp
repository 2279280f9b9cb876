/*
 * Gets the composed frame out of the output layer's frame buffer, either as a QImage in memory or
 * as a blit into the frame buffer bound for drawing. The first makes the window's context current
 * itself; the second needs one to be current already.
 */
#include "media/src/composed_frame_source.h"

#include "media/src/frame_buffer_layer.h"
#include "media/src/video_window.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QThread>

QImage composed_output_picture(VideoWindow* window) {
    if (!window || !window->outputLayer()) return {};
    QOpenGLFramebufferObject* fbo = window->outputLayer()->frameBuffer();
    // Only the window's thread may make its context current: any other gets no picture.
    if (!fbo || QThread::currentThread() != window->thread()) return {};
    window->makeCurrent();
    // The flip is needed because GL rows run bottom to top and QImage rows top to bottom.
    return fbo->toImage(true);
}

void ComposedFrameCopy::render(const QMatrix4x4&, SequenceNumber) {
    if (!window_ || !window_->outputLayer()) return;
    QOpenGLFramebufferObject* source = window_->outputLayer()->frameBuffer();
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    if (!source || !gl) return;
    QOpenGLExtraFunctions* f = gl->extraFunctions();
    GLint target = 0, viewport[4] = {};
    f->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    f->glGetIntegerv(GL_VIEWPORT, viewport);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, source->handle());
    // The viewport holds a position and a size, the blit takes corners: 10, 0, 320, 240 ends at
    // 330, 240.
    f->glBlitFramebuffer(0, 0, source->width(), source->height(), viewport[0], viewport[1], viewport[0] + viewport[2],
                         viewport[1] + viewport[3], GL_COLOR_BUFFER_BIT, GL_LINEAR);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(target));
}
