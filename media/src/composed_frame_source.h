#pragma once
// The output window's composed frame, read back for snapshots and copied for the output's
// thumbnails.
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
