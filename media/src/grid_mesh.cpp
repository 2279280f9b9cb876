#include "media/src/grid_mesh.h"

#include <cstddef>

Mesh::Mesh(uint32_t columns, uint32_t rows) : columns_(columns), rows_(rows) { resize(columns, rows); }

void Mesh::resize(uint32_t columns, uint32_t rows) {
    columns_ = columns;
    rows_ = rows;
    triangles_.assign(size_t(columns_) * rows_ * 12, 0.0f);
    points_.resize(columns_ + 1);
    for (auto& column : points_) column.resize(rows_ + 1);
}

void Mesh::setRect(double x0, double y0, double width, double height) {
    for (uint32_t i = 0; i <= columns_; ++i)
        for (uint32_t j = 0; j <= rows_; ++j)
            points_[i][j] = {x0 + i * width / columns_, y0 + j * height / rows_};
    update();
}

bool Mesh::isRectangle(double x0, double y0, double width, double height) const {
    for (uint32_t i = 0; i <= columns_; ++i)
        for (uint32_t j = 0; j <= rows_; ++j) {
            const GridPoint& p = points_[i][j];
            if (float(p.x) != float(x0 + i * width / columns_) || float(p.y) != float(y0 + j * height / rows_)) return false;
        }
    return true;
}

void Mesh::update() {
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
