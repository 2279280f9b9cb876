#pragma once
// The colour picker's colour: hue, saturation and intensity and 16-bit red, green and blue held
// together, each setter recomputing the other half with the picker's own integer arithmetic
// (everything truncates toward zero), so the wheel, faders, gels and the programmer all get the
// same numbers. The console's floating-point conversions (core/remote/remote_colour.h) round
// differently and stay separate.
#include <cstdint>

struct Colour {
    enum Type { Hue, Saturation, Intensity, Red, Green, Blue, Cyan, Magenta, Yellow };

    uint8_t isNull = 1;
    uint16_t hue = 0;          // hundredths of a degree, 0..36000 (36000 is the same as 0)
    uint16_t saturation = 0;
    uint16_t intensity = 0;
    uint16_t red = 0, green = 0, blue = 0;

    Colour() = default;
    Colour(uint16_t r, uint16_t g, uint16_t b) { setRgb(r, g, b); }
    // 0xRRGGBB; each byte becomes its high byte (255 -> 65280).
    explicit Colour(uint32_t packed);
    // Hue, saturation and intensity as fractions 0..1.
    Colour(float h, float s, float v) { setHsvF(h, s, v); }

    void setHsv(uint16_t h, uint16_t s, uint16_t v);
    void setHsvF(float h, float s, float v);
    void setRgb(uint16_t r, uint16_t g, uint16_t b);
    void setCmy(uint16_t c, uint16_t m, uint16_t y) { setRgb(uint16_t(65535 - c), uint16_t(65535 - m), uint16_t(65535 - y)); }

    double hueF() const { return hue / 36000.0; }
    float hueRadians() const;
    uint16_t hue16() const;
    double saturationF() const { return saturation / 65535.0; }
    double intensityF() const { return intensity / 65535.0; }
    double redF() const { return red / 65535.0; }
    double greenF() const { return green / 65535.0; }
    double blueF() const { return blue / 65535.0; }
    double cyanF() const { return (65535 - red) / 65535.0; }
    double magentaF() const { return (65535 - green) / 65535.0; }
    double yellowF() const { return (65535 - blue) / 65535.0; }

    int hueDifference(const Colour& other) const;
    bool isGrey() const { return red == green && green == blue; }
    bool isSimilar(const Colour& other) const;
    bool operator==(const Colour& o) const {
        // Only hue, saturation and intensity count; a null colour holds zeros there.
        return (isNull && o.isNull) || (hue == o.hue && saturation == o.saturation && intensity == o.intensity);
    }
    bool operator!=(const Colour& o) const { return !(*this == o); }

    void applyOffsets(const struct ColourOffsets& offsets, const Colour& base);
};

// The relative mode's six signed fractions (hue a fraction of a turn); cyan, magenta and yellow
// are the red, green and blue offsets negated.
struct ColourOffsets {
    float values[6] = {};
    float get(Colour::Type type) const;
    void set(Colour::Type type, float value);
    void reset();
};
