#pragma once
// The pixel-map output's pictures, read back from the output window's composed frame: on a DMX
// tick after the output was composed again the output frame buffer is read, and each pixmap's
// rectangle of it is scaled to the fixture's resolution.
#include "media/src/pixmap_output.h"
#include "media/src/render_target.h"

#include <QImage>
#include <cstdint>

class VideoWindow;

// The newest composed frame of the window's output layer; null before the first, and on any thread
// but the window's.
QImage composed_output_picture(VideoWindow* window);

// Draws the output window's composed frame, without the keystone mesh, scaled into the frame
// buffer that is bound (its viewport): the output's thumbnails.
class ComposedFrameCopy : public Renderable {
public:
    explicit ComposedFrameCopy(VideoWindow* window) : window_(window) {}
    void render(const QMatrix4x4& matrix, SequenceNumber sequence) override;

private:
    VideoWindow* window_;
};

class ComposedFrameSource : public PixmapImageSource {
public:
    explicit ComposedFrameSource(VideoWindow* window) : window_(window) {}
    // Reads the newest composed frame, unless it is the one read last; until the first one,
    // every answer is a null image.
    void refresh();
    QImage pixmapImage(const Pixmap& p) override;
    // The frame the answers come from (tests).
    void setFrame(const QImage& frame) { frame_ = frame; }

private:
    VideoWindow* window_;
    QImage frame_;
    uint64_t read_frame_ = 0;
};
