/*
 * Reads one texel of a finished frame's select texture and turns it into a targetSelected signal.
 * initialiseGL has to run first, since it creates the read framebuffer without which a pick
 * returns at once. setSelectTexture only stores a name and size, which selectTargetAtPos then
 * compares with the texture published in the shared target. The context is current only inside a
 * call, so a method that makes it current releases it before returning. deleteContext needs the
 * surface to free the framebuffer and therefore comes before deleteSurface.
 */
#include "vis/select_worker.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QThread>

#include "core/input/console_log.h"
#include "vis/worker_surface.h"
#include "vis/select_id.h"

namespace Vis {

SelectWorker::SelectWorker(SelectTarget* t, QObject* parent) : QObject(parent), target(t) {}

SelectWorker::~SelectWorker() {
    if (surface) log_printf_plain("Select surface has not been deleted.");
    delete context;
    delete surface;
}

void SelectWorker::initialiseSurface() { create_worker_surface(surface, context, thread(), "Select"); }

void SelectWorker::deleteSurface() { delete_worker_surface(surface); }

void SelectWorker::initialiseGL() {
    // On failure the context is deleted and set to null, so later picks return at their first
    // test.
    if (!context || !context->makeCurrent(surface)) {
        log_printf_plain("Failed to initialise Select Worker.");
        delete context;
        context = nullptr;
        return;
    }
    auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    if (gl && gl->initializeOpenGLFunctions()) {
        gl->glGenFramebuffers(1, &readFramebuffer);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        gl->glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Qt's default framebuffer need not be 0, so its name is asked for.
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, context->defaultFramebufferObject());
    } else {
        log_printf_plain("Could not initialise Select Worker GL functions.");
    }
    context->doneCurrent();
}

void SelectWorker::setSelectTexture(GLuint tex, QSize size) {
    selectTexture = tex;
    selectWidth = size.width();
    selectHeight = size.height();
}

void SelectWorker::selectTargetAtPos(QPoint pos) {
    if (!context || !readFramebuffer || !target || !context->makeCurrent(surface)) return;
    auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    SelectId id;
    if (gl) {
        // The lock is held until glReadPixels has put the texel in client memory, so the published
        // texture and fence cannot be exchanged between the test and the read.
        std::lock_guard hold(target->mutex);
        // Only a wholly drawn frame is read: not one the render thread is drawing into again.
        const bool inside = selectTexture && target->texture == selectTexture && pos.x() >= 0 && pos.y() >= 0 &&
                            pos.x() < selectWidth && pos.y() < selectHeight;
        if (inside) {
            // The timeout is in nanoseconds: the wait holds the lock for one second at most.
            if (target->fence)
                gl->glClientWaitSync(static_cast<GLsync>(target->fence), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
            gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
            // A resized renderer's new texture may carry its old name: its new size attaches it too.
            const QSize size(selectWidth, selectHeight);
            // The attachment stays with the framebuffer between picks, so it is renewed only on a
            // change.
            if (selectTexture != attachedTexture || size != attachedSize) {
                gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, selectTexture, 0);
                attachedTexture = selectTexture;
                attachedSize = size;
            }
            gl->glReadBuffer(GL_COLOR_ATTACHMENT0);
            gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // The texture's rows run bottom up.
            uint16_t texel[4] = {0, 0, 0, 0};
            // Qt counts y down from the top: with a height of 600, y 0 reads row 599 and y 599
            // reads row 0.
            gl->glReadPixels(pos.x(), selectHeight - pos.y() - 1, 1, 1, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, texel);
            gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, context->defaultFramebufferObject());
            id = decode_select_id(texel);
        }
    }
    context->doneCurrent();
    // Sent after the lock is released, so a directly connected slot does not run under it. Id 0
    // stands for no hit, outside the view or no matching frame, and sends nothing.
    if (id.itemId != 0) Q_EMIT targetSelected(id.itemId, id.element);
}

void SelectWorker::deleteContext(QThread* guiThread) {
    if (context) {
        if (context->makeCurrent(surface)) {
            if (auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>()) {
                gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, context->defaultFramebufferObject());
                if (readFramebuffer) gl->glDeleteFramebuffers(1, &readFramebuffer);
            }
            context->doneCurrent();
        }
        readFramebuffer = 0;
        delete context;
        context = nullptr;
    }
    // A QObject can only be moved away by the thread it lives in, so this must run on the worker's
    // thread before the GUI thread destroys the surface.
    if (surface && guiThread) surface->moveToThread(guiThread);
}

}  // namespace Vis
