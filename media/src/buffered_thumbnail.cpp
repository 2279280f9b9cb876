/*
 * Hands the latest picture from the thread that delivers it to a reader on another. setImage()
 * replaces latest_ under the lock; pixels() takes a shared copy under the same lock, then converts
 * and scales it outside, so scaling does not hold up a delivery. The derived class follows a
 * PlayerManager: it has each reported player make a thumbnail, feeds the pictures to setImage()
 * and forwards size and rate changes by signal.
 */
#include "media/src/buffered_thumbnail.h"

#include "media/src/player.h"
#include "media/src/thumbnail.h"

#include <QCoreApplication>
#include <QThread>

BufferedThumbnail::BufferedThumbnail(int width, int height, int frameRate)
    : size_(width, height), frame_rate_(frameRate) {}

void BufferedThumbnail::setImage(const QImage& picture) {
    std::lock_guard<std::mutex> held(lock_);
    latest_ = picture;
}

uint32_t* BufferedThumbnail::pixels(QSize* made) {
    QSize size;
    {
        std::lock_guard<std::mutex> held(lock_);
        size = size_;
        if (latest_.isNull()) {
            // At least 1 x 1, since an image without area would be null and could not be filled: 0
            // x 40 becomes 1 x 40.
            latest_ = QImage(size_.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
            latest_.fill(Qt::black);
        }
        taken_ = latest_;   // a shared copy; writable data below makes it the reader's own
    }
    if (made) *made = size;
    // Only a picture whose pixels are not 32-bit 0xAARRGGBB words is converted: its bytes would
    // not fill the promised buffer.
    if (taken_.depth() != 32) taken_ = taken_.convertToFormat(QImage::Format_ARGB32);
    if (taken_.size() == size) return reinterpret_cast<uint32_t*>(taken_.bits());   // bits() detaches
    scaled_ = taken_.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return reinterpret_cast<uint32_t*>(scaled_.bits());
}

// Needs no lock, as only the reader's thread touches these two pictures.
void BufferedThumbnail::release() {
    if (!scaled_.isNull()) scaled_ = QImage();
    taken_ = QImage();
}

void BufferedThumbnail::setParameters(int width, int height, int frameRate) {
    std::lock_guard<std::mutex> held(lock_);
    size_ = QSize(width, height);
    frame_rate_ = frameRate;
}

QSize BufferedThumbnail::size() const {
    std::lock_guard<std::mutex> held(lock_);
    return size_;
}

int BufferedThumbnail::frameRate() const {
    std::lock_guard<std::mutex> held(lock_);
    return frame_rate_;
}

SmOutputBufferedThumbnail::SmOutputBufferedThumbnail(PlayerManager* manager, int width, int height, int frameRate)
    : BufferedThumbnail(width, height, frameRate), manager_(manager) {
    QCoreApplication* app = QCoreApplication::instance();
    // An object can only be moved from the thread it lives in, here the constructing one.
    if (app) moveToThread(app->thread());
    if (!manager) return;
    connect(manager, &PlayerManager::playerChanged, this, &SmOutputBufferedThumbnail::onPlayerChanged);
    // The thumbnail is made where the player lives: at once on the GUI thread, else next there.
    if (!app || QThread::currentThread() == app->thread()) {
        onPlayerChanged(manager->player());
    } else {
        QMetaObject::invokeMethod(
            this, [this] { onPlayerChanged(manager_ ? manager_->player() : nullptr); }, Qt::QueuedConnection);
    }
}

SmOutputBufferedThumbnail::~SmOutputBufferedThumbnail() {
    // Both pointers clear themselves when their object is deleted, so a thumbnail that is already
    // gone is not deleted twice.
    if (manager_ && manager_->player() && thumbnail_) manager_->player()->deleteThumbnail(thumbnail_);
}

void SmOutputBufferedThumbnail::setParameters(int width, int height, int frameRate) {
    const QSize old = size();
    if (old != QSize(width, height)) emit resizeRequest(uint(width), uint(height));
    // Compared before the base class stores the new rate; afterwards the two would be equal and no
    // request would go out.
    if (frameRate != this->frameRate()) emit frameRateRequest(uint(frameRate));
    BufferedThumbnail::setParameters(width, height, frameRate);
}

void SmOutputBufferedThumbnail::onPlayerChanged(Player* player) {
    if (!player) return;
    const QSize wanted = size();
    Thumbnail* t = player->createThumbnail(wanted.width(), wanted.height(), frameRate());
    if (!t) return;
    thumbnail_ = t;
    // Automatic connections: queued across threads.
    connect(t, &Thumbnail::thumb, this, [this](const QImage& picture, LayerIndex) { setImage(picture); });
    // With t as the context object the lambda runs in the thumbnail's thread, and the connection
    // ends with t, so the bare pointer is not used after that.
    connect(this, &SmOutputBufferedThumbnail::resizeRequest, t, [t](uint w, uint h) { t->requestResize(int(w), int(h)); });
    connect(this, &SmOutputBufferedThumbnail::frameRateRequest, t, [t](uint rate) { t->setFrameRate(rate); });
}
