/*
 * Once per engine step, moves rendered player pictures into the output channels of up to ten
 * grids. The render pass calls begin() and then renderAll() on each registered target, which
 * leaves a picture of one pixel per cell; tick() goes round the enabled grids, takes each picture
 * and writes it through applyPicture(). Attaching and detaching follow from the search for the
 * next enabled grid, so nothing registers a target until tick() or nextEnabledGrid() runs. Changes
 * to the player go through onGuiThread(), while the bookkeeping arrays are changed at once by the
 * calling thread.
 */
#include "console/media/pixmap_engine.h"

#include "media/src/player.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QThread>
#include <cmath>

namespace {

class EmbeddedPlayer : public SmPixmapPlayer {
public:
    // From the engine thread this never makes a player.
    bool exists() override { return Player::instance(false) != nullptr; }
    // Looks the player up again instead of relying on exists(): the call may have waited in the
    // GUI thread's queue, and the player can be gone by then.
    void addRenderTarget(RenderTarget* target, unsigned layer_index) override {
        if (Player* p = Player::instance(false)) p->addRenderTarget(target, layer_index);
    }
    void removeRenderTarget(RenderTarget* target) override {
        if (Player* p = Player::instance(false)) p->removeRenderTarget(target);
    }
};
EmbeddedPlayer embedded_player;

// Limits to 0 to 1; NaN fails the first comparison and gives 0, so the conversion to an integer in
// scaled() never sees it.
float factor(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// A factor times an 8-bit colour, truncated and kept to its low 8 bits.
uint8_t scaled(float k, uint32_t colour) { return uint8_t(uint32_t(int32_t(k * float(colour))) & 0xff); }

}  // namespace

SmPixmapRenderTarget::SmPixmapRenderTarget(SmPixmapOptions* options) : options_(options) {
    // Deleted by deleteLater on the thread that renders, after any pass that still holds it.
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

SmPixmapRenderTarget::~SmPixmapRenderTarget() {
    // A frame buffer is freed with its own context current. gl_ turns null by itself once that
    // context is destroyed, and then the object is deleted without one.
    if (frame_buffer_ && gl_ && surface_ && gl_->makeCurrent(surface_)) {
        delete frame_buffer_;
        gl_->doneCurrent();
    } else {
        delete frame_buffer_;
    }
}

// Needs the render pass's context to be current, since the frame buffer is made here. A missing
// grid ends this target for good: alive_ is never set again, and a grid that comes back is served
// by a new target after detach().
void SmPixmapRenderTarget::begin() {
    if (!alive_) return;
    try {
        const QSize size = options_->size();
        if (size.width() != width_ || size.height() != height_) {
            width_ = size.width();
            height_ = size.height();
            size_changed_ = true;
        }
        matrix_ = options_->matrix();
    } catch (const SmPixmapGridDeletedException&) {
        alive_ = false;
        return;
    }
    if (!size_changed_) return;
    delete frame_buffer_;
    frame_buffer_ = nullptr;
    // A size of 0 either way leaves no frame buffer, and renderAll() then returns before drawing,
    // so no new picture is announced.
    if (width_ > 0 && height_ > 0) {
        frame_buffer_ = new QOpenGLFramebufferObject(width_, height_, GL_TEXTURE_2D);
        gl_ = QOpenGLContext::currentContext();
        surface_ = gl_ ? gl_->surface() : nullptr;
    }
    size_changed_ = false;
}

void SmPixmapRenderTarget::renderAll(const QMatrix4x4&, SequenceNumber sequence) {
    if (!alive_ || !frame_buffer_) return;
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    if (!gl) return;
    QOpenGLFunctions* f = gl->functions();
    frame_buffer_->bind();
    f->glViewport(0, 0, width_, height_);
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
    // The grid's own projection; the pass's matrix is the output's.
    RenderTarget::renderAll(matrix_, sequence);
    frame_buffer_->release();
    // The lock covers the choice of the back image and the read-back, so takeImage() cannot swap
    // the two in between. While front_ is still null the back is image_a_, the same one the first
    // swap brings to the front. Two passes without a take in between overwrite the same back
    // image, and the older picture is dropped.
    QMutexLocker lock(&mutex_);
    QImage& back = front_ == &image_a_ ? image_b_ : image_a_;
    back = frame_buffer_->toImage();
    new_frame_ = true;
}

// Without a new frame the same front picture is returned again, so the grid's heads are rewritten
// on every step. The caller reads the picture after the lock is gone; that holds because
// renderAll() touches only the other image until the next swap.
QImage* SmPixmapRenderTarget::takeImage() {
    try {
        if (!options_->isEnabled()) return nullptr;
    } catch (const SmPixmapGridDeletedException&) {
        return nullptr;
    }
    QMutexLocker lock(&mutex_);
    if (new_frame_) {
        front_ = front_ != &image_a_ ? &image_a_ : &image_b_;
        new_frame_ = false;
    }
    return front_;
}

SmPixmapEngine* SmPixmapEngine::instance() {
    static SmPixmapEngine* engine = new SmPixmapEngine;
    return engine;
}

// Living on the application's thread makes the changes queued by onGuiThread() run there.
SmPixmapEngine::SmPixmapEngine(SmPixmapPlayer* player) : player_(player ? player : &embedded_player) {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

SmPixmapEngine::~SmPixmapEngine() {
    for (int g = 1; g <= pixmap_feed_grids; ++g)
        if (targets_[g]) {
            player_->removeRenderTarget(targets_[g]);
            delete targets_[g];
        }
}

// Tries each grid at most once, beginning after current_grid_. With grids 1 and 5 enabled and
// current_grid_ at 3, it starts at 4, detaches 4 and returns 5; the next call passes 6 to 10 and
// returns 1.
SmPixmapOptions* SmPixmapEngine::nextEnabledGrid() {
    int g = current_grid_ + 1;
    if (g > pixmap_feed_grids) g = 1;
    current_grid_ = g;
    const int start = g;
    for (;;) {
        SmPixmapOptions* options = SmPixmapOptions::forGrid(g);
        bool enabled = false;
        try {
            // Most of the grids do not exist: asked first, so a tick throws nothing for them.
            enabled = options && options->gridExists() && options->isEnabled();
        } catch (const SmPixmapGridDeletedException&) {
            enabled = false;
        }
        if (enabled) {
            idle_ = false;
            if (!targets_[g]) targets_[g] = new SmPixmapRenderTarget(options);
            // layer() gives at least 1, so 0 here can only mean that the grid went away after the
            // check above; attaching is then left out.
            unsigned layer = 0;
            try {
                layer = options->layer();
            } catch (const SmPixmapGridDeletedException&) {
                layer = 0;
            }
            if (layer) attach(g, int(layer));
            current_grid_ = g;
            return options;
        }
        // The search that first finds nothing has passed all ten grids to detach(), so later empty
        // searches need not do it again.
        if (!idle_) detach(g);
        g = g + 1 > pixmap_feed_grids ? 1 : g + 1;
        if (g == start) {
            idle_ = true;
            return nullptr;
        }
    }
}

// The player and its render pass live on the GUI thread: a step on the engine thread hands the
// change over to run there, in order.
void SmPixmapEngine::onGuiThread(const std::function<void()>& change) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        change();
    else
        QMetaObject::invokeMethod(this, change, Qt::QueuedConnection);
}

// An entry of 0 in attached_layer_ means not attached. While no player exists it stays 0, so
// gridEnabled is sent again on each call. A changed layer registers the same target again; layers
// count from 1 and the player's indices from 0, so layer 10 becomes index 9.
void SmPixmapEngine::attach(int grid, int layer) {
    if (attached_layer_[grid] == 0) Q_EMIT gridEnabled(grid);
    if (player_->exists() && layer != attached_layer_[grid]) {
        attached_layer_[grid] = layer;
        SmPixmapRenderTarget* target = targets_[grid];
        onGuiThread([this, target, layer] { player_->addRenderTarget(target, unsigned(layer - 1)); });
    }
}

// Blacks the heads out while the grid's options can still be read, then clears the slot so that a
// grid enabled again gets a fresh target. Removal comes before deleteLater, and the queue keeps
// both behind an earlier addRenderTarget for the same target.
void SmPixmapEngine::detach(int grid) {
    if (attached_layer_[grid] == 0) return;
    blackOut(grid);
    Q_EMIT gridDisabled(grid);
    if (!player_->exists()) return;
    attached_layer_[grid] = 0;
    SmPixmapRenderTarget* target = targets_[grid];
    targets_[grid] = nullptr;
    onGuiThread([this, target] {
        player_->removeRenderTarget(target);
        if (target) target->deleteLater();
    });
}

bool SmPixmapEngine::blackOut(int grid) {
    SmPixmapOptions* options = SmPixmapOptions::forGrid(grid);
    if (!options) return false;
    try {
        const QSize size = options->size();
        QImage black(size, QImage::Format_RGB888);
        black.fill(Qt::black);
        applyPicture(*options, black);
        wrote_ = true;
        return true;
    } catch (const SmPixmapGridDeletedException&) {
        return false;
    }
}

void SmPixmapEngine::applyPicture(SmPixmapOptions& options, const QImage& image) {
    SmPixmapHead head;
    applyPicture(options, image, head);
}

// The size is compared because the grid may have been resized since the picture was rendered. With
// intensity 0.5 and red 0.5, k_red is 0.25 and a red of 255 is written as 63. On four columns
// flip_x makes column 0 read pixel column 3.
void SmPixmapEngine::applyPicture(SmPixmapOptions& options, const QImage& image, SmPixmapHead& head) {
    const QSize size = options.size();
    const int columns = size.width(), rows = size.height();
    if (image.isNull() || image.width() != columns || image.height() != rows) return;
    const bool flip_x = options.flipX(), flip_y = options.flipY();
    const float level = factor(options.intensity());
    const float k_red = level * factor(options.red()), k_green = level * factor(options.green()),
                k_blue = level * factor(options.blue());
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y) {
            try {
                // An invalid head costs only its own cell; a deleted grid ends the whole picture.
                head.at(options, x, y);
            } catch (const SmPixmapInvalidHeadException&) {
                continue;
            }
            if (head.firstChannel() == 0) continue;
            const QRgb p = image.pixel(flip_x ? columns - 1 - x : x, flip_y ? rows - 1 - y : y);
            head.write(scaled(k_red, (p >> 16) & 0xff), scaled(k_green, (p >> 8) & 0xff), scaled(k_blue, p & 0xff));
        }
}

// Can return true with no grid enabled, because the search may have blacked out a grid just
// switched off. startPlayer is sent on each step that finds an enabled grid but no player.
bool SmPixmapEngine::tick() {
    wrote_ = false;
    SmPixmapOptions* first = nextEnabledGrid();
    if (!first) return wrote_;
    if (!player_->exists()) {
        Q_EMIT startPlayer();
        return wrote_;
    }
    SmPixmapOptions* q = first;
    // One round of the grids at most: a grid switched off meanwhile never comes round again.
    int visited = 0;
    // With grids 2, 5 and 7 enabled and 2 first, the loop serves 2, 5 and 7, and the search then
    // returns 2 and ends it. current_grid_ is left at 2, so the next step begins with 5.
    do {
        const int g = q->gridNumber();
        if (QImage* image = targets_[g] ? targets_[g]->takeImage() : nullptr) {
            try {
                applyPicture(*q, *image);
                wrote_ = true;
            } catch (const SmPixmapGridDeletedException&) {
            }
        }
        q = nextEnabledGrid();
    } while (q && q != first && ++visited < pixmap_feed_grids);
    return wrote_;
}
