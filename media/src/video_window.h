#pragma once
// The media server's output: one OpenGL window into which every frame of the frame clock composes
// all layers. It owns the GL context that every layer, texture and frame buffer uses, refuses
// OpenGL below 3.2, renders the layers into the layers frame buffer, that and the cut-out mask
// into the output frame buffer, draws the output to the screen through the keystone mesh with the
// overlays on top, swaps when the clock says so and reports each swap back.
#include "media/src/composition_gate.h"
#include "media/src/frame_buffer_layer.h"
#include "media/src/media_placement.h"
#include "media/src/framebuffer_pixmap.h"
#include "media/src/media_types.h"
#include "media/src/output_mask.h"
#include "media/src/pixmap_output.h"
#include "media/src/render_target.h"

#include <QElapsedTimer>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QWindow>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Thumbnail;

class QOpenGLFramebufferObject;

class QWidget;

class VideoWindow : public QWindow, public RenderTarget, public PixmapUser, public PixmapImageSource, public EnableableFlag {
    Q_OBJECT
public:
    // A split output drives two projectors side by side, each from one half of the window.
    VideoWindow(const QRect& geometry, TimeSource* time, bool splitOutput = false);
    ~VideoWindow() override;

    // Creates the context and checks its version; empty with the reason in error on failure.
    std::shared_ptr<QOpenGLContext> initialiseGLContext(QString* error, QOpenGLContext* share = nullptr);
    void makeCurrent();
    QString glVersion();
    const LayerContext& context() const override { return context_; }
    // The player's main window, which shows this one in its container.
    void setMainWindow(QWidget* window) { main_window_ = window; }
    QWidget* mainWindow() const { return main_window_; }

    void addLayer(QSharedPointer<Renderable> layer);
    // Physical effects follow the swaps; the layers frame buffer and the mask draw into the output.
    void connectOutput();
    // The renderable draws on top of the output on every frame.
    void addOverlay(Renderable* overlay);
    // Thumbnails take their pictures after each composed frame (not owned; removed before they go),
    // filed by their layer index (media layers 0 to 7, text 8, output 9): any other is not taken.
    void addThumbnailer(Thumbnail* thumbnail);
    void removeThumbnailer(Thumbnail* thumbnail);

    void setOutputIntensity(float x);
    void setVolume(float x);
    void setOutputColour(float red, float green, float blue, int fx, int p1, int p2, int p3);
    void setPhysicalFx(int fx, int p1, int p2, int p3);
    // The overlap of a split output's two halves, faded across: 0 off, 1 to 255 a band of 0 to 1.
    void setProjectorBlend(unsigned value);
    bool projectorBlendOn() const { return projector_blend_on_; }
    float projectorBlendAmount() const { return projector_blend_amount_; }
    void setScreenMatrix(const QMatrix4x4& m) { screen_matrix_ = m; }
    const QMatrix4x4& screenMatrix() const { return screen_matrix_; }
    // The output's placement (position, scale, rotation, mirror), written by the output controller.
    MediaPlacement& placement() { return placement_; }
    // A snapshot: the next composed frame goes to outputName in the data folder, the whole
    // output's first thumbnail's next picture to thumbnailName there (none when it is empty).
    void saveOutput(const QString& outputName, const QString& thumbnailName);
    // Whether the player shows its output; while not, the output frame is still composed (for the
    // thumbnails and pixel maps) but not drawn on the window.
    void setPlayerVisible(bool on) {
        player_visible_ = on;
        markChanged();
    }
    // From any thread: the next frames compose again (a control value changed).
    void markChanged() { gate_.markChanged(); }
    int takeFrameCount() { return frame_count_.exchange(0); }
    // How many times the output frame buffer was composed: a reader of it reads again only after a new one.
    uint64_t composedFrames() const { return composed_frames_.load(std::memory_order_acquire); }
    // The render targets registered with the player, drawn after the output on every composed frame.
    void setExtraTargets(std::function<std::vector<RenderTarget*>()> targets) { extra_targets_ = std::move(targets); }

    Mask* cutoutMask() const { return mask_.get(); }
    FrameBufferLayer* outputLayer() const { return output_layer_.get(); }
    QSize devicePixelSize() const;
    // While on, each pixel-map area of the output shows the picture at its fixtures' resolution.
    Enableable& pixmapViewSwitch() { return pixmap_view_; }
    void setPixmaps(const std::vector<Pixmap>& pixmaps) override;
    // The picture of the framebuffer pixmap of that area and fixture size; null when none matches.
    QImage pixmapImage(const Pixmap& p) override;
    const std::vector<std::shared_ptr<FramebufferPixmap>>& framebufferPixmaps() const { return pixmaps_; }

    void begin() override { beginFrame(); }
    void end() override { endFrame(); }

public slots:
    // On the frame clock's thread: stores the newest sequence and asks the GUI thread to compose.
    void renderLayers(SequenceNumber sequence);
    // On the GUI thread, when the clock says the frame is to be shown.
    void renderRequest(SequenceNumber sequence);
    // Hides and shows the window once, so that the window system exposes it again.
    void forceShow();

signals:
    void windowExposed(bool exposed);
    void renderLayersSignal();
    void masterVolumeChanged(float volume);
    void renderOverlays(const QMatrix4x4& matrix, SequenceNumber sequence);
    void frameRate(int framesPerSecond);
    void buffersSwapped(TimeSource::TimeMs t);
    // The output's new size in logical pixels, for the layers' placements.
    void outputResized(const QSize& size);
    // A composed frame and every extra target rendered.
    void renderingComplete();

private slots:
    void renderLayersToFrameBuffer();

protected:
    bool event(QEvent* e) override;
    void exposeEvent(QExposeEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void beginFrame();
    void endFrame();
    void renderNow();
    void requestUpdate();
    void updateSize();
    void renderTarget(RenderTarget& target, const QMatrix4x4& matrix, SequenceNumber sequence);
    void composeOutput(SequenceNumber sequence);
    void renderThumbnails(SequenceNumber sequence);
    bool hasThumbnails() const;
    void renderPixmaps(SequenceNumber sequence);
    void showSplitOutput(SequenceNumber sequence);
    // Whether anything drawn moves by itself, so every frame is composed.
    bool live(const std::vector<RenderTarget*>& extra) const;

    LayerContext context_;
    QWidget* main_window_ = nullptr;
    // Rendered in layer order, each list in the order added.
    std::array<std::vector<Thumbnail*>, 10> thumbnails_;
    std::shared_ptr<QOpenGLContext> gl_;
    QOpenGLFunctions_3_2_Core* f_ = nullptr;
    bool update_pending_ = false;
    QMatrix4x4 screen_matrix_;
    TimeSource* time_;
    QElapsedTimer render_timer_;
    std::atomic<int> frame_count_{0};
    std::atomic<uint64_t> composed_frames_{0};
    bool first_exposure_ = true;
    bool expose_in_progress_ = false;
    std::atomic<bool> render_requested_{false};
    std::atomic<SequenceNumber> requested_sequence_{0};
    bool context_broken_ = false;
    bool player_visible_ = true;
    float volume_ = 1.0f;
    float output_intensity_ = 0.0f;
    const bool split_output_;
    bool projector_blend_on_ = false;
    float projector_blend_amount_ = 0.0f;
    int dont_signal_expose_count_ = 0;
    QSharedPointer<Mask> mask_;
    QSharedPointer<FrameBufferLayer> output_layer_;
    QSharedPointer<FrameBufferLayer> layers_;
    MediaPlacement placement_{MediaPlacement::SCREEN, no_layer};
    EnableableFlag pixmap_view_;
    // One per pixel-map area, each rendering the layers' picture at its fixture's resolution.
    std::vector<std::shared_ptr<FramebufferPixmap>> pixmaps_;
    std::function<std::vector<RenderTarget*>()> extra_targets_;
    std::vector<Renderable*> overlays_;
    CompositionGate gate_;
    // Whether the window's back buffer holds a frame not yet swapped in.
    bool drawn_ = false;
};

// "Stelmar needs OpenGL 3.2 or above." and what was found, for a version text that is too low or
// empty; an empty text when the version is enough.
QString gl_version_problem(const QString& glVersion, QString* logLine);
