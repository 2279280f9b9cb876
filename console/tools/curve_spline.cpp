/*
 * Turns handles into a piecewise cubic curve and evaluates it. Callers clear, add the points and
 * then build, which sorts them and solves for a second derivative at each; valueAt finds the
 * interval and blends its two ends.
 */
#include "console/tools/curve_spline.h"

#include <algorithm>

void CurveSpline::addPoint(double x, double value, bool spline) {
    points_.append(Point{float(x), float(value), uint8_t(spline ? 1 : 0)});
}

void CurveSpline::clear() {
    points_.clear();
    second_.clear();
}

void CurveSpline::build() {
    // Stable, so points sharing an x keep the order they were added in and a vertical step keeps
    // its direction.
    std::stable_sort(points_.begin(), points_.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    const int n = points_.size();
    second_.fill(0.0f, n);
    if (n < 2) return;
    QVector<float> u(n, 0.0f);
    const Point* p = points_.constData();
    for (int i = 1; i < n - 1; ++i) {
        const bool step_after = p[i + 1].x == p[i].x && p[i + 1].value != p[i].value;
        const bool step_before = p[i - 1].x == p[i].x && p[i - 1].value != p[i].value;
        const float span = p[i + 1].x - p[i - 1].x;
        const float left = p[i].x - p[i - 1].x, right = p[i + 1].x - p[i].x;
        // A corner, a vertical step or coincident neighbours restart the spline here: the
        // smooth formula would divide by a zero width.
        if (!p[i].spline || step_after || step_before || span == 0 || left == 0 || right == 0) {
            second_[i] = 0;
            u[i] = 0;
            continue;
        }
        const float sig = left / span;
        const float q = sig * second_[i - 1] + 2;
        second_[i] = (sig - 1) / q;
        u[i] = ((6 * ((p[i + 1].value - p[i].value) / right - (p[i].value - p[i - 1].value) / left)) / span -
                sig * u[i - 1]) /
               q;
    }
    second_[n - 1] = 0;
    // Back substitution from the right end. A restart point has both terms at 0, so its second
    // derivative stays 0 and the two sides do not affect each other.
    for (int k = n - 2; k >= 0; --k) second_[k] = second_[k] * second_[k + 1] + u[k];
}

float CurveSpline::valueAt(float x) const {
    const int n = points_.size();
    if (n == 0) return 0;
    // Passes points equal to x, so at a vertical step the last point's value counts.
    int hi = 0;
    while (hi < n && !(points_[hi].x > x)) ++hi;
    if (hi == n) return points_[n - 1].value;
    if (hi == 0) return points_[0].value;
    const Point& a = points_[hi - 1];
    const Point& b = points_[hi];
    const float h = b.x - a.x;
    if (h == 0) return b.value;
    const float da = hi - 1 < second_.size() ? second_[hi - 1] : 0;
    const float db = hi < second_.size() ? second_[hi] : 0;
    const float A = (b.x - x) / h, B = (x - a.x) / h;
    // A straight line plus a cubic term that vanishes at both ends. For (0, 0), a smooth (127.5,
    // 65535) and (255, 0), the middle derivative is about -12.09; at x = 63.75 the line gives
    // 32767.5 and the bend adds about 12288.
    return A * a.value + B * b.value + ((A * A * A - A) * da + (B * B * B - B) * db) * (h * h) / 6;
}
