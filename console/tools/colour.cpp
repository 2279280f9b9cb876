/*
 * Keeps a colour's two descriptions, hue/saturation/intensity and red/green/blue, in step: each
 * setter stores one half and works out the other. The fractional and packed forms are scaled and
 * passed on to the integer setters. Relative offsets are applied to a base colour through both
 * setters in turn, and the comparisons work on hue, saturation and intensity.
 */
#include "console/tools/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A channel moved by a relative offset: down toward 0 by scaling, up toward full by that share
// of the remaining distance.
uint16_t offset_channel(uint16_t channel, float x) {
    // Both directions are clamped, so the result stays within 16 bits. From 40000, an offset of
    // -0.5 gives 20000 and +0.25 gives 40000 + 6383 = 46383.
    if (x < 0) return uint16_t(channel * (x <= -1 ? 0.0 : 1.0 + double(x)));
    if (x > 0) return uint16_t((65535 - channel) * std::min(double(x), 1.0) + channel);
    return channel;
}

// Hues 35000 and 1000 differ by 34000, which becomes -2000, the short way round through 0.
int shorter_arc(int d) { return d > 18000 ? d - 36000 : d < -18000 ? d + 36000 : d; }

}  // namespace

Colour::Colour(uint32_t packed) {
    setRgb(uint16_t(((packed >> 16) & 0xFF) << 8), uint16_t(((packed >> 8) & 0xFF) << 8), uint16_t((packed & 0xFF) << 8));
}

void Colour::setHsv(uint16_t h, uint16_t s, uint16_t v) {
    isNull = 0;
    if (h >= 36001) h = uint16_t(h - 36000);
    hue = h;
    saturation = s;
    intensity = v;
    if (v == 0) {
        red = green = blue = 0;
        return;
    }
    if (s == 0) {
        red = green = blue = v;
        return;
    }
    const double vf = v / 65535.0;
    const uint16_t p = uint16_t(vf * (65535 - s));
    // Hue 36000 would give sector 6 and fall into the default case, which turns out magenta
    // instead of red.
    if (h == 36000) {
        red = v;
        green = blue = p;
        return;
    }
    // Hue 9000 gives 1.5: sector 1 with f = 0.5. At full saturation and intensity that makes red
    // 32767, green 65535 and blue 0.
    const float h6 = float(h / 6000.0);
    const int sector = int(h6);
    const double f = double(h6) - sector;
    const uint16_t q = uint16_t(vf * (65535 - s * f));
    const uint16_t t = uint16_t(float(vf * (65535 - s * (1 - f))));
    switch (sector) {
        case 0: red = v, green = t, blue = p; break;
        case 1: red = q, green = v, blue = p; break;
        case 2: red = p, green = v, blue = t; break;
        case 3: red = p, green = q, blue = v; break;
        case 4: red = t, green = p, blue = v; break;
        default: red = v, green = p, blue = q; break;
    }
}

void Colour::setHsvF(float h, float s, float v) {
    if (h < 0) h += 1;
    setHsv(h > 0 ? uint16_t(h * 36000) : 0, s > 0 ? uint16_t(s * 65535) : 0, v > 0 ? uint16_t(v * 65535) : 0);
}

void Colour::setRgb(uint16_t r, uint16_t g, uint16_t b) {
    isNull = 0;
    red = r, green = g, blue = b;
    if (r == g && g == b) {
        intensity = r;
        saturation = 0;
        return;   // a grey keeps the hue it had
    }
    // The three channels differ here, so neither delta nor hi is zero in the divisions below.
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const double delta = hi - lo;
    intensity = uint16_t(hi);
    saturation = uint16_t(delta / hi * 65535);
    double degrees;
    if (r == hi) degrees = 60 * ((g - b) / delta);
    else if (g == hi) degrees = 60 * ((b - r) / delta + 2);
    else degrees = 60 * ((r - g) / delta + 4);
    if (degrees < 0) degrees += 360;
    hue = uint16_t(degrees * 100);
}

float Colour::hueRadians() const { return float(hue / 36000.0 * 2 * M_PI); }

uint16_t Colour::hue16() const {
    constexpr float scale = 65535.0f / 36000.0f;
    return uint16_t(float(hue) * scale);
}

int Colour::hueDifference(const Colour& other) const {
    if (isNull || other.isNull) return 0;
    return shorter_arc(int(hue) - int(other.hue));
}

bool Colour::isSimilar(const Colour& other) const {
    if (!isNull && !other.isNull && std::abs(shorter_arc(int(hue) - int(other.hue))) > 1023) return false;
    return std::abs(int(intensity) - int(other.intensity)) <= 1023 && std::abs(int(saturation) - int(other.saturation)) <= 1023;
}

// The hue, saturation and intensity offsets come first; the red, green and blue offsets then act
// on the channels that result. Working on a copy lets base be this same colour.
void Colour::applyOffsets(const ColourOffsets& o, const Colour& base) {
    Colour c = base;
    uint16_t h = c.hue;
    if (o.values[0] != 0) {
        double d = double(o.values[0]) + base.hue / 36000.0;
        if (d > 1) d -= 1;
        if (d < 0) d += 1;
        h = uint16_t(d * 36000);
    }
    c.setHsv(h, offset_channel(c.saturation, o.values[1]), offset_channel(c.intensity, o.values[2]));
    c.setRgb(offset_channel(c.red, o.values[3]), offset_channel(c.green, o.values[4]), offset_channel(c.blue, o.values[5]));
    *this = c;
}

// The values are indexed by the enum, and type - 3 takes Cyan, Magenta and Yellow to the slots of
// Red, Green and Blue.
float ColourOffsets::get(Colour::Type type) const {
    if (type >= Colour::Hue && type <= Colour::Blue) return values[type];
    if (type >= Colour::Cyan && type <= Colour::Yellow) return -values[type - 3];
    return 0;
}

void ColourOffsets::set(Colour::Type type, float value) {
    if (type >= Colour::Hue && type <= Colour::Blue) values[type] = value;
    else if (type >= Colour::Cyan && type <= Colour::Yellow) values[type - 3] = -value;
}

void ColourOffsets::reset() { std::fill(values, values + 6, 0.0f); }
