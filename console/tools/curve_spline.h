#pragma once
// A dimmer curve's shape from its handles: a natural cubic spline in which every corner handle
// ("Linear") restarts the spline, so runs of corners give straight lines and smooth handles
// ("Spline") are passed with a continuous slope.
#include <QVector>
#include <cstdint>

class CurveSpline {
public:
    struct Point {
        float x = 0, value = 0;
        uint8_t spline = 0;
    };

    void addPoint(double x, double value, bool spline);
    // Sorts the points by x and computes the second derivatives.
    void build();
    // The output level at x; flat before the first point and from the last point on. Needs build().
    float valueAt(float x) const;
    void clear();

    const QVector<Point>& points() const { return points_; }

private:
    QVector<Point> points_;
    QVector<float> second_;
};
