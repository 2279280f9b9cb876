// CREATE GRID of the plot box: a pixel-map grid with a cell for every plotted head, laid out as
// on the plot, in the smallest grid that keeps them apart.
#include "core/show/grid_store.h"
#include "hosted/plot_box.h"

#include <algorithm>
#include <cmath>

#include "console/setup/outputs_window.h"
#include "console/windows/window_messages.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/free_numbers.h"
#include "vis/plot/plot_view.h"
#include "vis/plot/scene.h"

namespace {

// Both the size at which the search starts and the limit for the table of taken cells, whose last
// index is 99 * 100 + 99 = 9999.
constexpr int max_side = 100;

// Cells for a size, or false when two entries share one.
bool place(const std::vector<PlotGridPoint>& points, const QRectF& r, int columns, int rows, std::vector<uint32_t>* cells) {
    std::vector<uint8_t> taken(size_t(max_side * max_side), 0);
    if (cells) cells->clear();
    for (const PlotGridPoint& p : points) {
        // The point's share of the height, scaled to rows and cut to a whole number. A flat
        // rectangle puts everything in row 0 instead of dividing by zero.
        int row = r.height() > 0 ? int(std::trunc(float(rows * (p.y - r.y()) / r.height()))) : 0;
        int column = r.width() > 0 ? int(std::trunc(float(columns * (p.x - r.x()) / r.width()))) : 0;
        // A point on the far edge comes out as rows, one too many, and is pulled back into the
        // last row. Points outside the rectangle also end in a border cell.
        row = std::clamp(row, 0, rows - 1);
        column = std::clamp(column, 0, columns - 1);
        const int cell = row * columns + column;
        // Leaves cells only partly filled, so they count only after a true result.
        if (taken[size_t(cell)]) return false;
        taken[size_t(cell)] = 1;
        if (cells) cells->push_back(uint32_t(cell));
    }
    return true;
}

}  // namespace

PlotGridFit fit_plot_grid(const std::vector<PlotGridPoint>& points, const QRectF& r) {
    PlotGridFit fit;
    int columns = max_side, rows = max_side;
    if (!place(points, r, columns, rows, nullptr)) return fit;
    // The two sides take turns shrinking by one. A side is done when it reaches 1 or when a step
    // makes two points share a cell, and that step is undone. Points at 0, 0.5 and 1 of the width
    // stop at 3 columns, as with 2 the last two both land in column 1.
    bool rows_done = false, columns_done = false, try_rows = true;
    while (!rows_done || !columns_done) {
        // Once one side is done, the other gets every turn.
        if (rows_done) try_rows = false;
        if (columns_done) try_rows = true;
        int& side = try_rows ? rows : columns;
        bool& done = try_rows ? rows_done : columns_done;
        if (side <= 1) {
            done = true;
        } else {
            --side;
            if (!place(points, r, columns, rows, nullptr)) {
                ++side;
                done = true;
            }
        }
        try_rows = !try_rows;
    }
    fit.columns = columns;
    fit.rows = rows;
    // The cells come out in the order of the points, which createGrid relies on when it pairs them
    // by index.
    place(points, r, columns, rows, &fit.cells);
    return fit;
}

void PlotBox::createGrid() {
    if (!scene_) return;
    std::vector<PlotGridPoint> points;
    for (const Plot::HeadPlotPosition& h : scene_->headPositions()) points.push_back({uint32_t(h.channel), h.x, h.y});
    const uint32_t g = find_free_grid_number(1);
    if (g == 0) {
        show_message("No free grids", true);
        return;
    }
    const PlotGridFit fit = fit_plot_grid(points, scene_->sceneRect());
    // No columns means that even the largest grid had a shared cell. This is checked before
    // resize_grid, so a failed fit leaves no grid behind.
    if (fit.columns == 0) {
        show_message("Could not fit into grid", true);
        return;
    }
    resize_grid(g, uint16_t(fit.columns), uint16_t(fit.rows));
    for (size_t i = 0; i < points.size(); ++i)
        if (Grid* grid = grid_table[g]) set_grid_cell_from_channel(grid, fit.cells[i], points[i].channel, 0, false, 0);
    show_message(QStringLiteral("Created Grid %1").arg(g).toUtf8().constData(), false);
    open_outputs_grid_view(uint16_t(g));
    post_window_message(1, 273, 302, 0);
}
