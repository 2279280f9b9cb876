/*
 * Turns the time between finished frames into a rolling average rate; the first call only starts
 * the clock, so no rate exists before the second.
 */
#include "vis/frame_rate.h"

#include <cmath>
#include <numeric>

namespace Vis {

void FrameRate::finishFrame() {
    if (!timeBase.isValid()) {
        timeBase.start();
        return;
    }
    addInterval(float(timeBase.restart()));
}

void FrameRate::addInterval(float ms) {
    constexpr size_t ring = 100;
    if (!std::isfinite(ms) || ms < 0) ms = 0;
    if (intervals.size() < ring) {
        intervals.push_back(ms);
    } else {
        intervals[position] = ms;
        // With the ring full, position is the oldest entry.
        position = (position + 1) % ring;
    }
    const float sum = std::accumulate(intervals.begin(), intervals.end(), 0.0f);
    if (sum <= 0) return;
    fps = 1000.0f / (sum / float(intervals.size()));
}

}  // namespace Vis
