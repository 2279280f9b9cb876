#pragma once
// The 3D view: a GL widget that draws one room through the shader path's room renderer, with an
// orbit camera the mouse turns, pans and moves, and a click that picks the object under it. A view
// whose GL set-up fails says "Could not start renderer" and tells its owner, which rebuilds or
// closes it later; it never deletes itself from inside its own GL set-up.
#include <cstdint>
#include <memory>
#include <mutex>

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPoint>
#include <QPointF>
#include <QVector3D>
#include <QString>

#include "vis/frame_rate.h"
#include "vis/orbit_camera.h"
#include "vis/prepare_worker.h"
#include "vis/render_data.h"
#include "vis/room_renderer.h"
#include "vis/shader_programs.h"

namespace Vis {

class Room;

class View : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit View(std::shared_ptr<Room> room, QWidget* parent = nullptr);
    ~View() override;

    const OrbitCamera& camera() const { return orbit; }
    void setCamera(const OrbitCamera& c);
    // Takes the room's dimensions again and fits the camera to the room at the view's size.
    void resetCamera();
    // Where a room point lands in the last frame drawn, in widget pixels from the top left.
    QPointF roomPointToPixel(const QVector3D& point) const;
    bool rendererStarted() const { return started; }
    const QString& statusText() const { return status; }
    int framesDrawn() const { return frames; }

Q_SIGNALS:
    // Queued from the GL set-up, so the owner may delete or rebuild the view in its slot.
    void initialisationFailed(const QString& reason);
    void targetSelected(quint32 itemId, quint32 element);
    void fpsChanged(int fps);
    void cameraChanged();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void shutdownGL();
    // The room's dimensions into the render data; the fitted camera follows them until moved.
    void loadDimensions();
    void applyCamera();
    void pick(const QPoint& at);

    std::shared_ptr<Room> room;
    PrepareWorker preparer;
    RoomRenderer renderer;
    SharedRenderDataGL3 shared;
    std::mutex renderDataMutex;
    RenderData renderData;
    OrbitCamera orbit;
    FrameRate frameRate;
    QElapsedTimer frameClock;
    int lastFps = 0;
    int frames = 0;
    bool started = false;
    bool glDown = false;
    QString status;
    QPoint lastMouse, pressedAt;
    bool dragged = false;
    bool cameraFitted = false;   // still the fitted camera: no drag, wheel or owner moved it
    QMetaObject::Connection contextGone;
};

}  // namespace Vis
