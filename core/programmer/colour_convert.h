#pragma once
// Colour conversions between red, green and blue (0..1) and hue (degrees 0..360), saturation and
// value (0..1).
void rgb_to_hsv(float r, float g, float b, float* h, float* s, float* v);
void hsv_to_rgb(float h, float s, float v, float* r, float* g, float* b);
// The standard RGB to HSL: hue, saturation and lightness each 0..1.
void rgb_to_hsl(float r, float g, float b, float* h, float* s, float* l);
