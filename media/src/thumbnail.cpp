/*
 * Draws a layer into small pictures on the render thread and hands them to other threads. When a
 * picture is due and the layer is on, renderFrame runs a pass: begin applies a pending resize, the
 * layer draws, end reads the result back, stores it and emits thumb, and savePicture writes a
 * requested file. Requests from other threads are just recorded under lock_. Signals go out after
 * the lock is released, because a directly connected slot calling picture() would otherwise
 * deadlock on the non-recursive mutex.
 */
#include "media/src/thumbnail.h"

#include "core/platform/clock.h"
#include "media/src/framebuffer_pixmap.h"
#include "media/src/gl_checks.h"
#include "media/src/media_log.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

Thumbnail::Thumbnail(const LayerContext& context, int width, int height, Enableable* layerEnable,
                     Renderable* layerRenderer)
    : startMs_(platform::monotonic_ms()), context_(LayerContext().assignNamed(context, "thumb")),
      layerEnable_(layerEnable), layerRenderer_(layerRenderer) {
    // The size asked for arrives with requestResize, as the frame rate with setFrameRate.
    frameBuffer_ = std::make_unique<FramebufferPixmap>(context, 0.0, 0.0, 1.0, 1.0, width, height);
}

Thumbnail::~Thumbnail() {
    emit thumb(QImage(), context_.index);
    // The frame buffer belongs to the output's context.
    if (frameBuffer_->frameBuffer() && context_.render) context_.render->makeCurrent();
    frameBuffer_.reset();
}

void Thumbnail::requestResize(int width, int height) {
    QMutexLocker hold(&lock_);
    pendingWidth_ = width;
    pendingHeight_ = height;
    resizePending_ = true;
}

void Thumbnail::setFrameRate(unsigned perSecond) {
    QMutexLocker hold(&lock_);
    if (perSecond == 0) {
        enabled_ = false;
        return;
    }
    enabled_ = true;
    // Whole milliseconds: 5 a second gives 200, 30 gives 33.
    periodMs_ = 1000 / perSecond;
}

// Later pictures shift by the same amount, since end adds periods to this value.
void Thumbnail::delayFirst(int64_t ms) {
    QMutexLocker hold(&lock_);
    nextDueMs_ += ms;
}

bool Thumbnail::isDue() const {
    QMutexLocker hold(&lock_);
    // Time counts from construction and the comparison is strict: with the initial 200, the first
    // picture is due from 201 ms on.
    return enabled_ && int64_t(platform::monotonic_ms() - startMs_) > nextDueMs_;
}

void Thumbnail::renderFrame(SequenceNumber sequence, const QElapsedTimer& frameTimer) {
    const bool on = layerEnable_ && layerEnable_->isEnabled();
    if (isDue() && on) {
        logRenderStart(frameTimer);
        begin();
        if (layerRenderer_) layerRenderer_->render(QMatrix4x4(), sequence);
        end();
        logRenderEnd(frameTimer);
        CHECK_GL(300);
        savePicture();
    }
    // Doesn't wait for isDue, so a layer switched off goes black at the next frame.
    if (!on) sendBlank();
}

void Thumbnail::begin() {
    int width = 0, height = 0;
    bool resize = false;
    {
        // The requests are copied out and the lock dropped before the GL work, so callers on other
        // threads don't wait for it.
        QMutexLocker hold(&lock_);
        resize = resizePending_;
        resizePending_ = false;
        width = pendingWidth_;
        height = pendingHeight_;
    }
    if (resize) {
        // Stays empty when the buffer is deleted or could not be made, and size_ then reports
        // that.
        QSize made;
        if (width > 0 && height > 0) {
            frameBuffer_->setPixelSize(width, height);
            if (frameBuffer_->frameBuffer()) made = QSize(width, height);
        } else {
            frameBuffer_->deleteFramebuffer();
        }
        QMutexLocker hold(&lock_);
        size_ = made;
    }
    fixed_ = QPixmap();
    if (!frameBuffer_->frameBuffer()) return;
    in_pass_ = true;
    QOpenGLContext::currentContext()->functions()->glClearColor(0, 0, 0, 1);
    frameBuffer_->begin();
}

void Thumbnail::end() {
    frameBuffer_->end();
    const QImage taken = frameBuffer_->image();
    // Emptied after image() has run, because setFixedPicture gave the frame buffer this pixmap's
    // address.
    fixed_ = QPixmap();
    in_pass_ = false;
    {
        QMutexLocker hold(&lock_);
        // Counting from the due time, not from now, keeps the rate: due at 200 and taken at 216,
        // the next is due at 400.
        nextDueMs_ += periodMs_;
        blankSent_ = false;
        picture_ = taken;
    }
    emit thumb(taken, context_.index);
}

void Thumbnail::savePicture() {
    QString path;
    QImage picture;
    {
        QMutexLocker hold(&lock_);
        if (!save_pending_) return;
        // Cleared before writing, so a failed save is not tried again.
        save_pending_ = false;
        path = save_path_;
        picture = picture_;
    }
    // The format follows the file name's extension.
    const bool saved = !picture.isNull() && picture.save(path);
    if (saved) {
        if (media_log_enabled(LogCategory::D)) media_log_tagged(LogCategory::D, context_.letter, "saved thumb to %s", qPrintable(path));
    } else if (media_log_enabled(LogCategory::E)) {
        media_log_tagged(LogCategory::E, context_.letter, "save thumb to %s failed", qPrintable(path));
    }
}

void Thumbnail::sendBlank() {
    QImage blank;
    {
        QMutexLocker hold(&lock_);
        // The flag starts true, so a layer that has had no picture yet sends nothing here.
        if (blankSent_) return;
        blankSent_ = true;
        // Before the first picture the blank is a null picture.
        picture_.fill(Qt::black);
        // Filling detached the implicitly shared image, so pictures already handed out keep their
        // pixels.
        blank = picture_;
    }
    emit thumb(blank, context_.index);
}

void Thumbnail::requestSave(const QString& path) {
    QMutexLocker hold(&lock_);
    save_path_ = path;
    save_pending_ = true;
}

void Thumbnail::setFixedPicture(const QImage& picture) {
    if (!in_pass_) return;   // the layer drawn into the output, not into this thumbnail
    // Kept in a member because the frame buffer receives a pointer to it, which must outlive this
    // call.
    fixed_ = QPixmap::fromImage(picture);
    frameBuffer_->setFixedPixmap(&fixed_);
}

QSize Thumbnail::frameBufferSize() const {
    QMutexLocker hold(&lock_);
    return size_;
}

QImage Thumbnail::picture() const {
    QMutexLocker hold(&lock_);
    return picture_;
}

bool Thumbnail::holdsPicture() const {
    QMutexLocker hold(&lock_);
    return !blankSent_;
}
