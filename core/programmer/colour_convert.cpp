/*
 * Converts colours between RGB and HSV both ways, and from RGB to HSL, by plain arithmetic on the
 * arguments with no shared state.
 */
#include "core/programmer/colour_convert.h"

#include <algorithm>
#include <cmath>

void rgb_to_hsv(float r, float g, float b, float* h, float* s, float* v) {
    const float hi = std::max({r, g, b});
    const float lo = std::min({r, g, b});
    const float d = hi - lo;
    *v = hi;
    *s = hi > 0 ? d / hi : 0;
    if (d <= 0) {
        *h = 0;   // grey: hue undefined, taken as red
        return;
    }
    float hue;
    if (hi == r) hue = (g - b) / d;
    else if (hi == g) hue = 2 + (b - r) / d;
    else hue = 4 + (r - g) / d;
    // Orange 1, 0.5, 0 gives 0.5, so 30 degrees; red with blue 1, 0, 0.5 gives -0.5, so -30, which
    // wraps to 330.
    hue *= 60;
    if (hue < 0) hue += 360;
    *h = hue;
}

void hsv_to_rgb(float h, float s, float v, float* r, float* g, float* b) {
    if (s <= 0) {
        *r = *g = *b = v;
        return;
    }
    float sector = std::fmod(h, 360.0f);
    if (sector < 0) sector += 360;
    sector /= 60;
    // A tiny negative hue plus 360 can round to exactly 360, which is sector 6; the remainder
    // brings it back to 0.
    const int i = static_cast<int>(sector) % 6;
    const float f = sector - std::floor(sector);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: *r = v, *g = t, *b = p; break;
    case 1: *r = q, *g = v, *b = p; break;
    case 2: *r = p, *g = v, *b = t; break;
    case 3: *r = p, *g = q, *b = v; break;
    case 4: *r = t, *g = p, *b = v; break;
    default: *r = v, *g = p, *b = q; break;
    }
}

void rgb_to_hsl(float r, float g, float b, float* h, float* s, float* l) {
    const float hi = std::max({r, g, b});
    const float lo = std::min({r, g, b});
    const float d = hi - lo;
    *l = (hi + lo) / 2;
    if (d <= 0) {
        *h = *s = 0;
        return;
    }
    *s = *l > 0.5f ? d / (2 - hi - lo) : d / (hi + lo);
    float hue;
    // The 6 is one whole turn, added before the division: 1, 0, 0.5 gives 5.5 / 6, about 0.917.
    if (hi == r) hue = (g - b) / d + (g < b ? 6 : 0);
    else if (hi == g) hue = (b - r) / d + 2;
    else hue = (r - g) / d + 4;
    *h = hue / 6;
}
