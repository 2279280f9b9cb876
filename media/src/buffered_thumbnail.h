#pragma once
// Small copies of the media player's output for a reader on another thread: the console's pixel
// maps sample the embedded player's output once per engine step. Pictures arrive from the
// player's render pass on the GUI thread; the reader takes the latest as a private buffer of
// exactly the size it wants. The engine thread runs no event loop, so pictures are handed over
// under a lock, never as queued calls.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <cstdint>
#include <mutex>

class Player;
class PlayerManager;
class Thumbnail;

class BufferedThumbnail : public QObject {
    Q_OBJECT
public:
    BufferedThumbnail(int width, int height, int frameRate);
    ~BufferedThumbnail() override = default;

    // Any thread: keeps the picture as the latest.
    void setImage(const QImage& picture);
    // The reader's thread: width x height pixels, rows top to bottom, red in bits 16-23, green
    // 8-15 and blue 0-7 (black before the first picture); valid until the next pixels() or
    // release(). A picture arriving meanwhile never changes it. size (when given) gets the size the
    // buffer was made at: a size set on another thread meanwhile does not change it.
    uint32_t* pixels(QSize* size = nullptr);
    // Frees the reader's copies; the latest picture stays for the next pixels().
    void release();
    virtual void setParameters(int width, int height, int frameRate);

    QSize size() const;
    int frameRate() const;

private:
    mutable std::mutex lock_;   // size, frame rate and latest
    QSize size_;
    int frame_rate_ = 0;
    QImage latest_;
    QImage taken_;    // the reader's
    QImage scaled_;   // the reader's
};

// The buffered copy of the whole output of whichever player the manager holds. Made on any thread;
// it lives on the GUI thread, where the players are, and is deleted there.
class SmOutputBufferedThumbnail : public BufferedThumbnail {
    Q_OBJECT
public:
    SmOutputBufferedThumbnail(PlayerManager* manager, int width, int height, int frameRate);
    ~SmOutputBufferedThumbnail() override;

    void setParameters(int width, int height, int frameRate) override;

signals:
    void resizeRequest(uint width, uint height);
    void frameRateRequest(uint frameRate);

public slots:
    void onPlayerChanged(Player* player);

private:
    QPointer<PlayerManager> manager_;
    QPointer<Thumbnail> thumbnail_;
};
