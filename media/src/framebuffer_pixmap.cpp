#include "media/src/framebuffer_pixmap.h"

#include "media/src/gl_checks.h"
#include "media/src/media_log.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

FramebufferPixmap::FramebufferPixmap(const LayerContext& context, const PixmapArea& area)
    : area_(area), context_(context) {
    layOut();
}

FramebufferPixmap::FramebufferPixmap(const LayerContext& context, double left, double top, double width, double height,
                                     int pixelWidth, int pixelHeight)
    : FramebufferPixmap(context, PixmapArea{uint32_t(std::max(pixelWidth, 0)), uint32_t(std::max(pixelHeight, 0)),
                                            left, top, width, height}) {}

FramebufferPixmap::~FramebufferPixmap() = default;

void FramebufferPixmap::layOut() {
    const double sx = 1 / area_.width, sy = 1 / area_.height;
    matrix_ = QMatrix4x4();
    matrix_.translate(float(-sx * ((area_.left + area_.width / 2) - 0.5) * 2),
                      float(-sy * (0.5 - (area_.top + area_.height / 2)) * 2));
    matrix_.scale(float(sx), float(sy));
    const QByteArray name = QString::asprintf("%.2f,%.2f:%.2fx%.2f", area_.left, area_.top, area_.width, area_.height)
                                .left(19)
                                .toLatin1();
    context_.assignNamed(context_, name.constData());
}

void FramebufferPixmap::createFramebuffer() {
    fbo_.reset();
    // A fixture larger than the GL limits gets no frame buffer rather than a failed one.
    if (area_.fixture_width > 0 && area_.fixture_height > 0 && area_.fixture_width <= 16384 && area_.fixture_height <= 16384)
        fbo_ = std::make_unique<QOpenGLFramebufferObject>(int(area_.fixture_width), int(area_.fixture_height),
                                                          QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D);
    CHECK_GL(220);
}

void FramebufferPixmap::deleteFramebuffer() {
    fbo_.reset();
    CHECK_GL(221);
}

void FramebufferPixmap::setPixelSize(int width, int height) {
    area_.fixture_width = uint32_t(std::max(width, 0));
    area_.fixture_height = uint32_t(std::max(height, 0));
    layOut();
    createFramebuffer();
}

void FramebufferPixmap::begin() {
    if (!fbo_) return;
    fbo_->bind();
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    f->glViewport(0, 0, int(area_.fixture_width), int(area_.fixture_height));
    f->glClear(GL_COLOR_BUFFER_BIT);
    fixed_ = nullptr;
}

void FramebufferPixmap::end() {
    if (fbo_) fbo_->release();
}

void FramebufferPixmap::setFixedPixmap(QPixmap* pixmap) {
    if (pixmap && pixmap->width() == int(area_.fixture_width) && pixmap->height() == int(area_.fixture_height)) {
        fixed_ = pixmap;
        return;
    }
    media_log(LogCategory::E, "Can't set fixed image: wrong size (image=%dx%d, pixmap=%dx%d", pixmap ? pixmap->width() : 0,
              pixmap ? pixmap->height() : 0, int(area_.fixture_width), int(area_.fixture_height));
    fixed_ = nullptr;
}

QImage FramebufferPixmap::image() const {
    if (fixed_) return fixed_->toImage();
    if (fbo_) return fbo_->toImage(true);
    return {};
}

void FramebufferPixmap::blitInto(QOpenGLFramebufferObject* target) {
    if (!fbo_ || !target) return;
    const QSize size = target->size();
    const QRect area = flip_rect_vertically(area_.pixelRect(size.width(), size.height()), size.height());
    const QRect whole(0, 0, int(area_.fixture_width), int(area_.fixture_height));
    QOpenGLFramebufferObject::blitFramebuffer(target, area, fbo_.get(), whole, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}
