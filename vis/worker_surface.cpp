/*
 * Makes and frees an off-screen surface through the caller's own pointer. Failures are only
 * logged, so a caller has to check isValid itself.
 */
#include "vis/worker_surface.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

#include "core/input/console_log.h"

namespace Vis {

void create_worker_surface(QOffscreenSurface*& surface, const QOpenGLContext* context, QThread* worker, const char* name) {
    if (!surface) surface = new QOffscreenSurface();
    else if (surface->isValid()) log_printf_plain("%s surface already initialised.", name);
    if (context) surface->setFormat(context->format());
    else log_printf_plain("Could not set %s surface format without context.", name);
    surface->create();
    if (!surface->isValid()) log_printf_plain("%s surface is not valid.", name);
    // Comes last: moveToThread has to be called from the thread the object lives in.
    surface->moveToThread(worker);
}

void delete_worker_surface(QOffscreenSurface*& surface) {
    if (!surface) return;
    surface->destroy();
    delete surface;
    // Lets a second delete return at once and the next create start afresh.
    surface = nullptr;
}

}  // namespace Vis
