#pragma once
// The physical effects a layer's picture can have: shake, scroll, indexed scroll and tile. The
// pixel layer and the frame-buffer layer each keep one and feed its parameters to their shader.
#include "media/src/mode_names.h"
#include "media/src/scroller.h"

#include <QMatrix4x4>

class ShaderVariable;

class PhysicalFx {
public:
    PhysicalFx(ShaderVariable* p1, ShaderVariable* p2, ShaderVariable* p3);
    // The effect and its three DMX parameter bytes.
    void set(int fx, int p1, int p2, int p3);
    // Once per displayed frame: a scrolling effect moves on.
    void advance();
    // A fresh random shake for the shaking effects, the identity otherwise.
    QMatrix4x4 shakeMatrix() const;
    int fx() const { return fx_; }
    const Scroller& scroller() const { return scroller_; }

private:
    int fx_ = 0;
    Scroller scroller_;
    float p_[3] = {0, 0, 0};
    ShaderVariable* params_[3];
};

// A speed byte: 0, 128 and 256 and above stop; 1 is full speed back, 255 full speed on.
float dmx_signed_speed(int b);
