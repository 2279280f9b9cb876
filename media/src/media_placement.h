#pragma once
// Where and how large a picture is drawn: position, zoom, rotation, mirror and stretch, with the
// sizes of the screen and of the medium, turned into the model matrix a layer draws with.
#include "media/src/dmx_values.h"
#include "media/src/media_types.h"

#include <QMatrix4x4>
#include <QSize>
#include <cstdint>
#include <utility>

// One moving placement value with an estimate of how fast it moves, so that the picture can move
// on smoothly between DMX reads: the average rate over the last five samples, started again when
// the value jumps by more than a tenth of its recent average.
struct MotionBinding : DMXValueBinding<float> {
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
    // A DMX value bound to it delivers here.
    float* set(const float* v) override {
        set(*v);
        return &value;
    }
    float at(TimeSource::TimeMs t) const { return averageRate != 0 ? float(value + averageRate * double(t - time)) : value; }
    void restartClock() { time = previousTime = -1; }
};

// Keeps a placement from taking its own layer's scale: a Layer-n stretch mode that names the
// placement's own layer becomes Fill Scrn (0).
class StretchModeGuard : public DMXValueTransform<int> {
public:
    explicit StretchModeGuard(int layerIndex) : layer_(layerIndex) {}
    virtual int validate(int mode) const;
    int convert(int mode) const override { return validate(mode); }

private:
    int layer_;
};

class MediaPlacement {
public:
    // When set, every matrix computation writes the placement's lines to the media log.
    const char* name = nullptr;

    enum Space { TEXTURE = 0, SCREEN = 1 };
    MediaPlacement(Space space, int layerIndex);
    MediaPlacement(const MediaPlacement&) = delete;
    MediaPlacement& operator=(const MediaPlacement&) = delete;

    virtual ~MediaPlacement() = default;
    // Links another layer's placement for the Layer-n stretch modes (0 to 8).
    virtual void setLayerPlacement(int index, const MediaPlacement* placement);
    // A new size starts the rate estimates again.
    virtual void setScreenSize(const QSize& s);
    virtual void setMediaSize(const QSize& s);
    virtual QMatrix4x4 matrix();
    // The matrix with the moving values carried on to time t at their estimated rates.
    virtual QMatrix4x4 matrixAt(TimeSource::TimeMs t);
    // What the DMX parameters write into.
    virtual DMXValueBinding<int>& stretchMode() { return stretch_mode_; }
    virtual DMXValueBinding<uint8_t>& mirror() { return mirror_; }
    virtual MotionBinding& rotateZ() { return motion_[4]; }
    virtual MotionBinding& offsetX() { return motion_[0]; }
    virtual MotionBinding& offsetY() { return motion_[1]; }
    virtual MotionBinding& zoomX() { return motion_[2]; }
    virtual MotionBinding& zoomY() { return motion_[3]; }
    // The scale factors of the last aspect correction.
    virtual std::pair<double, double> scale() const { return {scale_x_, scale_y_}; }

    // The moving values start a fresh rate at their next update.
    void resetClocks();
    // The scale linked layer index worked out last; sx and sy unchanged while none is linked.
    void layerScale(int index, float& sx, float& sy) const;
    // The clock that times the moving values from now on (the layer controller's DMX time).
    void setTimeSource(TimeSource* source);
    const QSize& screenSize() const { return screen_; }

private:
    QMatrix4x4 computeMatrix(float offsetX, float offsetY, float zoomX, float zoomY, float rotateZ);

    Space space_;
    int layer_;
    QSize screen_, media_;
    double scale_x_ = 1, scale_y_ = 1;
    StretchModeGuard stretch_guard_;
    DMXValueBinding<int> stretch_mode_;
    DMXValueBinding<uint8_t> mirror_;
    // Offset x and y, zoom x and y, rotation.
    MotionBinding motion_[5];
    const MediaPlacement* layers_[9] = {};
};
