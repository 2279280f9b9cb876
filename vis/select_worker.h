#pragma once
// Picking on the shader path: the select id under a pixel, read back from the select texture of
// the frame a view last finished, in a context of its own (shared with the view's) on the prepare
// thread. The render worker announces each renderer's select texture with its size; it also
// publishes each finished frame's texture with a fence under the target's lock, and the read
// waits for that fence and holds the lock, so it never lands mid-frame.
#include <cstdint>
#include <mutex>

#include <QObject>
#include <QPoint>
#include <QSize>
#include <qopengl.h>

class QOffscreenSurface;
class QOpenGLContext;
class QThread;

namespace Vis {

struct SelectTarget {
    std::mutex mutex;
    unsigned texture = 0;   // 0: no finished frame to read
    int width = 0, height = 0;
    void* fence = nullptr;   // GLsync of the frame that filled it; owned here
};

class SelectWorker : public QObject {
    Q_OBJECT
public:
    explicit SelectWorker(SelectTarget* target, QObject* parent = nullptr);
    ~SelectWorker() override;

    // GUI thread: the surface the context is made current on, created and destroyed there.
    void initialiseSurface();
    void deleteSurface();

    QOffscreenSurface* surface = nullptr;
    QOpenGLContext* context = nullptr;   // set by the view before initialiseGL

public Q_SLOTS:
    void initialiseGL();
    // The select texture of the renderer the render worker finished last, with its size.
    void setSelectTexture(GLuint tex, QSize size);
    // pos in device pixels from the view's top left.
    void selectTargetAtPos(QPoint pos);
    void deleteContext(QThread* guiThread);

Q_SIGNALS:
    void targetSelected(uint itemId, uint elementId);

private:
    SelectTarget* target;
    unsigned readFramebuffer = 0;
    GLuint attachedTexture = 0;
    QSize attachedSize;
    GLuint selectTexture = 0;
    int selectWidth = 0, selectHeight = 0;
};

}  // namespace Vis
