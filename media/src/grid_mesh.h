#pragma once
// A grid of columns x rows cells: (columns + 1) x (rows + 1) points and two triangles per cell, the
// shape the drawing steps and the keystone correction share.
#include <cstdint>
#include <vector>

struct GridPoint {
    double x = 0, y = 0;
};

class Mesh {
public:
    // Columns and rows only: no points and no triangles until resize.
    Mesh(uint32_t columns, uint32_t rows);

    uint32_t columns() const { return columns_; }
    uint32_t rows() const { return rows_; }
    // Sizes the triangle array for columns x rows cells and the point grid to match: points
    // that remain keep their places, new ones start at (0, 0).
    void resize(uint32_t columns, uint32_t rows);
    // A regular grid from (x0, y0) over width x height, each point a step on from the last.
    void setRect(double x0, double y0, double width, double height);
    // Writes two triangles of 6 floats each per cell, column by column.
    void update();

    GridPoint& point(uint32_t i, uint32_t j) { return points_[i][j]; }
    const GridPoint& point(uint32_t i, uint32_t j) const { return points_[i][j]; }
    const float* triangles() const { return triangles_.data(); }
    // Bytes of the triangle array: 48 per cell.
    int triangleBytes() const { return int(triangles_.size() * sizeof(float)); }
    int vertexCount() const { return int(columns_ * rows_ * 6); }

private:
    uint32_t columns_, rows_;
    std::vector<std::vector<GridPoint>> points_;
    std::vector<float> triangles_;
};
