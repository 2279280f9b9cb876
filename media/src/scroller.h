#pragma once
// Time-based scrolling: a two-dimensional position that runs left, right, up or down between 0 and
// an extent at a speed, or diagonally with both axes wrapping, and at the end of a run loops, stops
// or bounces. Eased moves to a target ("Chr/Line") and a jump home ("Top Left") complete it. Time
// comes from a TimeSource, so tests move it by hand.
#include "media/src/media_types.h"

#include <memory>
#include <utility>

struct EasingCurve {
    float (*forward)(float);
    float (*inverse)(float);
};
extern const EasingCurve linear_curve;
extern const EasingCurve sine_curve;   // (1 - cos(pi x)) / 2 from a table of 101 rows

// The smooth 0-to-1 ramp sin²(pi x / 2) read from its table, and its inverse, for x and y in 0 to 1.
float ease_sine(float x);
float ease_sine_inverse(float y);

struct ScrollAxis {
    float start = 0, end = 0, range = 0, inverse = 0;
    float speed = 0;
    float position = 0;
    float progress = 0;
    const EasingCurve* curve = &linear_curve;
    bool wraps = false;

    void setRun(float from, float to);
    void advance(float seconds);
    bool atEnd() const { return range != 0 && position == end; }
    void toStart();
};

enum ScrollDirection { SCROLL_NONE = 0, SCROLL_LEFT = 1, SCROLL_RIGHT = 2, SCROLL_UP = 3, SCROLL_DOWN = 4,
                       SCROLL_TO_TARGET = 5, SCROLL_TOP_LEFT = 6, SCROLL_DIAGONAL = 8 };

// The motion of one scroll direction, driving the scroller's two axes.
class ScrollStrategy {
public:
    ScrollStrategy(ScrollAxis* x, ScrollAxis* y) : x_(x), y_(y) {}
    virtual ~ScrollStrategy() = default;
    virtual void setExtent(double, double) {}
    virtual void setSpeed(float) {}
    virtual void setSpeeds(float, float) {}
    virtual void restart() {}
    // The same for every motion: both axes move on.
    virtual void advance(float seconds) {
        x_->advance(seconds);
        y_->advance(seconds);
    }
    virtual void moveTo(float, float) {}
    virtual bool needsRestart() const { return false; }
    virtual bool restartsItself() const { return false; }

protected:
    ScrollAxis* x_;
    ScrollAxis* y_;
};

class Scroller {
public:
    // The time source must outlive the scroller; null uses the monotonic clock.
    explicit Scroller(TimeSource* time = nullptr);

    void setSpeedAndDirection(float speed, int direction);
    void setSpeedAndDirection(float speedX, float speedY, int direction);
    void changeDirection(int direction);
    void setLoopMode(int mode);
    void restart();
    void scrollTo(float x, float y, float seconds);
    void setScrollExtent(double x, double y);
    // Advances by the time since the last update; the new position.
    std::pair<double, double> update();
    void resetX() { x_.toStart(); }
    void resetY() { y_.toStart(); }

    int direction() const { return direction_; }
    int loopMode() const { return loop_mode_; }
    bool reversed() const { return reversed_; }
    const ScrollAxis& axisX() const { return x_; }

private:
    ElapsedTimeSource own_time_;
    TimeSource* time_;
    std::unique_ptr<ScrollStrategy> strategy_;
    int direction_ = -1;
    float speed_ = 0;
    bool clock_started_ = false;
    TimeSource::TimeMs clock_start_ = 0;
    TimeSource::TimeMs last_reading_ = 0;
    ScrollAxis x_, y_;
    double extent_x_ = 0, extent_y_ = 0;
    double position_x_ = 0, position_y_ = 0;
    int loop_mode_ = 0;
    bool reversed_ = false;
    float target_x_ = 1, target_y_ = 1, target_seconds_ = 0;
    int requested_direction_ = 0;
    float requested_speed_ = 0;
};
