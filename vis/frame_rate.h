#pragma once
// The frame-rate statistic of a view: the intervals of the last 100 frames in milliseconds and
// the rate they average to.
#include <cstddef>
#include <vector>

#include <QElapsedTimer>

namespace Vis {

struct FrameRate {
    QElapsedTimer timeBase;
    std::vector<float> intervals;
    size_t position = 0;
    float fps = 0;

    // Records one frame's interval. Intervals that sum to 0 (frames faster than the clock's
    // resolution) give no rate and leave the last one standing.
    void addInterval(float milliseconds);
    // A frame was finished: the interval since the previous one (none for the first frame).
    void finishFrame();
};

}  // namespace Vis
