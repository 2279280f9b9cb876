#pragma once
// Fixture styles 0 to 15: the built-in body and lens sizes of plain fixtures and the pattern in
// which an element's lens cells lie on the head.
#include <cstdint>
#include <vector>

#include <QVector3D>

namespace Vis {

struct StyleBody {
    float lensDepth, width, height, depth;
};

// Scaled by size when it is not 0, the fixed sizes when it is; zeros for styles above 15.
StyleBody fixtureStyleBody(float size, uint32_t style);
float fixtureStyleLensRadius(float width, uint32_t style);
// Cell positions in head coordinates (y 0). cellOrder bit 0: columns from the last towards -x;
// bit 1: rows from the first towards +z; bit 2: column-major; bit 3: serpentine.
std::vector<QVector3D> fixtureStyleCells(uint32_t style, const QVector3D& headSize, int32_t columns, int32_t rows,
                                         uint32_t cellOrder);

}  // namespace Vis
