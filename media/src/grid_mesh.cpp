#include "media/src/grid_mesh.h"

#include <cstddef>

Mesh::Mesh(uint32_t columns, uint32_t rows) : columns_(columns), rows_(rows) {}

void Mesh::resize(uint32_t columns, uint32_t rows) {
    columns_ = columns;
    rows_ = rows;
    triangles_.assign(size_t(columns_) * rows_ * 12, 0.0f);
    points_.resize(columns_ + 1);
    for (auto& column : points_) column.resize(rows_ + 1);
}

void Mesh::setRect(double x0, double y0, double width, double height) {
    // The steps are summed in extended precision, so the far edge lands on x0 + width.
    const long double step_x = static_cast<long double>(width) / columns_, step_y = static_cast<long double>(height) / rows_;
    long double x = x0;
    for (auto& column : points_) {
        long double y = y0;
        for (GridPoint& p : column) {
            p = {double(x), double(y)};
            y += step_y;
        }
        x += step_x;
    }
    update();
}

void Mesh::update() {
    // Nothing to build before resize has made the points and the buffer.
    if (columns_ == 0 || triangles_.size() < size_t(columns_) * rows_ * 12 || points_.size() < columns_ + 1) return;
    float* out = triangles_.data();
    auto put = [&out](const GridPoint& p) {
        *out++ = float(p.x);
        *out++ = float(p.y);
    };
    for (uint32_t i = 0; i < columns_; ++i)
        for (uint32_t j = 0; j < rows_; ++j) {
            put(points_[i][j]);
            put(points_[i][j + 1]);
            put(points_[i + 1][j]);
            put(points_[i + 1][j]);
            put(points_[i][j + 1]);
            put(points_[i + 1][j + 1]);
        }
}
