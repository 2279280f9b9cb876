#pragma once
// Reading a grabbed window at known pixels: exact colours, and counts of glyph pixels (near white,
// or near a colour, since glyph edges blend) inside a rectangle.
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

inline QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

// Pixels near white (antialiased glyphs) inside the rectangle.
inline int count_whitish(const QImage& image, const QRect& rect) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++n;
        }
    return n;
}

// Pixels within a few steps of the colour (glyph edges blend) inside the rectangle.
inline int count_near(const QImage& image, const QRect& rect, QRgb colour) {
    const QColor want(colour);
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
                std::abs(c.blue() - want.blue()) < 40)
                ++n;
        }
    return n;
}
