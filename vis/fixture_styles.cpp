/*
 * Gives plain fixtures their built-in proportions and places the lens cells of a head. The
 * functions keep no state and meet through the style number and the sizes passed in: the template
 * code takes a body from the first and doubles the radius the second derives from that body's
 * width to get a lens opening. Cells lie in the x-z plane, and styles 1 and 8 are the ones with a
 * computed grid.
 */
#include "vis/fixture_styles.h"

namespace Vis {

StyleBody fixtureStyleBody(float x, uint32_t s) {
    if (s > 15) return {0, 0, 0, 0};
    // The factors are the fixed sizes divided by the fixed height, so both forms have the same
    // shape: style 1 at height 0.25 gets width 0.6 * 0.25 = 0.15, the fixed value.
    auto scaled = [x](float lens, float width, float depth) { return StyleBody{lens * x, width * x, x, depth * x}; };
    switch (s) {
        case 1: case 2: return x != 0 ? scaled(0.5f, 0.6f, 0.6f) : StyleBody{0.125f, 0.15f, 0.25f, 0.15f};
        case 10: return x != 0 ? scaled(0.57f, 0.34f, 0.34f) : StyleBody{0.29127f, 0.17374f, 0.511f, 0.17374f};
        case 11: return x != 0 ? scaled(0.55f, 0.48f, 0.48f) : StyleBody{0.23375f, 0.204f, 0.425f, 0.204f};
        case 12: return x != 0 ? scaled(0.3f, 0.73f, 0.73f) : StyleBody{0.084f, 0.2044f, 0.28f, 0.2044f};
        case 13: return x != 0 ? scaled(0.55f, 0.44f, 0.44f) : StyleBody{0.1892f, 0.15136f, 0.344f, 0.15136f};
        case 14: return x != 0 ? scaled(0.55f, 0.82f, 0.82f) : StyleBody{0.13475f, 0.2009f, 0.245f, 0.2009f};
        case 15: return x != 0 ? scaled(0.5f, 4.0f, 5.0f) : StyleBody{0.05f, 0.4f, 0.1f, 0.5f};
        default: return x != 0 ? StyleBody{0.5f * x, 0, 0, 0} : StyleBody{0, 0, 0, 0};
    }
}

float fixtureStyleLensRadius(float width, uint32_t s) {
    if (s == 1 || s == 2 || (s >= 10 && s <= 14)) return width / 2;
    if (s == 15) return width * 0.25f * 0.57f;
    return 0;
}

std::vector<QVector3D> fixtureStyleCells(uint32_t s, const QVector3D& size, int32_t a, int32_t b, uint32_t order) {
    const float w = size.x(), d = size.z();
    if (s > 15) return {};
    if (s == 2) return std::vector<QVector3D>(a > 0 && b > 0 ? size_t(a) * size_t(b) : 0, QVector3D());
    if (s == 15) return {{w / 4, 0, -0.1f * d}, {-w / 4, 0, -0.1f * d}, {w / 4, 0, 0.3f * d}, {-w / 4, 0, 0.3f * d}};
    if (s != 1 && s != 8) return {QVector3D()};
    if (a <= 0 || b <= 0) return {};

    float px, pz, x0, x1, z0, z1;
    if (s == 1) {
        px = w / float(a);
        pz = d / float(b);
        x0 = 0;
        z0 = 0;
    } else {
        // Style 8 divides by the gaps between cells, and by at least 1 so that a single column or
        // row cannot divide by zero. Five rows over a depth of 1 lie 0.25 apart, where style 1
        // would put them 0.2 apart.
        px = w / float(a - 1 < 1 ? 1 : a - 1);
        pz = d / float(b - 1 < 1 ? 1 : b - 1);
        x0 = -px / 2;
        z0 = -pz / 2;
    }
    x1 = float(a - 1) * px;
    z1 = float(b - 1) * pz;

    // Each axis: its start and step in the current direction.
    const bool x_back = order & 1, z_forward = order & 2, column_major = order & 4, serpentine = order & 8;
    float xs = x_back ? x1 : x0, xstep = x_back ? -px : px;
    float zs = z_forward ? z0 : z1, zstep = z_forward ? pz : -pz;

    std::vector<QVector3D> cells;
    cells.reserve(size_t(a) * size_t(b));
    if (!column_major) {
        float z = zs;
        for (int32_t row = 0; row < b; ++row) {
            float x = xs;
            for (int32_t col = 0; col < a; ++col) {
                cells.emplace_back(x, 0, z);
                x += xstep;
            }
            z += zstep;
            // A serpentine row runs back from the far end of the reversed direction.
            if (serpentine) {
                // The step is flipped first because its new sign picks the next start. With style
                // 1 and three columns at pitch 0.1, a row running 0, 0.1, 0.2 is followed by one
                // that starts at x1 = 0.2.
                xstep = -xstep;
                xs = xstep > 0 ? x0 : x1;
            }
        }
    } else {
        float x = xs;
        for (int32_t col = 0; col < a; ++col) {
            float z = zs;
            for (int32_t row = 0; row < b; ++row) {
                cells.emplace_back(x, 0, z);
                z += zstep;
            }
            x += xstep;
            if (serpentine) {
                zstep = -zstep;
                zs = zstep > 0 ? z0 : z1;
            }
        }
    }
    return cells;
}

}  // namespace Vis
