/*
 * Turns an effect number and its DMX bytes into shader parameters and a shake matrix. Effects 3
 * and 4 drive the scroller, whose position reaches the first two parameters when advance is
 * called; other effects get their bytes as fractions at once, and 1 and 2 also act through
 * shakeMatrix.
 */
#include "media/src/physical_fx.h"

#include "media/src/media_helpers.h"
#include "media/src/shader.h"

namespace {

bool is_scroller_fx(int fx) { return fx == 3 || fx == 4; }

}  // namespace

PhysicalFx::PhysicalFx(ShaderVariable* p1, ShaderVariable* p2, ShaderVariable* p3) : params_{p1, p2, p3} {
    scroller_.setScrollExtent(1, 1);
    scroller_.setSpeedAndDirection(0, 0, SCROLL_DIAGONAL);
}

float dmx_signed_speed(int b) {
    // Byte 0 would give -128/127, beyond full speed, so it stops like 128; 64 gives about -0.5.
    if (b <= 0 || b == 128 || b >= 256) return 0;
    return float(b - 128) / 127.0f;
}

void PhysicalFx::set(int fx, int p1, int p2, int p3) {
    const int previous = fx_;
    fx_ = fx;
    p_[0] = p1 / 255.0f;
    p_[1] = p2 / 255.0f;
    p_[2] = p3 / 255.0f;
    if (!is_scroller_fx(fx)) {
        for (int i = 0; i < 3; ++i) params_[i]->f = p_[i];
        return;
    }
    scroller_.setSpeedAndDirection(dmx_signed_speed(p1), dmx_signed_speed(p2), fx == 3 ? SCROLL_DIAGONAL : SCROLL_TO_TARGET);
    // Between scrolling effects the motion carries on and a zero byte resets its own axis alone.
    if (previous == fx || is_scroller_fx(previous)) {
        if (p1 == 0) scroller_.resetX();
        if (p2 == 0) scroller_.resetY();
    } else {
        scroller_.restart();
        scroller_.resetX();
        scroller_.resetY();
    }
    // Divided by 256, a target stays below 1: 128 gives 0.5, 255 about 0.996.
    if (fx == 4) scroller_.scrollTo(p1 / 256.0f, p2 / 256.0f, 0);
}

void PhysicalFx::advance() {
    if (!is_scroller_fx(fx_)) return;
    const auto position = scroller_.update();
    params_[0]->f = float(position.first);
    params_[1]->f = float(position.second);
}

QMatrix4x4 PhysicalFx::shakeMatrix() const {
    QMatrix4x4 m;
    if (fx_ != 1 && fx_ != 2) return m;
    const float r1 = random_unit(), r2 = random_unit(), r3 = random_unit();
    const float reach = fx_ == 2 ? 1.0f : 0.1f;
    const float turn = fx_ == 2 ? 180.0f : 5.0f;
    m.translate(r1 * p_[0] * reach, r2 * p_[1] * reach, 0);
    m.rotate(r3 * p_[2] * turn, 0, 0, 1);
    return m;
}
