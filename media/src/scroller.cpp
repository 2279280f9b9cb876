/*
 * Turns speeds, directions and targets into a scroll position over time. Scroller owns two axes
 * and one strategy: the strategy sets each axis's run and speed, and the axis turns elapsed
 * seconds into progress and, through its curve, into a position. Each update first restarts a
 * motion that asks for it, then advances by the time since the last reading. Line motions at their
 * end obey the loop mode, while target and diagonal motions handle their own restart. Strategies
 * share the axes, so a new one takes over the position the last one left.
 */
#include "media/src/scroller.h"

#include "media/src/media_log.h"
#include "media/src/mode_names.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>

namespace {

// The attribute makes the compiler check the arguments against the format string.
void scroll_log(LogCategory category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void scroll_log(LogCategory category, const char* format, ...) {
    if (!media_log_enabled(category)) return;
    va_list args;
    va_start(args, format);
    media_logv_tagged(category, 0, format, args);
    va_end(args);
}

float identity(float x) { return x; }

struct SineRow {
    float value, slope;
};

// Half a cosine wave in 101 steps: 0 at row 0, 0.5 at row 50, 1 at row 100. The slope is the
// difference to the next row, and the last row keeps slope 0.
const std::array<SineRow, 101>& sine_table() {
    static const std::array<SineRow, 101> table = [] {
        std::array<SineRow, 101> t{};
        for (int i = 0; i <= 100; ++i) t[size_t(i)].value = float((1 - std::cos(M_PI * i / 100.0)) / 2);
        for (int i = 0; i < 100; ++i) t[size_t(i)].slope = t[size_t(i) + 1].value - t[size_t(i)].value;
        return t;
    }();
    return table;
}

}  // namespace

float ease_sine(float x) {
    const auto& t = sine_table();
    // The clamp keeps the index in the table. An x of 0.255 takes row 25 plus half its slope;
    // above 1, the last row's zero slope holds the result at 1.
    const int i = std::clamp(int(x * 100), 0, 100);
    return t[size_t(i)].value + (x * 100 - float(i)) * t[size_t(i)].slope;
}

float ease_sine_inverse(float y) {
    const auto& t = sine_table();
    int low = 0, high = 100;
    // The values rise with the index, so halving finds the last row not above y, at most row 99.
    // For 0.2 that is row 29 (about 0.1935), and interpolating gives about 0.295.
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (t[size_t(mid)].value <= y ? low : high) = mid;
    }
    const SineRow& row = t[size_t(low)];
    return row.slope != 0 ? (float(low) + (y - row.value) / row.slope) / 100 : float(low) / 100;
}

namespace {

// A relative comparison: when either value is 0, only an exact match counts as the same.
bool same(double a, double b) { return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b)); }

}  // namespace

// The two functions of a curve must undo each other, because setRun recovers progress from a
// position with the inverse.
const EasingCurve linear_curve{&identity, &identity};
const EasingCurve sine_curve{&ease_sine, &ease_sine_inverse};

void ScrollAxis::setRun(float from, float to) {
    start = from;
    end = to;
    range = to - from;
    inverse = range != 0 ? 1 / range : 0;
    if (range == 0) {
        position = start;
        progress = 0;
        return;
    }
    // A backward run has start above end, and std::clamp needs its bounds in order.
    position = std::clamp(position, std::min(start, end), std::max(start, end));
    progress = curve->inverse((position - start) / range);
}

void ScrollAxis::advance(float seconds) {
    if (range == 0) {
        position = start;
        return;
    }
    // Speed is in position units per second, and the inverse makes it a share of the run. In a run
    // from 200 to 0 at speed -50, the two signs cancel: one second adds 0.25 and the position
    // becomes 150.
    float p = seconds * speed * inverse + progress;
    if (wraps) {
        float whole;
        // Keeps the overshoot, so 1.2 goes on at 0.2 and the wrap loses no distance.
        p = std::modf(p, &whole);
    } else {
        // std::clamp would let a NaN through; it counts as the end of the run instead.
        p = std::isnan(p) ? 1.0f : std::clamp(p, 0.0f, 1.0f);
    }
    position = start + curve->forward(p) * range;
    progress = p;
}

void ScrollAxis::toStart() {
    position = start + range * curve->forward(0);
    progress = 0;
}

namespace {

class NoneScroll : public ScrollStrategy {
public:
    using ScrollStrategy::ScrollStrategy;
    // Extents still set the runs, so a stopped picture holds its position, clamped to the new
    // extent.
    void setExtent(double x, double y) override {
        x_->setRun(0, float(x));
        y_->setRun(0, float(y));
    }
    void setSpeed(float) override { x_->speed = y_->speed = 0; }
};

// Left, Right, Up and Down: one axis runs its run, forwards or backwards.
class LineScroll : public ScrollStrategy {
public:
    LineScroll(ScrollAxis* x, ScrollAxis* y, bool vertical, bool backwards)
        : ScrollStrategy(x, y), axis_(vertical ? y : x), other_(vertical ? x : y), backwards_(backwards) {}
    void setExtent(double x, double y) override {
        const float e = float(axis_ == x_ ? x : y);
        // With an extent of 300, forwards runs from 0 to 300 and backwards from 300 to 0. Since
        // setRun keeps the position, a bounce at 300 starts the backward run at progress 0.
        if (backwards_) axis_->setRun(e, 0);
        else axis_->setRun(0, e);
    }
    void setSpeed(float s) override {
        // The sign must match the direction of the run, or progress would fall instead of rise.
        axis_->speed = backwards_ ? -s : s;
        other_->speed = 0;
    }
    void restart() override { axis_->toStart(); }
    bool needsRestart() const override { return axis_->atEnd(); }

private:
    ScrollAxis* axis_;
    ScrollAxis* other_;
    bool backwards_;
};

// Chr/Line: eased moves to the requested targets.
class TargetScroll : public ScrollStrategy {
public:
    using ScrollStrategy::ScrollStrategy;
    void setSpeeds(float a, float b) override {
        x_->speed = a;
        y_->speed = b;
    }
    void moveTo(float x, float y) override {
        // Starting from the current position lets a new target interrupt a move without a jump.
        x_->setRun(x_->position, x);
        y_->setRun(y_->position, y);
        // Makes the next update restart the clock once, so the move is timed from that update and
        // not from the request; restart then clears the flag.
        moving_ = true;
    }
    void restart() override { moving_ = false; }
    bool needsRestart() const override { return moving_; }
    bool restartsItself() const override { return true; }

private:
    bool moving_ = false;
};

class TopLeftScroll : public ScrollStrategy {
public:
    using ScrollStrategy::ScrollStrategy;
    void setExtent(double x, double y) override {
        x_->setRun(0, float(x));
        y_->setRun(0, float(y));
        // setRun alone would keep the old position.
        x_->toStart();
        y_->toStart();
    }
    void setSpeed(float) override { x_->speed = y_->speed = 0; }
};

// Both axes run and wrap around; a negative extent runs backwards.
class DiagonalScroll : public ScrollStrategy {
public:
    // The flags live on the shared axes, so the destructor must clear them for the next strategy.
    DiagonalScroll(ScrollAxis* x, ScrollAxis* y) : ScrollStrategy(x, y) { x_->wraps = y_->wraps = true; }
    ~DiagonalScroll() override { x_->wraps = y_->wraps = false; }
    void setExtent(double x, double y) override {
        for (auto [axis, e] : {std::pair{x_, float(x)}, std::pair{y_, float(y)}}) {
            // An extent of -200 becomes a run from 200 to 0.
            if (e >= 0) axis->setRun(0, e);
            else axis->setRun(-e, 0);
        }
    }
    void setSpeeds(float a, float b) override {
        x_->speed = a;
        y_->speed = b;
    }
    void restart() override {
        if (x_->atEnd()) x_->toStart();
        if (y_->atEnd()) y_->toStart();
    }
    bool needsRestart() const override { return x_->atEnd() || y_->atEnd(); }
    bool restartsItself() const override { return true; }
};

}  // namespace

// This call must differ from the initial direction_, since only changeDirection creates the
// strategy and later calls use it without a null test.
Scroller::Scroller(TimeSource* time) : time_(time ? time : &own_time_) { setSpeedAndDirection(0.0f, 0); }

void Scroller::setSpeedAndDirection(float speed, int direction) {
    // The request is stored before any sign or reversal is applied, so restart and setLoopMode can
    // replay it. A speed of -50 to the left becomes 50 in the reverse direction, and a set
    // reversed_ turns it round once more.
    requested_speed_ = speed;
    requested_direction_ = direction;
    scroll_log(LogCategory::T, "Scroller::setSpeedAndDirection(%f,%s)", double(speed), scroll_direction_name(direction));
    if (speed < 0) {
        direction = reverse_scroll_direction(direction);
        speed = -speed;
        scroll_log(LogCategory::T, "Scroller::setSpeedAndDirection -ve speed -> %f %s", double(speed),
                   scroll_direction_name(direction));
    }
    if (reversed_) {
        direction = reverse_scroll_direction(direction);
        scroll_log(LogCategory::T, "Scroller::setSpeedAndDirection reversed -> %f %s", double(speed),
                   scroll_direction_name(direction));
    }
    speed_ = speed;
    if (direction != direction_) changeDirection(direction);
    strategy_->setSpeed(speed);
}

void Scroller::setSpeedAndDirection(float speedX, float speedY, int direction) {
    reversed_ = false;
    requested_speed_ = speedX;
    requested_direction_ = direction;
    speed_ = speedX;
    scroll_log(LogCategory::T, "Scroller::setSpeedAndDirection(%f,%f,dir=%s,trueD=%s)", double(speedX), double(speedY),
               scroll_direction_name(direction_), scroll_direction_name(requested_direction_));
    // Only the sign of each speed goes into the extent, so the run has length 1 and speeds count
    // runs per second: -0.25 in diagonal motion goes from 1 to 0 in four seconds.
    extent_x_ = speedX < 0 ? -1.0 : 1.0;
    extent_y_ = speedY < 0 ? -1.0 : 1.0;
    if (direction == direction_) strategy_->setExtent(extent_x_, extent_y_);
    else changeDirection(direction);
    strategy_->setSpeeds(speedX, speedY);
}

void Scroller::changeDirection(int direction) {
    direction_ = direction;
    scroll_log(LogCategory::T, "Scroller::changeDirection() dir=%s trueDir=%s", scroll_direction_name(direction),
               scroll_direction_name(requested_direction_));
    // The old motion goes first: a diagonal one clears the axes' wrapping as it goes.
    strategy_.reset();
    switch (direction) {
    case SCROLL_NONE: strategy_ = std::make_unique<NoneScroll>(&x_, &y_); break;
    case SCROLL_LEFT: strategy_ = std::make_unique<LineScroll>(&x_, &y_, false, false); break;
    case SCROLL_RIGHT: strategy_ = std::make_unique<LineScroll>(&x_, &y_, false, true); break;
    case SCROLL_UP: strategy_ = std::make_unique<LineScroll>(&x_, &y_, true, false); break;
    case SCROLL_DOWN: strategy_ = std::make_unique<LineScroll>(&x_, &y_, true, true); break;
    case SCROLL_TO_TARGET: strategy_ = std::make_unique<TargetScroll>(&x_, &y_); break;
    case SCROLL_TOP_LEFT: strategy_ = std::make_unique<TopLeftScroll>(&x_, &y_); break;
    case SCROLL_DIAGONAL: strategy_ = std::make_unique<DiagonalScroll>(&x_, &y_); break;
    default:
        scroll_log(LogCategory::D, "Unknown scroll direction %d", direction);
        strategy_ = std::make_unique<NoneScroll>(&x_, &y_);
        break;
    }
    // Must come before scrollTo and setExtent, whose setRun calls use the curve.
    x_.curve = y_.curve = direction == SCROLL_TO_TARGET ? &sine_curve : &linear_curve;
    // The new strategy knows no target yet, so the last one stored is issued again.
    if (direction == SCROLL_TO_TARGET) scrollTo(target_x_, target_y_, target_seconds_);
    strategy_->setExtent(extent_x_, extent_y_);
}

void Scroller::setScrollExtent(double x, double y) {
    if (same(x, extent_x_) && same(y, extent_y_)) return;
    extent_x_ = x;
    extent_y_ = y;
    scroll_log(LogCategory::T, "scrollExtent = %fx%f", x, y);
    strategy_->setExtent(x, y);
}

void Scroller::scrollTo(float x, float y, float seconds) {
    scroll_log(LogCategory::T, "scrollTo(%f,%f,%f)", double(x), double(y), double(seconds));
    target_x_ = x;
    target_y_ = y;
    target_seconds_ = seconds;
    strategy_->moveTo(x, y);
    const float dx = x - x_.position;
    const float dy = y - y_.position;
    // Dividing both distances by the same time makes the axes arrive together: 10 to 110 in 2
    // seconds runs at 50. For zero seconds, the factor 9999 completes the move within the first
    // elapsed millisecond.
    if (seconds != 0) strategy_->setSpeeds(dx / seconds, dy / seconds);
    else strategy_->setSpeeds(dx * 9999, dy * 9999);
}

std::pair<double, double> Scroller::update() {
    if (strategy_->needsRestart()) restart();
    // Until a restart has started the clock, time reads 0 and the step is empty.
    const TimeSource::TimeMs now = clock_started_ ? time_->timeMs() - clock_start_ : 0;
    const float seconds = float(now - last_reading_) / 1000.0f;
    last_reading_ = now;
    strategy_->advance(seconds);
    position_x_ = x_.position;
    position_y_ = y_.position;
    return {position_x_, position_y_};
}

void Scroller::restart() {
    // The clock is reset on every path, so the new motion does not count time spent before it.
    clock_started_ = true;
    clock_start_ = time_->timeMs();
    last_reading_ = 0;
    if (!strategy_->restartsItself()) {
        if (loop_mode_ == 2) {
            // Replaying the request with the flag flipped builds the opposite strategy, which
            // picks up at the edge just reached.
            reversed_ = !reversed_;
            scroll_log(LogCategory::T, "Scroller::restart() BOUNCE rev=%s", reversed_ ? "true" : "false");
            setSpeedAndDirection(requested_speed_, requested_direction_);
            return;
        }
        if (loop_mode_ == 1) {
            scroll_log(LogCategory::T, "Scroller::restart() STOP");
            // The requested speed and direction survive the stop, so leaving this mode can resume
            // them.
            changeDirection(SCROLL_NONE);
            return;
        }
        scroll_log(LogCategory::T, "Scroller::restart() LOOP");
    }
    strategy_->restart();
}

void Scroller::setLoopMode(int mode) {
    if (mode == loop_mode_) return;
    scroll_log(LogCategory::T, "Scroller::setLoopMode %s to %s", loop_mode_name(loop_mode_), loop_mode_name(mode));
    const int old = loop_mode_;
    loop_mode_ = mode;
    // Leaving bounce clears the flag for the next request but leaves the current motion running;
    // leaving stop replays the request at once.
    if (old == 2) {
        reversed_ = false;
        return;
    }
    if (old == 1) setSpeedAndDirection(requested_speed_, requested_direction_);
}

