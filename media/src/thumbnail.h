#pragma once
// A small live picture of one layer (or of the output): after the output window has composed a
// frame, a thumbnail that is due renders its layer once more into a small frame buffer of its
// own, reads it back and sends it out. Pictures are rate-limited (5 a second unless told), the
// schedule advancing by whole periods; a layer switched off gives one black picture. Consoles
// browsing the server over MSEX and the HUD read these pictures.
#include "media/library/msex_service.h"
#include "media/src/render_target.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

class FramebufferPixmap;
class QElapsedTimer;

class Thumbnail : public QObject, public RenderTarget, public LayerThumbnailSource {
    Q_OBJECT
public:
    Thumbnail(const LayerContext& context, int width, int height, Enableable* layerEnable, Renderable* layerRenderer);
    // Sends one null picture first, the last the receivers get.
    ~Thumbnail() override;

    // Any thread: applied at the next pass.
    void requestResize(int width, int height);
    // 0 stops the pictures; otherwise 1000 / rate milliseconds apart.
    void setFrameRate(unsigned perSecond);
    // Delays the first picture (so that several thumbnails fall in different frames).
    void delayFirst(int64_t ms);

    bool isDue() const;
    // On the render thread with the output's context current, after each composed frame; the
    // pass's trace lines give the output window's frame timer.
    void renderFrame(SequenceNumber sequence, const QElapsedTimer& frameTimer);

    void begin() override;
    void end() override;
    const LayerContext& context() const override { return context_; }

    // Any thread: a copy of the last picture (the black one once the layer went off).
    QImage picture() const override;
    // Any thread: false before the first picture and once the black picture was sent.
    bool holdsPicture() const override;
    // Any thread: the size of the frame buffer the pictures are taken from (empty before the first).
    QSize frameBufferSize() const override;
    int layerIndex() const override { return context_.index; }
    // During a pass (between begin and end): this picture stands in for what the layer drew, for
    // that pass only. One of another size than the thumbnail is refused.
    void setFixedPicture(const QImage& picture);
    // Any thread: the next picture taken is also written to this file, in the format its
    // extension names.
    void requestSave(const QString& path);

signals:
    void thumb(const QImage& picture, LayerIndex layer);

private:
    void sendBlank();
    void savePicture();

    // The whole output (0,0 to 1,1) at the thumbnail's size; no buffer before the first resize.
    std::unique_ptr<FramebufferPixmap> frameBuffer_;
    bool enabled_ = true;
    uint32_t periodMs_ = 200;
    uint64_t startMs_;
    int64_t nextDueMs_ = 200;
    bool blankSent_ = true;
    LayerContext context_;
    QImage picture_;
    QPixmap fixed_;   // what setFixedPicture handed the frame buffer for this pass
    QString save_path_;
    bool save_pending_ = false;
    bool in_pass_ = false;   // between begin and end, with a frame buffer
    QSize size_;   // of the frame buffer, under the lock
    int pendingWidth_ = -1;
    int pendingHeight_ = -1;
    bool resizePending_ = false;
    Enableable* layerEnable_;
    Renderable* layerRenderer_;
    mutable QMutex lock_;   // the pending requests, the period and the picture
};
