/*
 * Converts colours between RGB and HSL or HSV by arithmetic alone, with no state kept between
 * calls. hsl_to_rgb reads its three channels off one curve, hsl_hue_component, at hues a third of
 * a circle apart, and rgb_to_hsl goes the other way. The HSV pair works in sixths of the circle
 * and shifts the hue by 180 degrees out and back, so both must keep the same shift.
 */
#include "core/remote/remote_colour.h"

#include <algorithm>
#include <cmath>

namespace remote_colour {

double hsl_hue_component(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (6 * t < 1) return p + (q - p) * 6 * t;
    if (2 * t < 1) return q;
    if (3 * t < 2) return p + (q - p) * (0.6666666 - t) * 6;
    return p;
}

void hsl_to_rgb(double hue, double saturation, double lightness, int* red, int* green, int* blue) {
    if (saturation == 0) {
        *red = *green = *blue = int(lightness * 255);
        return;
    }
    // Pure red (hue 0, saturation 1, lightness 0.5) gives q = 1 and p = 0; red then reads q, green
    // and blue read p: 255, 0, 0.
    const double q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    *red = int(hsl_hue_component(p, q, hue + 0.3333333) * 255);
    *green = int(hsl_hue_component(p, q, hue) * 255);
    *blue = int(hsl_hue_component(p, q, hue - 0.3333333) * 255);
}

void rgb_to_hsl(int red, int green, int blue, double* hue, double* saturation, double* lightness) {
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    *lightness = (max + min) / 2;
    if (max == min) {
        *hue = *saturation = 0;
        return;
    }
    const double d = max - min;
    *saturation = *lightness < 0.5 ? d / (max + min) : d / (2 - max - min);
    // The halves cancel in the differences below: yellow (255, 255, 0) has dr = dg = 0.5 and db =
    // 0.667, so hue 0.167.
    const double dr = (d / 2 + (max - r) / 6) / d, dg = (d / 2 + (max - g) / 6) / d, db = (d / 2 + (max - b) / 6) / d;
    double h;
    if (r == max) h = db - dg;
    else if (g == max) h = 0.3333333 + dr - db;
    else h = 0.6666666 + dg - dr;
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    *hue = h;
}

HsvColour rgb_to_hsv(double red, double green, double blue) {
    const double max = std::max({red, green, blue}), min = std::min({red, green, blue});
    const double delta = max - min;
    double hue = 180;
    // Grey keeps hue 180; the relative test also stops rounding noise from passing for a hue.
    if (delta * 1e12 > std::min(std::fabs(max), std::fabs(min))) {
        double sector;
        if (red == max) sector = (green - blue) / delta + (green < blue ? 6 : 0);
        else if (green == max) sector = (blue - red) / delta + 2;
        else sector = (red - green) / delta + 4;
        hue = sector * 60 + 180;
        if (hue >= 360) hue -= 360;
    }
    return HsvColour{max, max > 0 ? delta / max : 0, hue};
}

BgrColour hsv_to_rgb(double hue, double saturation, double value) {
    float h = float(hue) + 180.0f;
    if (h >= 360.0f) h -= 360.0f;
    const double sector = std::floor(h / 60.0);
    // A hue below -180 is still negative after the shift and comes out black.
    if (sector < 0) return BgrColour{0, 0, 0};
    const double f = h / 60.0 - sector;
    const double p = value * (1 - saturation), q = value * (1 - f * saturation), t = value * (1 - (1 - f) * saturation);
    switch (int(sector) % 6) {
    case 0: return BgrColour{p, t, value};
    case 1: return BgrColour{p, value, q};
    case 2: return BgrColour{t, value, p};
    case 3: return BgrColour{value, q, p};
    case 4: return BgrColour{value, p, t};
    default: return BgrColour{q, p, value};
    }
}

}  // namespace remote_colour
