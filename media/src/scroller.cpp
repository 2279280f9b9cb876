#include "media/src/scroller.h"

#include "media/src/media_log.h"
#include "media/src/mode_names.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>

namespace {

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
    const int i = std::clamp(int(x * 100), 0, 100);
    return t[size_t(i)].value + (x * 100 - float(i)) * t[size_t(i)].slope;
}

float ease_sine_inverse(float y) {
    const auto& t = sine_table();
    int low = 0, high = 100;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (t[size_t(mid)].value <= y ? low : high) = mid;
    }
    const SineRow& row = t[size_t(low)];
    return row.slope != 0 ? (float(low) + (y - row.value) / row.slope) / 100 : float(low) / 100;
}

namespace {

bool same(double a, double b) { return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b)); }

}  // namespace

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
    position = std::clamp(position, std::min(start, end), std::max(start, end));
    progress = curve->inverse((position - start) / range);
}

void ScrollAxis::advance(float seconds) {
    if (range == 0) {
        position = start;
        return;
    }
    float p = seconds * speed * inverse + progress;
    if (wraps) {
        float whole;
        p = std::modf(p, &whole);
    } else {
        p = std::isnan(p) ? 1.0f : std::clamp(p, 0.0f, 1.0f);
    }
    position = start + curve->forward(p) * range;
    progress = p;
}

void ScrollAxis::toStart() {
    position = start + range * curve->forward(0);
    progress = 0;
}

Scroller::Scroller(TimeSource* time) : time_(time ? time : &own_time_) { setSpeedAndDirection(0.0f, 0); }

void Scroller::setSpeedAndDirection(float speed, int direction) {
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
    strategySetSpeed(speed);
}

void Scroller::setSpeedAndDirection(float speedX, float speedY, int direction) {
    reversed_ = false;
    requested_speed_ = speedX;
    requested_direction_ = direction;
    speed_ = speedX;
    scroll_log(LogCategory::T, "Scroller::setSpeedAndDirection(%f,%f,dir=%s,trueD=%s)", double(speedX), double(speedY),
               scroll_direction_name(direction_), scroll_direction_name(requested_direction_));
    extent_x_ = speedX < 0 ? -1.0 : 1.0;
    extent_y_ = speedY < 0 ? -1.0 : 1.0;
    if (direction == direction_) strategySetExtent(extent_x_, extent_y_);
    else changeDirection(direction);
    strategySetSpeeds(speedX, speedY);
}

void Scroller::changeDirection(int direction) {
    direction_ = direction;
    scroll_log(LogCategory::T, "Scroller::changeDirection() dir=%s trueDir=%s", scroll_direction_name(direction),
               scroll_direction_name(requested_direction_));
    switch (direction) {
    case SCROLL_NONE: kind_ = NONE_KIND; break;
    case SCROLL_LEFT: kind_ = LEFT_KIND; break;
    case SCROLL_RIGHT: kind_ = RIGHT_KIND; break;
    case SCROLL_UP: kind_ = UP_KIND; break;
    case SCROLL_DOWN: kind_ = DOWN_KIND; break;
    case SCROLL_TO_TARGET: kind_ = TARGET_KIND; break;
    case SCROLL_TOP_LEFT: kind_ = TOP_LEFT_KIND; break;
    case SCROLL_DIAGONAL: kind_ = DIAGONAL_KIND; break;
    default:
        scroll_log(LogCategory::D, "Unknown scroll direction %d", direction);
        kind_ = NONE_KIND;
        break;
    }
    moving_ = false;
    x_.curve = y_.curve = kind_ == TARGET_KIND ? &sine_curve : &linear_curve;
    x_.wraps = y_.wraps = kind_ == DIAGONAL_KIND;
    if (kind_ == TARGET_KIND) scrollTo(target_x_, target_y_, target_seconds_);
    strategySetExtent(extent_x_, extent_y_);
}

void Scroller::setScrollExtent(double x, double y) {
    if (same(x, extent_x_) && same(y, extent_y_)) return;
    extent_x_ = x;
    extent_y_ = y;
    scroll_log(LogCategory::T, "scrollExtent = %fx%f", x, y);
    strategySetExtent(x, y);
}

void Scroller::scrollTo(float x, float y, float seconds) {
    scroll_log(LogCategory::T, "scrollTo(%f,%f,%f)", double(x), double(y), double(seconds));
    target_x_ = x;
    target_y_ = y;
    target_seconds_ = seconds;
    strategyMoveTo(x, y);
    const float dx = x - x_.position;
    const float dy = y - y_.position;
    if (seconds != 0) strategySetSpeeds(dx / seconds, dy / seconds);
    else strategySetSpeeds(dx * 9999, dy * 9999);
}

std::pair<double, double> Scroller::update() {
    if (strategyNeedsRestart()) restart();
    const TimeSource::TimeMs now = clock_started_ ? time_->timeMs() - clock_start_ : 0;
    const float seconds = float(now - last_reading_) / 1000.0f;
    last_reading_ = now;
    x_.advance(seconds);
    y_.advance(seconds);
    position_x_ = x_.position;
    position_y_ = y_.position;
    return {position_x_, position_y_};
}

void Scroller::restart() {
    clock_started_ = true;
    clock_start_ = time_->timeMs();
    last_reading_ = 0;
    if (!strategyRestartsItself()) {
        if (loop_mode_ == 2) {
            reversed_ = !reversed_;
            scroll_log(LogCategory::T, "Scroller::restart() BOUNCE rev=%s", reversed_ ? "true" : "false");
            setSpeedAndDirection(requested_speed_, requested_direction_);
            return;
        }
        if (loop_mode_ == 1) {
            scroll_log(LogCategory::T, "Scroller::restart() STOP");
            changeDirection(SCROLL_NONE);
            return;
        }
        scroll_log(LogCategory::T, "Scroller::restart() LOOP");
    }
    strategyRestart();
}

void Scroller::setLoopMode(int mode) {
    if (mode == loop_mode_) return;
    scroll_log(LogCategory::T, "Scroller::setLoopMode %s to %s", loop_mode_name(loop_mode_), loop_mode_name(mode));
    const int old = loop_mode_;
    loop_mode_ = mode;
    if (old == 2) {
        reversed_ = false;
        return;
    }
    if (old == 1) setSpeedAndDirection(requested_speed_, requested_direction_);
}

void Scroller::strategySetExtent(double x, double y) {
    const float fx = float(x), fy = float(y);
    switch (kind_) {
    case NONE_KIND:
        x_.setRun(0, fx);
        y_.setRun(0, fy);
        break;
    case LEFT_KIND: x_.setRun(0, fx); break;
    case RIGHT_KIND: x_.setRun(fx, 0); break;
    case UP_KIND: y_.setRun(0, fy); break;
    case DOWN_KIND: y_.setRun(fy, 0); break;
    case TARGET_KIND: break;
    case TOP_LEFT_KIND:
        x_.setRun(0, fx);
        y_.setRun(0, fy);
        x_.toStart();
        y_.toStart();
        break;
    case DIAGONAL_KIND:
        if (fx >= 0) x_.setRun(0, fx);
        else x_.setRun(-fx, 0);
        if (fy >= 0) y_.setRun(0, fy);
        else y_.setRun(-fy, 0);
        break;
    }
}

void Scroller::strategySetSpeed(float s) {
    switch (kind_) {
    case NONE_KIND:
    case TOP_LEFT_KIND: x_.speed = y_.speed = 0; break;
    case LEFT_KIND: x_.speed = s, y_.speed = 0; break;
    case RIGHT_KIND: x_.speed = -s, y_.speed = 0; break;
    case UP_KIND: x_.speed = 0, y_.speed = s; break;
    case DOWN_KIND: x_.speed = 0, y_.speed = -s; break;
    case TARGET_KIND:
    case DIAGONAL_KIND: break;
    }
}

void Scroller::strategySetSpeeds(float a, float b) {
    if (kind_ != TARGET_KIND && kind_ != DIAGONAL_KIND) return;
    x_.speed = a;
    y_.speed = b;
}

void Scroller::strategyRestart() {
    switch (kind_) {
    case LEFT_KIND:
    case RIGHT_KIND: x_.toStart(); break;
    case UP_KIND:
    case DOWN_KIND: y_.toStart(); break;
    case TARGET_KIND: moving_ = false; break;
    case DIAGONAL_KIND:
        if (x_.atEnd()) x_.toStart();
        if (y_.atEnd()) y_.toStart();
        break;
    default: break;
    }
}

void Scroller::strategyMoveTo(float x, float y) {
    if (kind_ != TARGET_KIND) return;
    x_.setRun(x_.position, x);
    y_.setRun(y_.position, y);
    moving_ = true;
}

bool Scroller::strategyNeedsRestart() const {
    switch (kind_) {
    case LEFT_KIND:
    case RIGHT_KIND: return x_.atEnd();
    case UP_KIND:
    case DOWN_KIND: return y_.atEnd();
    case TARGET_KIND: return moving_;
    case DIAGONAL_KIND: return x_.atEnd() || y_.atEnd();
    default: return false;
    }
}
