#pragma once
// The media feed of grids 1 to 10: the embedded player renders each enabled grid's layer into a
// frame buffer of one pixel per cell (SmPixmapRenderTarget, on the player's render thread), and
// once per engine step SmPixmapEngine writes the newest picture into the grid's heads in the
// output frame. Pictures pass from the render thread to the engine thread through a double
// buffer per grid; the engine thread reads only the front picture, the render thread writes only
// the other one.
#include "console/media/pixmap_options.h"
#include "media/src/render_target.h"

#include <QImage>
#include <QMatrix4x4>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

class QOpenGLContext;
class QOpenGLFramebufferObject;
class QSurface;

// What the feed needs of the player; the real one is the process's embedded player.
class SmPixmapPlayer {
public:
    virtual ~SmPixmapPlayer() = default;
    virtual bool exists() = 0;
    // Fills the target with player layer index 0-9 (9 the whole output) and registers it.
    virtual void addRenderTarget(RenderTarget* target, unsigned layer_index) = 0;
    virtual void removeRenderTarget(RenderTarget* target) = 0;
};

class SmPixmapRenderTarget : public QObject, public RenderTarget {
    Q_OBJECT
public:
    explicit SmPixmapRenderTarget(SmPixmapOptions* options);
    ~SmPixmapRenderTarget() override;

    // Render thread: follows the grid's size and projection, then draws the layer into the frame
    // buffer and reads it back.
    void begin() override;
    void renderAll(const QMatrix4x4& matrix, SequenceNumber sequence) override;
    void end() override {}
    const LayerContext& context() const override { return context_; }

    // Engine thread: the newest picture (top row first), or null before the first or while the
    // grid is missing or its feed is off. Valid until the next call.
    QImage* takeImage();

private:
    LayerContext context_;
    SmPixmapOptions* options_;
    bool alive_ = true;
    int width_ = 0, height_ = 0;
    std::atomic<bool> size_changed_{false};
    QMatrix4x4 matrix_;
    QOpenGLFramebufferObject* frame_buffer_ = nullptr;
    // The context the frame buffer was made in, to free it there.
    QPointer<QOpenGLContext> gl_;
    QSurface* surface_ = nullptr;
    QMutex mutex_;
    bool new_frame_ = false;
    QImage image_a_, image_b_;
    QImage* front_ = nullptr;
};

class SmPixmapEngine : public QObject {
    Q_OBJECT
public:
    // The program's engine, made on the first call from any thread.
    static SmPixmapEngine* instance();
    // A feed driving the given player (tests); null drives the embedded player.
    explicit SmPixmapEngine(SmPixmapPlayer* player = nullptr);
    ~SmPixmapEngine() override;

    // One engine step: every enabled grid gets its newest picture, the grid served first moving on
    // by one from step to step. True when it wrote into the output frame.
    bool tick();
    // The next enabled grid after the one found last; grids passed by that are not enabled are
    // detached (unless the last search already found none). Null when none is enabled.
    SmPixmapOptions* nextEnabledGrid();
    // Writes the picture into the grid's heads; a picture not of the grid's size is ignored.
    // Throws SmPixmapGridDeletedException when the grid went away.
    static void applyPicture(SmPixmapOptions& options, const QImage& image);
    static void applyPicture(SmPixmapOptions& options, const QImage& image, SmPixmapHead& head);

    int currentGrid() const { return current_grid_; }
    // The layer (1-10) the grid is attached with, 0 when it is not.
    int attachedLayer(int grid) const { return grid >= 1 && grid <= pixmap_feed_grids ? attached_layer_[grid] : 0; }

Q_SIGNALS:
    void startPlayer();
    void gridEnabled(int grid);
    void gridDisabled(int grid);

private:
    void onGuiThread(const std::function<void()>& change);
    void attach(int grid, int layer);
    void detach(int grid);
    bool blackOut(int grid);

    SmPixmapPlayer* player_;
    int current_grid_ = 1;
    bool idle_ = true;
    bool wrote_ = false;   // this step wrote into the output frame
    int attached_layer_[pixmap_feed_grids + 1] = {};
    SmPixmapRenderTarget* targets_[pixmap_feed_grids + 1] = {};
};
