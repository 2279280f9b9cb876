/*
 * Grabs a rectangle of one monitor on each tick of a timer, scales it to the output size and emits
 * it twice: as an image with the feed's id, and as a pixmap that feeds the DMX engine. The setters
 * hold the state that the ticks read, and while the aspect is kept a resize of the area or the
 * output can refit the other output dimension. Whoever streams the images reports back through
 * frameSent, which measures the real rate; the tick notices when those reports stop.
 */
#include "apps/stelmar-server/capture/feed.h"

#include "apps/stelmar-server/capture/dmx_output.h"
#include "core/platform/clock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ScreenCapture {

Feed::Feed(uint id) : id_(id) {}

Feed::Feed(QObject* parent) : QObject(parent) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!screens.isEmpty() && screens.first()) {
        // The screen comes first: while screen_ is -1 there is no pixel size to measure against,
        // and the area setters below would refuse.
        if (screen_ != 0) {
            screen_ = 0;
            emit screenChanged(0);
        }
        setAreaX(200);
        setAreaY(200);
        const QSize logical = screens.first()->size();
        if (logical.width() - 400 > 0) setAreaW(logical.width() - 400);
        if (logical.height() - 400 > 0) setAreaH(logical.height() - 400);
        // The height is set last and so decides the output size. On a 1920 by 1080 screen at ratio
        // 1 the area is 1520 by 680: width 80 first gives height 35, then height 64 gives width
        // 143.
        setOutputWidth(80);
        setOutputHeight(64);
        resetFps();
        setFramesPerSecond(5);
    }
    dmxEngine();
}

std::shared_ptr<DMXOutputEngine> Feed::dmxEngine() {
    if (!dmx_engine_) {
        dmx_engine_ = std::make_shared<DMXOutputEngine>();
        // Connected only when the engine is made; a second connection would deliver each pixmap
        // twice.
        connect(this, &Feed::pixmapChanged, dmx_engine_.get(), &DMXOutputEngine::updatePixmap);
    }
    return dmx_engine_;
}

Feed::~Feed() {
    if (timer_id_) killTimer(timer_id_);
}

bool Feed::dmxEnabled() {
    // Declared before the guard and so destroyed after it: the engine's mutex outlives the lock.
    // The other DMX accessors keep the same order.
    const std::shared_ptr<DMXOutputEngine> engine = dmxEngine();
    std::lock_guard<std::mutex> locked(engine->lock());
    return engine->settings().enabled;
}

int Feed::dmxIntensity() {
    const std::shared_ptr<DMXOutputEngine> engine = dmxEngine();
    std::lock_guard<std::mutex> locked(engine->lock());
    return intensity_percent(engine->settings().intensity);
}

void Feed::setDmxEnabled(bool s) {
    const std::shared_ptr<DMXOutputEngine> engine = dmxEngine();
    std::lock_guard<std::mutex> locked(engine->lock());
    engine->settings().enabled = s;
}

void Feed::setDmxIntensity(int i) {
    const std::shared_ptr<DMXOutputEngine> engine = dmxEngine();
    std::lock_guard<std::mutex> locked(engine->lock());
    engine->settings().intensity = i >= 0 && i <= 99 ? float(i) / 100.0f : 1.0f;
}

QScreen* Feed::qScreen() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Looked up by index at each call, since a kept pointer would dangle once the monitor is
    // unplugged.
    return screen_ >= 0 && screen_ < screens.size() ? screens[screen_] : nullptr;
}

QSize Feed::screenPixelSize() const {
    const QScreen* s = qScreen();
    // Any edge from 0 up exceeds -1, so without a screen the bounds checks of setCaptureArea and
    // setAreaX refuse.
    if (!s) return {-1, -1};
    const qreal r = s->devicePixelRatio();
    return {int(std::lround(s->size().width() * r)), int(std::lround(s->size().height() * r))};
}

QPixmap Feed::grabArea() const {
    QScreen* s = qScreen();
    if (!s || area_.width() <= 0 || area_.height() <= 0) return {};
    // The area counts device pixels but grabWindow takes device-independent ones: at ratio 1.5 a
    // left edge of 300 becomes 200.
    const qreal r = s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1.0;
    // A grab of the whole desktop (window 0) counts from the screen's own corner: Qt adds the
    // screen's place on the desktop itself, so an area of a second monitor is given as it is.
    return s->grabWindow(0, int(area_.left() / r), int(area_.top() / r), int(area_.width() / r), int(area_.height() / r));
}

void Feed::setId(uint id) {
    id_ = id;
    emit idChanged(id);
}

void Feed::setName(QString n) {
    name_ = std::move(n);
    emit nameChanged(name_);
}

void Feed::setCaptureAreaUnchecked(int x, int y, int w, int h) {
    // Taken as given, with no bounds check and no refit of the output. QRect's right and bottom
    // are inclusive, hence the -1: x 10 and w 100 end at 109.
    area_ = QRect(QPoint(x, y), QPoint(x + w - 1, y + h - 1));
    emit captureAreaChanged(area_);
}

void Feed::setCaptureArea(QRect area) {
    const QSize s = screenPixelSize();
    if (area == area_ || area.left() < 0 || area.top() < 0 || area.right() < area.left() || area.bottom() < area.top() ||
        s == QSize(0, 0) || s.width() < area.right() || s.height() < area.bottom())
        return;
    // Measured before area_ is overwritten. The dimension that changed more picks the output
    // dimension to refit: going from 100 by 100 to 120 by 100 gives dw 20 and dh 0, so the output
    // width follows. A tie, as in a plain move, refits the height.
    const int dw = std::abs((area_.right() - area_.left()) - (area.right() - area.left()));
    const int dh = std::abs((area_.bottom() - area_.top()) - (area.bottom() - area.top()));
    area_ = area;
    if (keep_aspect_) {
        if (dw <= dh) fitHeight();
        else fitWidth();
    }
    emit captureAreaChanged(area_);
}

void Feed::setAreaX(int x) {
    const QSize s = screenPixelSize();
    const int w = area_.width();
    // The size stays, so an area 1520 wide on a 1920 wide screen accepts x up to 400.
    if (x < 0 || s == QSize(0, 0) || x + w > s.width()) return;
    area_ = QRect(x, area_.top(), w, area_.height());
    emit captureAreaChanged(area_);
}

void Feed::setAreaY(int y) {
    const QSize s = screenPixelSize();
    const int h = area_.height();
    if (y < 0 || s == QSize(0, 0) || y + h > s.height()) return;
    area_ = QRect(area_.left(), y, area_.width(), h);
    emit captureAreaChanged(area_);
}

void Feed::setAreaW(int w) {
    const QSize s = screenPixelSize();
    if (w <= 0 || s == QSize(0, 0) || area_.left() + w > s.width()) return;
    area_.setRight(area_.left() + w - 1);
    // A new area width changes the output width and leaves the output height; setAreaH does the
    // reverse.
    if (keep_aspect_) fitWidth();
    emit captureAreaChanged(area_);
}

void Feed::setAreaH(int h) {
    const QSize s = screenPixelSize();
    if (h <= 0 || s == QSize(0, 0) || area_.top() + h > s.height()) return;
    area_.setBottom(area_.top() + h - 1);
    if (keep_aspect_) fitHeight();
    emit captureAreaChanged(area_);
}

// The output follows the capture area's aspect; an empty area (width or height 0) fits nothing.
void Feed::fitHeight() {
    const double wa = area_.width(), ha = area_.height();
    if (wa <= 0 || ha <= 0) return;
    // Cut toward zero; a result of 0 keeps the old height. The field is written directly because
    // setOutputHeight would call fitWidth and alter the width this height was derived from.
    const int h = int(ha / wa * output_width_);
    if (h > 0 && h != output_height_) {
        output_height_ = h;
        emit outputHeightChanged(h);
    }
}

void Feed::fitWidth() {
    const double wa = area_.width(), ha = area_.height();
    if (wa <= 0 || ha <= 0) return;
    const int w = int(wa / ha * output_height_);
    if (w > 0 && w != output_width_) {
        output_width_ = w;
        emit outputWidthChanged(w);
    }
}

void Feed::setKeepAspectRatio(bool b) {
    if (b == keep_aspect_) return;
    keep_aspect_ = b;
    emit keepAspectRatioChanged(b);
    if (b) fitHeight();
}

void Feed::setOutputWidth(int w) {
    if (w == output_width_) return;
    output_width_ = w;
    if (keep_aspect_) fitHeight();
    emit outputWidthChanged(output_width_);
}

void Feed::setOutputHeight(int h) {
    if (h == output_height_) return;
    output_height_ = h;
    if (keep_aspect_) fitWidth();
    emit outputHeightChanged(output_height_);
}

void Feed::setFramesPerSecond(uint fps) {
    if (fps == fps_) return;
    fps_ = fps;
    emit framesPerSecondChanged(fps);
    // The old timer goes first, or both would drive timerEvent. The period is in whole
    // milliseconds, so 30 frames a second gives 33 ms; a rate of 0 leaves no timer.
    if (timer_id_) killTimer(timer_id_);
    timer_id_ = fps ? startTimer(int(1000 / fps), Qt::PreciseTimer) : 0;
}

void Feed::resetFps() {
    fps_ = 0;
    emit framesPerSecondChanged(0);
}

void Feed::setTimerId(int t) { timer_id_ = t; }

void Feed::setUseBilinearScaling(bool b) {
    if (b == bilinear_) return;
    bilinear_ = b;
    emit useBilinearScalingChanged(b);
}

void Feed::setScreen(int screen) {
    if (screen == screen_) return;
    screen_ = screen;
    emit screenChanged(screen);
}

void Feed::timerEvent(QTimerEvent*) {
    const QPixmap grabbed = grabArea();
    // A missing screen, an empty area or an unset output size skips the picture, but the idle
    // check below still runs.
    if (!grabbed.isNull() && output_width_ > 0 && output_height_ > 0) {
        const QPixmap scaled = grabbed.scaled(output_width_, output_height_, Qt::IgnoreAspectRatio,
                                              bilinear_ ? Qt::SmoothTransformation : Qt::FastTransformation);
        const QImage image = scaled.toImage().convertToFormat(QImage::Format_RGB32);
        emit newImage(id_, image);
        emit pixmapChanged(scaled, area_);
    }
    // No frame streamed for a second: the rate is measured afresh when streaming starts again.
    if (active_ && platform::monotonic_ms() - last_sent_ms_ > 1000) {
        active_ = false;
        emit isActiveChanged(false);
        intervals_.clear();
        ring_position_ = 0;
    }
}

void Feed::frameSent() {
    const uint64_t now = platform::monotonic_ms();
    const uint64_t interval = now - last_sent_ms_;
    // Stored before the early return, so that the first frame after a pause opens the interval
    // which the second one closes.
    last_sent_ms_ = now;
    if (!active_) {
        active_ = true;
        emit isActiveChanged(true);
        return;   // the first frame after a pause has no interval to count
    }
    if (interval == 0) return;
    const uint32_t d = uint32_t(std::min<uint64_t>(interval, UINT32_MAX));
    // Intervals are appended until there are 30; then the position has wrapped to 0 and the oldest
    // is overwritten.
    if (ring_position_ < intervals_.size()) intervals_[ring_position_] = d;
    else intervals_.push_back(d);
    ring_position_ = (ring_position_ + 1) % ring_size;
    uint64_t sum = 0;
    for (uint32_t i : intervals_) sum += i;
    // Thirty intervals of 40 ms sum to 1200, giving 25 frames a second; with 30 requested,
    // FpsTooLow is set.
    const uint fps = sum ? uint(intervals_.size() * 1000 / sum) : 0;
    if (fps == actual_fps_) return;
    actual_fps_ = fps;
    setError(FpsTooLow, fps < fps_);
    emit actualFPSChanged(fps);
}

void Feed::setError(Error error, bool on) {
    const Errors before = errors_;
    errors_.setFlag(error, on);
    // Listeners get the whole set of flags, and only when it differs from before.
    if (errors_ != before) emit errorsChanged(errors_);
}

}  // namespace ScreenCapture
