#pragma once
// The off-screen surface a GL worker draws on: made and deleted on the GUI thread (as Qt asks of
// surfaces), in its context's format, then handed to the worker's thread.
class QOffscreenSurface;
class QOpenGLContext;
class QThread;

namespace Vis {

// name ("Render", "Select") only tells the log lines apart.
void create_worker_surface(QOffscreenSurface*& surface, const QOpenGLContext* context, QThread* worker, const char* name);
void delete_worker_surface(QOffscreenSurface*& surface);

}  // namespace Vis
