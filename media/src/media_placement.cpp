/*
 * Turns offset, zoom, rotation, mirror and stretch mode into a model matrix. For the five moving
 * values MotionBinding::set also estimates a rate, by which matrixAt carries them on to a given
 * time, while matrix takes them as last set. Both end in computeMatrix, which also stores the
 * aspect scale that placements linked to this one read through layerScale.
 */
#include "media/src/media_placement.h"

#include "media/src/media_log.h"
#include "media/src/media_types.h"
#include "media/src/mode_names.h"

#include <cmath>

void MotionBinding::set(float v, TimeSource::TimeMs now) {
    previousTime = time;
    previousValue = value;
    time = now;
    value = v;
    // With no clock, on the first sample after a restart, or when time has not advanced, there is
    // no interval to divide by, so the history is emptied and at() returns the plain value.
    if (time == -1 || previousTime == -1 || previousTime >= time) {
        count = 0;
        for (int k = 0; k < 4; ++k) rates[k] = values[k] = 0;
        rateLeft = rateSum = valueLeft = valueSum = 0;
        latestRate = averageRate = averageValue = 0;
        return;
    }
    const float rate = (value - previousValue) / float(time - previousTime);
    latestRate = rate;
    // A jump starts the history again with the new value and a zero rate, so the jump's own steep
    // rate never enters the average. With an average of 0.5, a value of 0.56 (ratio 1.12) restarts
    // and 0.54 (1.08) does not. An average of 0 means none exists yet and must not be divided by.
    if (averageValue != 0 && (std::fabs(value / averageValue) > 1.1 || std::fabs(value / averageValue) < 0.9)) {
        count = 1;
        for (int k = 0; k < 4; ++k) rates[k] = values[k] = 0;
        rateLeft = rateSum = valueLeft = 0;
        latestRate = averageRate = averageValue = 0;
        values[0] = valueSum = value;
        return;
    }
    ++count;
    // The sum spans five samples: four in history and the fifth in left. After a, b, c, d, e, left
    // is a, and adding f makes the sum b to f.
    auto push = [](float (&history)[4], float& left, float& sum, float sample) {
        sum = sum - left + sample;
        left = history[3];
        for (int k = 3; k > 0; --k) history[k] = history[k - 1];
        history[0] = sample;
    };
    push(rates, rateLeft, rateSum, rate);
    push(values, valueLeft, valueSum, value);
    if (count > 1) {
        averageRate = double(rateSum) / count;
        averageValue = double(valueSum) / count;
        // Held at 4 so that the next increment gives 5 again, the full window's divisor.
        if (count == 5) count = 4;
    } else {
        averageRate = averageValue = 0;
    }
}

int StretchModeGuard::validate(int mode) const {
    // Layer 2 given mode 6 names itself (6 - 4 = 2) and gets 0. Without the no_layer test, a
    // placement of no layer would match each mode that names none, as both sides are 9999, and
    // lose Fill X and Fill Y.
    if (layer_ != no_layer && scale_mode_layer(mode) == layer_) {
        media_log(LogCategory::D, "Strech mode for %d -> STRETCH_FILL_SCREEN", layer_);
        return 0;
    }
    return mode;
}

MediaPlacement::MediaPlacement(Space space, int layerIndex) : space_(space), layer_(layerIndex), stretch_guard_(layerIndex) {
    motion_[2].value = motion_[3].value = 1;
    stretch_mode_.transform = &stretch_guard_;
}

void MediaPlacement::resetClocks() {
    for (MotionBinding& m : motion_) m.restartClock();
}

void MediaPlacement::setScreenSize(const QSize& s) {
    screen_ = s;
    resetClocks();
}

void MediaPlacement::setMediaSize(const QSize& s) {
    media_ = s;
    resetClocks();
}

void MediaPlacement::layerScale(int index, float& sx, float& sy) const {
    if (index < 0 || index >= 9 || !layers_[index]) return;
    sx = float(layers_[index]->scale_x_);
    sy = float(layers_[index]->scale_y_);
}

void MediaPlacement::setLayerPlacement(int index, const MediaPlacement* placement) {
    // The pointer is not owned: the linked placement must outlive this one or be unlinked with
    // null.
    if (index >= 0 && index < 9 && placement != this) layers_[index] = placement;
}

void MediaPlacement::setTimeSource(TimeSource* source) {
    for (MotionBinding& m : motion_) m.timeSource = source;
}

QMatrix4x4 MediaPlacement::matrix() {
    return computeMatrix(motion_[0].value, motion_[1].value, motion_[2].value, motion_[3].value, motion_[4].value);
}

QMatrix4x4 MediaPlacement::matrixAt(TimeSource::TimeMs t) {
    return computeMatrix(motion_[0].at(t), motion_[1].at(t), motion_[2].at(t), motion_[3].at(t), motion_[4].at(t));
}

QMatrix4x4 MediaPlacement::computeMatrix(float offsetX, float offsetY, float zoomX, float zoomY, float rotateZ) {
    if (name) media_log(LogCategory::D, "%s", name);
    QMatrix4x4 m;
    const bool texture = space_ == TEXTURE;
    // Each call multiplies on the right, so a point meets the steps from last to first: aspect
    // scale, mirror, zoom, rotation, offset. Texture coordinates are centred on 0.5, hence this
    // shift and its inverse at the end, which make them turn and scale about the middle.
    if (texture) m.translate(0.5f, 0.5f, 0);
    const float k = texture ? 1.0f : 2.0f;
    m.translate(k * offsetX, k * offsetY, 0);
    m.rotate(-rotateZ, 0, 0, 1);
    m.scale(zoomX, zoomY, 1);
    if (mirror_h_flip(mirror_.value)) m.scale(-1, 1, 1);
    if (mirror_v_flip(mirror_.value)) m.scale(1, -1, 1);
    double sx = 1, sy = 1;
    if (screen_.width() >= 1 && screen_.height() >= 1 && media_.width() >= 1 && media_.height() >= 1) {
        const double mediaAspect = double(media_.width()) / media_.height();
        const double screenAspect = double(screen_.width()) / screen_.height();
        // A 1920 x 1080 medium on a 1024 x 768 screen gives 1.333 / 1.778 = 0.75, so Fill X
        // shrinks the height to 0.75. Texture space takes the inverse, 1.333, because a larger
        // coordinate range makes the picture smaller.
        double r = screenAspect / mediaAspect;
        if (texture) r = 1 / r;
        if (name) {
            media_log(LogCategory::D, " media   : %d x %d -> %f", media_.width(), media_.height(), mediaAspect);
            media_log(LogCategory::D, " screen  : %d x %d -> %f", screen_.width(), screen_.height(), screenAspect);
            media_log(LogCategory::D, " R       : %f", r);
        }
        int mode = stretch_mode_.value;
        if (const int layer = scale_mode_layer(mode); layer != no_layer) {
            float lx = float(sx), ly = float(sy);
            layerScale(layer, lx, ly);
            sx = lx, sy = ly;
        } else {
            // Fill Scrn and unknown modes choose the axis that shows the whole picture; mode 3
            // leaves both factors at 1 and so distorts it.
            if (mode != 1 && mode != 2 && mode != 3) mode = mediaAspect > screenAspect ? 1 : 2;
            if (mode == 1) sy = r;
            if (mode == 2) sx = 1 / r;
        }
        m.scale(float(sx), float(sy), 1);
    }
    scale_x_ = sx;
    scale_y_ = sy;
    if (name) {
        media_log(LogCategory::D, " space   : %s\tstretch : %s\tmirror  : %s", texture ? "TEXTURE" : "SCREEN ",
                  scale_mode_name(stretch_mode_.value), mirror_mode_name(mirror_.value));
        media_log(LogCategory::D, " offset  : %f,%f\tzoom    : %f x %f\trotateZ : %f", double(offsetX), double(offsetY),
                  double(zoomX), double(zoomY), double(rotateZ));
    }
    if (texture) m.translate(-0.5f, -0.5f, 0);
    return m;
}
