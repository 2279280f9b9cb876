#pragma once
// The console's colour conversions, for the wand, the programmer's colour operations and the
// colour window alike: HSL with every component 0..1 against RGB 0..255, and HSV against RGB 0..1
// with the hue in degrees on the console's own origin, where hue 0 is the standard hue 180 (cyan).
namespace remote_colour {

// The HSV results in their wire order.
struct HsvColour {
    double value, saturation, hue;
};
struct BgrColour {
    double blue, green, red;
};

double hsl_hue_component(double p, double q, double t);
void hsl_to_rgb(double hue, double saturation, double lightness, int* red, int* green, int* blue);
void rgb_to_hsl(int red, int green, int blue, double* hue, double* saturation, double* lightness);
HsvColour rgb_to_hsv(double red, double green, double blue);
BgrColour hsv_to_rgb(double hue, double saturation, double value);

}  // namespace remote_colour
