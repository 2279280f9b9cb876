#pragma once
// Where and how large a picture is drawn: position, zoom, rotation, mirror and stretch, with the
// sizes of the screen and of the medium, turned into the model matrix a layer draws with.
#include "media/src/media_types.h"

#include <QMatrix4x4>
#include <QSize>

// One moving placement value with an estimate of how fast it moves, so that the picture can move
// on smoothly between DMX reads: the average rate over the last five samples, started again when
// the value jumps by more than a tenth of its recent average.
struct MotionBinding {
    float value = 0;
    TimeSource::TimeMs time = -1, previousTime = -1;
    float previousValue = 0;
    float rates[4] = {}, rateLeft = 0, rateSum = 0;
    float values[4] = {}, valueLeft = 0, valueSum = 0;
    int count = 0;
    double latestRate = 0, averageRate = 0, averageValue = 0;
    // The clock the value's times are read from; none until the placement is given one.
    TimeSource* timeSource = nullptr;

    void set(float v, TimeSource::TimeMs now);
    // The value as read now on the binding's clock (time −1 without one).
    void set(float v) { set(v, timeSource ? timeSource->timeMs() : -1); }
    float at(TimeSource::TimeMs t) const { return averageRate != 0 ? float(value + averageRate * double(t - time)) : value; }
    void restartClock() { time = previousTime = -1; }
};

// Keeps a placement from taking its own layer's scale: a Layer-n stretch mode that names the
// placement's own layer becomes Fill Scrn (0).
class StretchModeGuard {
public:
    explicit StretchModeGuard(int layerIndex) : layer_(layerIndex) {}
    virtual ~StretchModeGuard() = default;
    virtual int validate(int mode) const;

private:
    int layer_;
};

class MediaPlacement {
public:
    enum Space { TEXTURE = 0, SCREEN = 1 };
    MediaPlacement(Space space, int layerIndex);

    // A new size starts the rate estimates again.
    void setScreenSize(const QSize& s);
    void setMediaSize(const QSize& s);
    // Links another layer's placement for the Layer-n stretch modes (0 to 7).
    void setLayerPlacement(int index, const MediaPlacement* placement);
    // The scale linked layer index worked out last; sx and sy unchanged while none is linked.
    void layerScale(int index, double& sx, double& sy) const;
    // The moving values start a fresh rate at their next update.
    void resetClocks();
    // The clock that times the moving values from now on (the layer controller's DMX time).
    void setTimeSource(TimeSource* source);
    // The five moving values as read at time now.
    void set(float offsetX, float offsetY, float zoomX, float zoomY, float rotateZ, TimeSource::TimeMs now);
    // The same as read now on the placement's clock.
    void set(float offsetX, float offsetY, float zoomX, float zoomY, float rotateZ);
    void setMirror(unsigned mirror) { mirror_ = mirror & 15; }
    void setStretchMode(int mode);
    QMatrix4x4 matrix();
    // The matrix with the moving values carried on to time t at their estimated rates.
    QMatrix4x4 matrixAt(TimeSource::TimeMs t);
    const MotionBinding& motion(int n) const { return motion_[n]; }
    const QSize& screenSize() const { return screen_; }
    double scaleX() const { return scale_x_; }
    double scaleY() const { return scale_y_; }

private:
    Space space_;
    int layer_;
    QSize screen_, media_;
    QMatrix4x4 compute(float offsetX, float offsetY, float zoomX, float zoomY, float rotateZ);

    // Offset x and y, zoom x and y, rotation.
    MotionBinding motion_[5];
    unsigned mirror_ = 0;
    StretchModeGuard stretch_guard_;
    int stretch_ = 0;
    double scale_x_ = 1, scale_y_ = 1;
    const MediaPlacement* layers_[8] = {};
};
