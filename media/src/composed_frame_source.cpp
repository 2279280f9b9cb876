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
    f->glBlitFramebuffer(0, 0, source->width(), source->height(), viewport[0], viewport[1], viewport[0] + viewport[2],
                         viewport[1] + viewport[3], GL_COLOR_BUFFER_BIT, GL_LINEAR);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(target));
}

void ComposedFrameSource::refresh() {
    if (!window_) return;
    const uint64_t composed = window_->composedFrames();
    if (composed == read_frame_ && !frame_.isNull()) return;
    read_frame_ = composed;
    QImage frame = composed_output_picture(window_);
    if (!frame.isNull()) frame_ = std::move(frame);
}

QImage ComposedFrameSource::pixmapImage(const Pixmap& p) {
    if (frame_.isNull() || p.area.fixture_width == 0 || p.area.fixture_height == 0) return {};
    // A fixture larger than a frame's worth of pixels has no picture to sample.
    if (p.area.fixture_width > 16384 || p.area.fixture_height > 16384) return {};
    QRect rect = p.area.pixelRect(frame_.width(), frame_.height());
    // An area thinner than an output pixel takes the pixel it lies on; where an area reaches past
    // the output's right or bottom edge its fixture gets black there (copy fills with 0), as a
    // render of that area would, instead of the rest stretched over it.
    if (rect.width() < 1) rect.setWidth(1);
    if (rect.height() < 1) rect.setHeight(1);
    return frame_.copy(rect)
        .scaled(int(p.area.fixture_width), int(p.area.fixture_height), Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}
