/*
 * Composes and shows the output in two steps driven by the frame clock. renderLayers() stores a
 * sequence number and queues renderLayersToFrameBuffer(), which renders the layers, the output
 * buffer and the pixel maps, draws the result into the back buffer and then serves thumbnails and
 * extra targets. renderRequest() later swaps that back buffer in and reports buffersSwapped(). A
 * composition is skipped when gate_ finds nothing due, so a setter that affects the picture has to
 * call markChanged(). initialiseGLContext() must succeed before layers are added or
 * connectOutput() is called, because both do nothing without the layer buffers.
 */
#include "media/src/video_window.h"

#include "core/services/data_paths.h"
#include "media/src/file_utils.h"
#include "media/src/gl_checks.h"
#include "media/src/media_decoder.h"
#include "media/src/media_log.h"
#include "media/src/thumbnail.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QMoveEvent>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Used for the requested surface format and for the version check alike, so the two cannot drift
// apart.
constexpr int required_major = 3, required_minor = 2;

// Frame traces go to R when it is enabled and otherwise to V, so switching on either one shows
// them.
LogCategory render_category() { return media_log_enabled(LogCategory::R) ? LogCategory::R : LogCategory::V; }

}  // namespace

// Only the leading "major.minor" is read: "4.6.0" passes on its major number, "3.1" fails on its
// minor. A text that does not start with digits fails as well and is quoted as the detected
// version. logLine is written only on failure and must not be null then.
QString gl_version_problem(const QString& glVersion, QString* logLine) {
    const QString required = QString("%1.%2").arg(required_major).arg(required_minor);
    const QRegularExpressionMatch m = QRegularExpression("^(\\d+)\\.(\\d+)").match(glVersion);
    // Compared as numbers, so that 3.10 counts as above 3.2.
    if (m.hasMatch() && (m.captured(1).toInt() > required_major ||
                         (m.captured(1).toInt() == required_major && m.captured(2).toInt() >= required_minor)))
        return {};
    const QString need = QString("Stelmar needs OpenGL %1").arg(required);
    *logLine = need + (glVersion.isEmpty() ? ". No version detected." : ". Detected " + glVersion);
    return need + " or above.\n" +
           (glVersion.isEmpty() ? QString("No version detected.") : "The version detected is " + glVersion + ".");
}

VideoWindow::VideoWindow(const QRect& geometry, TimeSource* time, bool splitOutput)
    : time_(time), split_output_(splitOutput) {
    // Index 9 is also the slot of thumbnails_ from which saveOutput() takes the whole output's
    // thumbnail.
    context_ = LayerContext(9, "screen");
    // Registered by name so that queued connections can carry these arguments between threads.
    qRegisterMetaType<TimeSource::TimeMs>("TimeSource::TimeMs");
    qRegisterMetaType<SequenceNumber>("SequenceNumber");
    // Surface type and format have to be set before create() makes the native window, which
    // initialiseGLContext() does at the latest.
    setSurfaceType(QSurface::OpenGLSurface);
    setGeometry(geometry);
    QSurfaceFormat format;
    format.setVersion(required_major, required_minor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    setFormat(format);
    render_timer_.start();
    // Always queued: the composition runs on the window's thread after the request, and requests that
    // arrive before it runs collapse into one.
    connect(this, &VideoWindow::renderLayersSignal, this, &VideoWindow::renderLayersToFrameBuffer, Qt::QueuedConnection);
}

VideoWindow::~VideoWindow() {
    // Frame buffers must be deleted with their context current, so the GL objects are released
    // here and not left to the member destructors, which run after doneCurrent(). The pixel maps
    // and the output layer go before layers_, which they draw.
    if (gl_) gl_->makeCurrent(this);
    pixmaps_.clear();
    mask_.reset();
    output_layer_.reset();
    layers_.reset();
    if (gl_) gl_->doneCurrent();
}

// Logical size times the screen's ratio, rounded to the nearest pixel: a width of 1281 at 1.5 is
// 1921.5 and gives 1922. Frame buffers and viewports use this size, placements the logical one.
QSize VideoWindow::devicePixelSize() const {
    return {int(std::lround(width() * devicePixelRatio())), int(std::lround(height() * devicePixelRatio()))};
}

std::shared_ptr<QOpenGLContext> VideoWindow::initialiseGLContext(QString* error, QOpenGLContext* share) {
    // The context can only be made current on a window that has a native handle.
    if (!handle()) create();
    gl_ = std::make_shared<QOpenGLContext>();
    gl_->setFormat(requestedFormat());
    if (share) gl_->setShareContext(share);
    // Stays empty when the context cannot be created or made current, which gl_version_problem()
    // reports as no version detected.
    QString version;
    if (gl_->create() && gl_->makeCurrent(this)) {
        const auto* text = reinterpret_cast<const char*>(gl_->functions()->glGetString(GL_VERSION));
        version = text ? QString::fromLatin1(text) : QString();
    }
    media_log(LogCategory::D, "OpenGL: %s", version.toLatin1().constData());
    QString logLine;
    const QString problem = gl_version_problem(version, &logLine);
    // f_ ends up null for a version that is too low and for functions that cannot be resolved;
    // problem tells the two apart in the messages below.
    f_ = problem.isEmpty() ? gl_->versionFunctions<QOpenGLFunctions_3_2_Core>() : nullptr;
    if (f_ && !f_->initializeOpenGLFunctions()) f_ = nullptr;
    if (!f_) {
        *error = problem.isEmpty() ? QString("Stelmar needs OpenGL 3.2 or above.\nOpenGL functions cannot be resolved.")
                                   : problem;
        media_log(LogCategory::F, "%s", (problem.isEmpty() ? QString("OpenGL functions cannot be resolved") : logLine)
                                            .toUtf8()
                                            .constData());
        gl_.reset();
        return {};
    }
    GLint largestTexture = 0;
    f_->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
    set_output_texture_limit(largestTexture);
    media_log(LogCategory::D, "Largest texture %d: pictures up to %dx%d", int(largestTexture), largest_picture_side(),
              largest_picture_side());
    // The mask and both layers are built from context_, so the GL context and window have to be in
    // it first.
    context_.render = std::make_shared<RenderContext>(RenderContext{gl_, this});
    mask_ = QSharedPointer<Mask>::create(LayerContext().assignNamed(context_, "cutout"), texture_format_rgba, false);
    const QSize size = devicePixelSize();
    layers_ = QSharedPointer<FrameBufferLayer>::create(context_, size.width(), size.height());
    output_layer_ = QSharedPointer<FrameBufferLayer>::create(context_, size.width(), size.height());
    layers_->setEnabled(true);
    output_layer_->setEnabled(true);
    CHECK_GL(140);
    f_->glEnable(GL_BLEND);
    // Plain alpha blending: a source pixel with alpha 0.25 adds a quarter of its colour to three
    // quarters of what is already there.
    f_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    CHECK_GL(150);
    if (gl_initialisation_has_failed()) {
        *error = "Stelmar needs OpenGL 3.2 or above.\nOpenGL functions cannot be resolved.";
        // With these null again, addLayer(), connectOutput() and renderNow() take their early
        // returns, as they do before initialisation.
        mask_.reset();
        layers_.reset();
        output_layer_.reset();
        gl_.reset();
        return {};
    }
    return gl_;
}

// An invalid context is released instead, so a caller cannot count on having a current context
// afterwards.
void VideoWindow::makeCurrent() {
    if (!gl_) return;
    if (gl_->isValid())
        gl_->makeCurrent(this);
    else
        gl_->doneCurrent();
}

QString VideoWindow::glVersion() {
    if (!gl_) return {};
    makeCurrent();
    return QString::fromLatin1(reinterpret_cast<const char*>(gl_->functions()->glGetString(GL_VERSION)));
}

void VideoWindow::addLayer(QSharedPointer<Renderable> layer) {
    if (layers_) layers_->add(std::move(layer));
}

// Call it once: these connections are not unique, so a second call would advance the effects twice
// for each swap. The layers are the context objects, which ends each connection with its layer.
void VideoWindow::connectOutput() {
    if (!layers_ || !output_layer_) return;
    connect(this, &VideoWindow::buffersSwapped, layers_.get(), [this] { layers_->advanceEffects(); });
    connect(this, &VideoWindow::buffersSwapped, output_layer_.get(), [this] { output_layer_->advanceEffects(); });
    output_layer_->add(layers_);
    output_layer_->add(mask_);
}

// The overlay is not owned and there is no call to take it out again, so it must live as long as
// the window draws. overlays_ is kept besides the connection because live() has to ask whether an
// overlay is enabled.
void VideoWindow::addOverlay(Renderable* overlay) {
    overlays_.push_back(overlay);
    connect(this, &VideoWindow::renderOverlays, this,
            [overlay](const QMatrix4x4& m, SequenceNumber s) { overlay->render(m, s); });
}

// The master volume is intensity times volume: 0.5 and 0.8 give 0.4. Intensity starts at 0, so
// setVolume() reports 0 until an intensity has been set.
void VideoWindow::setOutputIntensity(float x) {
    output_intensity_ = x;
    if (output_layer_) output_layer_->setIntensity(x);
    emit masterVolumeChanged(x * volume_);
}

void VideoWindow::setVolume(float x) {
    volume_ = x;
    emit masterVolumeChanged(x * output_intensity_);
}

void VideoWindow::setOutputColour(float red, float green, float blue, int fx, int p1, int p2, int p3) {
    if (output_layer_) output_layer_->setColourFx(red, green, blue, fx, p1, p2, p3);
}

void VideoWindow::setPhysicalFx(int fx, int p1, int p2, int p3) {
    if (layers_) layers_->setPhysicalFx(fx, p1, p2, p3);
}

void VideoWindow::setProjectorBlend(unsigned value) {
    projector_blend_on_ = value != 0;
    if (value == 0) {
        projector_blend_amount_ = 0.0f;
        // showSplitOutput() leaves the right half's projection set on the layer, so switching off
        // has to clear it.
        if (output_layer_) output_layer_->setProjection(0.0f);
    } else {
        // Value 1 gives 0, 128 gives 127/254 = 0.5 and 255 gives 1; anything larger counts as 255.
        // At 1 the blend is on with no overlap, and both halves are still drawn.
        projector_blend_amount_ = float(std::min(value, 255u) - 1) / 254.0f;
    }
    markChanged();
}

void VideoWindow::saveOutput(const QString& outputName, const QString& thumbnailName) {
    if (!output_layer_) {
        media_log(LogCategory::E, "No output layer to save!");
        return;
    }
    const QString folder = data_path(QString());
    output_layer_->requestSave(path_join(folder, outputName));
    const std::vector<Thumbnail*>& whole = thumbnails_[9];
    if (!thumbnailName.isEmpty() && !whole.empty()) whole.front()->requestSave(path_join(folder, thumbnailName));
    // Both requests wait for a new composition, which a still picture would not bring by itself.
    markChanged();
}

void VideoWindow::renderLayers(SequenceNumber sequence) {
    // The sequence is stored before the flag, so whoever takes the flag reads this number or a
    // newer one. If 7, 8 and 9 arrive before the window's thread runs, the first queued call
    // composes 9 and the other two find the flag cleared.
    requested_sequence_.store(sequence);
    render_requested_.store(true);
    emit renderLayersSignal();
}

void VideoWindow::renderTarget(RenderTarget& target, const QMatrix4x4& matrix, SequenceNumber sequence) {
    target.logRenderStart(render_timer_);
    target.begin();
    target.renderAll(matrix, sequence);
    target.end();
    CHECK_GL(160);
    target.logRenderEnd(render_timer_);
}

// The layers into their buffer, then that with the output's other steps into the output buffer
// through the screen matrix.
void VideoWindow::composeOutput(SequenceNumber sequence) {
    renderTarget(*layers_, QMatrix4x4(), sequence);
    renderTarget(*output_layer_, screen_matrix_, sequence);
}

void VideoWindow::addThumbnailer(Thumbnail* thumbnail) {
    if (!thumbnail) return;
    const int index = thumbnail->context().index;
    if (index < 0 || index >= int(thumbnails_.size())) return;
    std::vector<Thumbnail*>& list = thumbnails_[size_t(index)];
    // A thumbnail listed twice would render twice a frame, and removeThumbnailer() would leave one
    // entry behind because it stops at the first match.
    if (std::find(list.begin(), list.end(), thumbnail) == list.end()) list.push_back(thumbnail);
}

// The pointer is only compared, never followed, and all lists are searched, so removal does not
// depend on the thumbnail's current index.
void VideoWindow::removeThumbnailer(Thumbnail* thumbnail) {
    for (std::vector<Thumbnail*>& list : thumbnails_) {
        const auto it = std::find(list.begin(), list.end(), thumbnail);
        if (it == list.end()) continue;
        list.erase(it);
        return;
    }
}

bool VideoWindow::hasThumbnails() const {
    return std::any_of(thumbnails_.begin(), thumbnails_.end(), [](const auto& list) { return !list.empty(); });
}

// After the frame is drawn: each thumbnail due renders its layer into its own buffer.
void VideoWindow::renderThumbnails(SequenceNumber sequence) {
    for (const std::vector<Thumbnail*>& list : thumbnails_)
        for (Thumbnail* t : list) t->renderFrame(sequence, render_timer_);
}

bool VideoWindow::live(const std::vector<RenderTarget*>& extra) const {
    if (!extra.empty() || pixmap_view_.isEnabled() || (layers_ && layers_->hasMotion())) return true;
    // Something that cannot be switched off counts as shown. One enabled overlay or layer is
    // enough to keep composing, while a window with all of them disabled can rest.
    const auto shown = [](const Renderable* r) {
        const auto* e = dynamic_cast<const Enableable*>(r);
        return !e || e->isEnabled();
    };
    if (std::any_of(overlays_.begin(), overlays_.end(), shown)) return true;
    if (!layers_) return false;
    const RenderTarget::Members members = layers_->members();
    return std::any_of(members.begin(), members.end(), [&](const auto& m) { return shown(m.get()); });
}

void VideoWindow::renderLayersToFrameBuffer() {
    if (!render_requested_.exchange(false) || !gl_) return;
    const SequenceNumber sequence = requested_sequence_.load();
    const std::vector<RenderTarget*> extra = extra_targets_ ? extra_targets_() : std::vector<RenderTarget*>();
    if (!gate_.due(live(extra))) {
        // Nothing changed: the output frame buffer and the window keep the last frame; only the
        // thumbnails due take their pictures.
        if (!hasThumbnails() || context_broken_) return;
        makeCurrent();
        renderThumbnails(sequence);
        gl_->doneCurrent();
        return;
    }
    const LogCategory category = render_category();
    if (media_log_enabled(category))
        media_log(category, "VideoWindow::renderLayersToFrameBuffer() start ~%lld", (long long)sequence);
    render_timer_.restart();
    makeCurrent();
    // While the flag is set renderNow() swaps nothing but still reports to the clock. The next
    // composition that gets this far tests the context again and clears the flag if it works.
    if (gl_context_broken()) {
        media_log(LogCategory::W, "OpenGL context broken - stopping rendering");
        emit windowExposed(false);
        context_broken_ = true;
        return;
    }
    context_broken_ = false;
    makeCurrent();
    // The output frame is composed hidden or not: the output's thumbnails and the pixel maps read
    // it. Only the drawing on the window waits for the player to show.
    if (layers_ && output_layer_) {
        composeOutput(sequence);
        CHECK_GL(166);
        // Runs after the output is composed, because the pixel-map view copies into that buffer,
        // and before the count and the window drawing, so both cover the copied areas.
        renderPixmaps(sequence);
        composed_frames_.fetch_add(1, std::memory_order_acq_rel);
        if (player_visible_) {
            // Clears the window even when it is disabled, so a disabled output shows black and not
            // its last picture.
            beginFrame();
            if (isEnabled()) {
                if (split_output_ && projector_blend_on_) {
                    showSplitOutput(sequence);
                } else {
                    output_layer_->render(QMatrix4x4(), sequence);
                    emit renderOverlays(QMatrix4x4(), sequence);
                }
            }
        }
        renderThumbnails(sequence);
        // The swap comes in a later call, so the queued GL commands are sent on their way now.
        f_->glFlush();
    }
    for (RenderTarget* target : extra) {
        if (media_log_enabled(category)) media_log(category, "Render target %s start", target->context().name);
        renderTarget(*target, QMatrix4x4(), sequence);
        if (media_log_enabled(category)) media_log(category, "Render target %s end", target->context().name);
    }
    if (!extra.empty()) f_->glFlush();
    const bool drew = (layers_ && output_layer_) || !extra.empty();
    gl_->doneCurrent();
    if (media_log_enabled(category))
        media_log(category, "VideoWindow::renderLayersToFrameBuffer() end %d", int(render_timer_.elapsed()));
    // Emitted after the context is released: a receiver that uses GL has to make one current
    // itself.
    if (drew) emit renderingComplete();
}

void VideoWindow::setPixmaps(const std::vector<Pixmap>& pixmaps) {
    // Clearing the list frees frame buffers and the loop creates new ones, and both need the
    // context. Areas passed in before initialiseGLContext() has succeeded are dropped, not
    // remembered.
    if (gl_) makeCurrent();
    pixmaps_.clear();
    if (pixmaps.empty() || !gl_ || !layers_) return;
    for (const Pixmap& p : pixmaps) {
        auto pixmap = std::make_shared<FramebufferPixmap>(context_, p.area);
        pixmap->createFramebuffer();
        pixmap->add(layers_);
        pixmaps_.push_back(std::move(pixmap));
    }
    markChanged();
}

// Each area of the layers' picture at its fixtures' resolution; with the view on, copied back
// over its rectangle of the output, nearest filtering both ways, so the screen shows what the
// fixtures receive.
void VideoWindow::renderPixmaps(SequenceNumber sequence) {
    if (pixmaps_.empty()) return;
    // The product applies from the right: the screen matrix places the picture as in the output,
    // then the area's matrix is applied. The pixel maps draw layers_, not the output buffer, so
    // the copies made below never feed back into them.
    for (const auto& pixmap : pixmaps_) renderTarget(*pixmap, pixmap->matrix() * screen_matrix_, sequence);
    if (pixmap_view_.isEnabled())
        for (const auto& pixmap : pixmaps_) pixmap->blitInto(output_layer_->frameBuffer());
    CHECK_GL(167);
}

QImage VideoWindow::pixmapImage(const Pixmap& p) {
    // A relative tolerance: two widths near 1920 may differ by about 2e-9, while 0 matches nothing
    // but 0.
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); };
    for (const auto& pixmap : pixmaps_) {
        const PixmapArea& a = pixmap->area();
        if (a.fixture_width != p.area.fixture_width || a.fixture_height != p.area.fixture_height) continue;
        if (!near(a.left, p.area.left) || !near(a.top, p.area.top) || !near(a.width, p.area.width) ||
            !near(a.height, p.area.height))
            continue;
        makeCurrent();
        return pixmap->image();
    }
    return {};
}

// Each projector shows a little more than half of the picture, the shared band faded out towards
// its own edge; the overlays draw on the left half only.
void VideoWindow::showSplitOutput(SequenceNumber sequence) {
    // The left matrix maps x to (2 - e)x + 1 - e. With e = 0.5 the left edge stays at -1 and x =
    // 1/3 lands on the right edge, so the left half shows two thirds of the picture. The right
    // half mirrors this from -1/3, and the shared third fills half of each projector's image. With
    // e = 0 the halves meet at the centre, with e = 1 both show everything.
    const float e = projector_blend_amount_;
    const QSize size = devicePixelSize();
    const int half = size.width() / 2;
    QMatrix4x4 left;
    left.translate(1 - e, 0, 0);
    left.scale(2 - e, 1, 1);
    output_layer_->setProjection(-e);
    output_layer_->render(left, sequence);
    emit renderOverlays(QMatrix4x4(), sequence);
    // The overlays had to be drawn before this, while the viewport from beginFrame() still covered
    // the left half. An odd width leaves its last column black: 1921 gives two halves of 960.
    f_->glViewport(half, 0, half, size.height());
    QMatrix4x4 right;
    right.translate(e - 1, 0, 0);
    right.scale(2 - e, 1, 1);
    output_layer_->setProjection(e);
    output_layer_->render(right, sequence);
}

// The sequence is only logged; what gets swapped is whatever the last composition drew.
void VideoWindow::renderRequest(SequenceNumber sequence) {
    if (media_log_enabled(LogCategory::R)) media_log(LogCategory::R, "VideoWindow::renderRequest() ~%lld", (long long)sequence);
    renderNow();
}

void VideoWindow::renderNow() {
    ++frame_count_;
    if ((!isExposed() && !player_visible_) || !output_layer_ || context_broken_) {
        // Reported even without a swap, since the physical effects advance on this signal and
        // would otherwise stop while nothing can be shown.
        emit buffersSwapped(time_ ? time_->timeMs() : 0);
        return;
    }
    const LogCategory category = render_category();
    if (media_log_enabled(category)) media_log(category, "VideoWindow::renderNow()");
    render_timer_.restart();
    update_pending_ = false;
    try {
        makeCurrent();
        endFrame();
        CHECK_GL(170);
        gl_->doneCurrent();
    } catch (...) {
        // An exception costs this swap only; the report below still goes out.
        media_log(LogCategory::F, "Video window render exception");
    }
    if (media_log_enabled(category)) media_log(category, "VideoWindow::renderNow() end %d", int(render_timer_.elapsed()));
    emit buffersSwapped(time_ ? time_->timeMs() : 0);
}

void VideoWindow::beginFrame() {
    makeCurrent();
    drawn_ = true;
    const QSize size = devicePixelSize();
    // Composing has left other frame buffers bound, and the window's own need not be number 0, so
    // the context is asked for it.
    f_->glBindFramebuffer(GL_FRAMEBUFFER, gl_->defaultFramebufferObject());
    f_->glViewport(0, 0, split_output_ ? size.width() / 2 : size.width(), size.height());
    f_->glClearColor(0, 0, 0, 1);
    f_->glClear(GL_COLOR_BUFFER_BIT);
}

// A frame not composed again is not swapped either: the window keeps showing the last one.
void VideoWindow::endFrame() {
    if (!drawn_) return;
    // Cleared even when the swap below is left out, so a frame drawn for a window that is not
    // exposed is not swapped in later.
    drawn_ = false;
    if (player_visible_ && isExposed() && gl_ && gl_->isValid()) gl_->swapBuffers(this);
}

// Requests collapse into one posted event until renderNow() clears the flag. Posting keeps the
// swap out of the expose, show and resize handlers that call this.
void VideoWindow::requestUpdate() {
    if (update_pending_) return;
    update_pending_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
}

bool VideoWindow::event(QEvent* e) {
    if (e->type() == QEvent::UpdateRequest) {
        // If the clock has swapped since the event was posted, the flag is already clear and the
        // event is used up without a second swap.
        if (update_pending_) renderNow();
        return true;
    }
    return QWindow::event(e);
}

void VideoWindow::exposeEvent(QExposeEvent*) {
    // A receiver of windowExposed() may cause another expose event before this one returns; the
    // nested one is ignored.
    if (expose_in_progress_) {
        media_log(LogCategory::M, "VideoWindow::exposeEvent() ignoring - one pending");
        return;
    }
    if (media_log_enabled(LogCategory::M))
        media_log(LogCategory::M, "VideoWindow::exposeEvent() %s", isExposed() ? "true" : "false");
    expose_in_progress_ = true;
    markChanged();
    if (isExposed()) {
        if (first_exposure_) {
            first_exposure_ = false;
            if (media_log_enabled(LogCategory::M)) media_log(LogCategory::M, "First exposure");
        }
        requestUpdate();
    }
    emit windowExposed(isExposed());
    expose_in_progress_ = false;
}

void VideoWindow::forceShow() {
    if (dont_signal_expose_count_ != 0) {
        media_log(LogCategory::M, "VideoWindow::forceShow - count set - already pending");
        return;
    }
    media_log(LogCategory::M, "VideoWindow::forceShow - dontSignalExposeCount = 1, hide()");
    dont_signal_expose_count_ = 1;
    hide();
    media_log(LogCategory::M, "VideoWindow::forceShow - show()");
    show();
    media_log(LogCategory::M, "VideoWindow::forceShow - done");
}

void VideoWindow::resizeEvent(QResizeEvent* e) {
    if (media_log_enabled(LogCategory::M)) media_log(LogCategory::M, "VideoWindow::resizeEvent() %dx%d", width(), height());
    updateSize();
    QWindow::resizeEvent(e);
}

void VideoWindow::moveEvent(QMoveEvent* e) {
    if (media_log_enabled(LogCategory::M))
        media_log(LogCategory::M, "VideoWindow::moveEvent() frame: %d,%d geometry: %d,%d", x(), y(), x(), y());
    QWindow::moveEvent(e);
}

void VideoWindow::showEvent(QShowEvent* e) {
    if (media_log_enabled(LogCategory::M)) media_log(LogCategory::M, "VideoWindow::showEvent()");
    // renderNow() leaves the flag set when it returns early, and requestUpdate() would then post
    // nothing, so it is cleared before asking again.
    update_pending_ = false;
    markChanged();
    updateSize();
    requestUpdate();
    QWindow::showEvent(e);
}

void VideoWindow::updateSize() {
    markChanged();
    const QSize size = devicePixelSize();
    // Show events come through here too, so the buffers are rebuilt only when the device size
    // differs. layers_ needs no check of its own: it is created and released together with
    // output_layer_.
    if (output_layer_ && output_layer_->frameBuffer() && output_layer_->frameBuffer()->size() != size) {
        makeCurrent();
        layers_->resize(size.width(), size.height());
        output_layer_->resize(size.width(), size.height());
    }
    // The update is only posted, so it runs after the new matrix below is in place.
    if (isExposed()) requestUpdate();
    placement_.setScreenSize(QWindow::size());
    // Replaces any matrix given to setScreenMatrix(); a placement that has to survive a resize
    // belongs in placement().
    screen_matrix_ = placement_.matrix();
    emit outputResized(QWindow::size());
}
