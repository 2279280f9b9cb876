#pragma once
// A grid of columns x rows cells: (columns + 1) x (rows + 1) points and two triangles per cell, the
// shape the drawing steps and the keystone correction share.
#include <cstdint>
#include <vector>

struct GridPoint {
    double x = 0, y = 0;
};

class GridMesh {
public:
    GridMesh(uint32_t columns, uint32_t rows);

    uint32_t columns() const { return columns_; }
    uint32_t rows() const { return rows_; }
    // Sizes the point grid and the triangle array for the current columns and rows.
    void allocate();
    // A regular grid from (x0, y0) over width x height.
    void setRectangle(double x0, double y0, double width, double height);
    // Whether the points, as the triangles carry them (floats), are those of that regular grid.
    bool isRectangle(double x0, double y0, double width, double height) const;
    // Writes two triangles of 6 floats each per cell, column by column.
    void rebuildTriangles();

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
