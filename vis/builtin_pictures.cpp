#include "vis/builtin_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include <QColor>

namespace Vis {

namespace {

constexpr int side = 512;

// A white disc whose alpha follows `alpha` of the distance from the centre (1 at the rim).
QImage radial(const std::function<float(float)>& alpha) {
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const float dx = (float(x) + 0.5f) / side * 2 - 1, dy = (float(y) + 0.5f) / side * 2 - 1;
            const float a = std::clamp(alpha(std::sqrt(dx * dx + dy * dy)), 0.0f, 1.0f);
            const int v = int(std::lround(a * 255));
            row[x] = qRgba(v, v, v, v);
        }
    }
    return image;
}

// Soft edges a few pixels wide, so the light's rim never steps.
float edge(float r, float at, float width) { return std::clamp((at - r) / width, 0.0f, 1.0f); }

// Ring `k` (1 innermost) of `n` equal rings filling the disc.
QImage ring(int k, int n) {
    const float inner = float(k - 1) / float(n), outer = float(k) / float(n) * 0.98f;
    return radial([=](float r) { return std::min(edge(r, outer, 0.02f), k == 1 ? 1.0f : edge(-r, -inner, 0.02f)); });
}

QImage plain(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// The program's name in a 5 x 7 pixel face, each dot a 6-pixel block of half-transparent white
// on a clear 256 x 64 ground: drawn without fonts, so it looks the same on every machine.
QImage watermark() {
    static const char* const glyphs[][7] = {
        {"01110", "10001", "10001", "10001", "10101", "10010", "01101"},   // Q
        {"10001", "10001", "10001", "10001", "10001", "10001", "01110"},   // U
        {"01110", "00100", "00100", "00100", "00100", "00100", "01110"},   // I
        {"10000", "10000", "10000", "10000", "10000", "10000", "11111"},   // L
        {"10000", "10000", "10000", "10000", "10000", "10000", "11111"},   // L
        {"01110", "10001", "10001", "10001", "10001", "10001", "01110"},   // O
        {"10001", "11001", "10101", "10011", "10001", "10001", "10001"},   // N
    };
    constexpr int dot = 6, left = 5, top = 11;
    QImage image(256, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int g = 0; g < 7; ++g)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (glyphs[g][row][col] != '1') continue;
                const int x0 = left + (g * 6 + col) * dot, y0 = top + row * dot;
                for (int y = y0; y < y0 + dot; ++y)
                    for (int x = x0; x < x0 + dot; ++x) image.setPixel(x, y, qRgba(255, 255, 255, 128));
            }
    return image;
}

const std::map<QString, std::function<QImage()>>& painters() {
    static const std::map<QString, std::function<QImage()>> table = {
        // A hard-edged spot, a wash even in its middle and fading over its outer half, a narrow beam
        // bright at its core.
        {":/HiResSpot.png", [] { return radial([](float r) { return edge(r, 0.96f, 0.04f); }); }},
        {":/HiResWash.png", [] {
             return radial([](float r) {
                 if (r >= 1) return 0.0f;
                 const float c = std::cos(std::max(0.0f, r - 0.45f) / 0.55f * 1.5707964f);
                 return c * c;
             });
         }},
        {":/HiResBeam.png", [] { return radial([](float r) { return std::exp(-r * r * 6.0f) * edge(r, 0.98f, 0.04f); }); }},
        {":/TransBack.png", [] { return plain(1024, 512, QColor(0, 0, 0, 0), QImage::Format_ARGB32); }},
        {":/WaterMark", watermark},
        {":/BeamRing4-1.png", [] { return ring(1, 4); }},
        {":/BeamRing4-2.png", [] { return ring(2, 4); }},
        {":/BeamRing4-3.png", [] { return ring(3, 4); }},
        {":/BeamRing4-4.png", [] { return ring(4, 4); }},
        {":/BeamRing3-1.png", [] { return ring(1, 3); }},
        {":/BeamRing3-2.png", [] { return ring(2, 3); }},
        {":/BeamRing3-3.png", [] { return ring(3, 3); }},
        {":/BeamRing2-1.png", [] { return ring(1, 2); }},
        {":/BeamRing2-2.png", [] { return ring(2, 2); }},
        {":/WhiteForLens.png", [] { return plain(side, side, Qt::white); }},
        {":/images/wallback.png", [] { return plain(1, 1, QColor(74, 74, 79)); }},
        {":/images/walltop.png", [] { return plain(1, 1, QColor(43, 43, 46)); }},
        {":/images/wallbofr.png", [] { return plain(1, 1, QColor(87, 87, 92)); }},
        {":/images/wallside.png", [] { return plain(1, 1, QColor(48, 48, 51)); }},
        {":/colours/black.png", [] { return plain(1, 1, QColor(0, 0, 0)); }},
        {":/colours/grey05.png", [] { return plain(1, 1, QColor(13, 13, 13)); }},
        {":/colours/grey10.png", [] { return plain(1, 1, QColor(25, 25, 25)); }},
        {":/colours/grey15.png", [] { return plain(1, 1, QColor(38, 38, 38)); }},
        {":/colours/grey20.png", [] { return plain(1, 1, QColor(51, 51, 51)); }},
        {":/colours/grey60.png", [] { return plain(1, 1, QColor(153, 153, 153)); }},
        {":/colours/grey80.png", [] { return plain(1, 1, QColor(204, 204, 204)); }},
        {":/colours/white.png", [] { return plain(1, 1, QColor(255, 255, 255)); }},
        {":/colours/red.png", [] { return plain(1, 1, QColor(255, 0, 0)); }},
        {":/colours/orange.png", [] { return plain(1, 1, QColor(255, 128, 0)); }},
        {":/colours/green.png", [] { return plain(1, 1, QColor(0, 255, 0)); }},
        {":/colours/datumblue.png", [] { return plain(1, 1, QColor(60, 60, 255)); }},
    };
    return table;
}

}  // namespace

QImage builtin_picture(const QString& name) {
    const auto painter = painters().find(name);
    if (painter == painters().end()) return {};
    // Drawn once per program: every texture release asks for the whole set again.
    static std::mutex mutex;
    static std::map<QString, QImage> drawn;
    std::lock_guard hold(mutex);
    QImage& picture = drawn[name];
    if (picture.isNull()) picture = painter->second();
    return picture;
}

QImage load_picture(const QString& path) {
    QImage picture = builtin_picture(path);
    return picture.isNull() ? QImage(path) : picture;
}

}  // namespace Vis
