// A console grid laid over the points where the selected fixtures' beams meet a plane: each
// fixture gets the free cell nearest its hit point, the nearest claim winning a contested cell.
#include "vis/grid_from_plane.h"

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include <QRectF>

#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "vis/room.h"

namespace Vis {

const char* grid_error_text(GridError e) {
    switch (e) {
        case NoFixtures: return "There are no selected fixtures pointing at the stage.";
        case BeamsTooClose: return "The fixture beams are too close together, try a bigger grid.";
        case BadGridNumber: return "Cannot create that grid number.";
        case BadGridSize: return "Cannot create a grid of that size.";
        case GridNotCreated: return "Out of space for grid data";
        default: return "";
    }
}

namespace {

struct CellCandidate {
    uint64_t cell;
    float distance;
};

struct Request {
    uint32_t hit;
    float distance;
};

// One selected fixture whose beam meets the plane.
struct PlaneHit {
    uint32_t head;
    double u, v;
    std::vector<CellCandidate> candidates;
    bool assigned = false;
};

// One cell of the grid: this pass's requests and the head it was given (0 = free).
struct PlaneCell {
    std::vector<Request> requests;
    uint32_t head = 0;
};

}  // namespace

GridError Room::createGridFromPlane(uint gridNo, const QSize& gridSize, const QVector3D& gridPos, const QMatrix4x4& gridRot) {
    if (gridNo - 1 > max_grid_number - 1) return BadGridNumber;
    const int columns = gridSize.width(), rows = gridSize.height();
    // No cells would leave every hit without a cell to index.
    if (columns <= 0 || rows <= 0) return BadGridSize;
    const uint64_t cells = uint64_t(columns) * uint64_t(rows);
    const QMatrix4x4 inverse = gridRot.inverted();
    const QVector3D normal = transformPoint(gridRot, QVector3D(0, 1, 0));

    std::vector<PlaneHit> hits;
    for (const uint32_t id : objectIds()) {
        RoomObject* o = object(id);
        Element* body = o->elementByNumber(0);
        if (!body || !(body->flags & 2)) continue;
        const BeamHit h = body->beamHitOnPlane(gridPos, normal, inverse);
        if (!h.hit) continue;
        const ChannelSlot* s = slot_of(body->firstChannel());
        hits.push_back({s ? s->head_number : 0, h.x, h.z, {}, false});
    }
    if (hits.empty()) return NoFixtures;

    QRectF bounds(hits[0].u - 0.1, hits[0].v - 0.1, 0.2, 0.2);
    for (size_t i = 1; i < hits.size(); ++i) bounds = bounds.united(QRectF(hits[i].u, hits[i].v, 0.1, 0.1));
    const double cell_w = bounds.width() / columns, cell_h = bounds.height() / rows;
    auto contains = [&](double x, double y) {
        return x >= bounds.left() && x <= bounds.right() && y >= bounds.top() && y <= bounds.bottom();
    };
    for (PlaneHit& h : hits) {
        const double c0 = std::trunc((h.u - bounds.x()) / cell_w), r0 = std::trunc((h.v - bounds.y()) / cell_h);
        for (int dc = 0; dc < 2; ++dc)
            for (int dr = 0; dr < 2; ++dr) {
                const double cx = bounds.x() + (c0 + dc + 0.5) * cell_w, cy = bounds.y() + (r0 + dr + 0.5) * cell_h;
                if (!contains(cx, cy)) continue;
                const uint64_t col = uint64_t(std::trunc((cx - bounds.x()) / cell_w));
                const uint64_t row = uint64_t(std::trunc((cy - bounds.y()) / cell_h));
                h.candidates.push_back({row * uint64_t(columns) + col, float(std::hypot(cx - h.u, cy - h.v))});
            }
    }

    // Only cells some hit can reach are ever requested or given a head, so only those are held
    // (by index, in index order): a grid of millions of cells then costs no more than a small one.
    std::map<uint64_t, PlaneCell> plane;
    for (const PlaneHit& h : hits)
        for (const CellCandidate& c : h.candidates) plane[c.cell];
    while (!hits.empty()) {
        for (auto& [index, c] : plane) c.requests.clear();
        for (uint32_t i = 0; i < hits.size(); ++i) {
            if (hits[i].candidates.empty()) return BeamsTooClose;
            const CellCandidate* best = &hits[i].candidates.front();
            for (const CellCandidate& c : hits[i].candidates)
                if (c.distance < best->distance) best = &c;
            plane[best->cell].requests.push_back({i, best->distance});
        }
        for (auto& [index, cell] : plane) {
            if (cell.head != 0 || cell.requests.empty()) continue;
            const Request* best = &cell.requests.front();
            for (const Request& r : cell.requests)
                if (r.distance < best->distance) best = &r;
            // A body without console channels gives head 0: its cell still reads as free.
            cell.head = hits[best->hit].head;
            hits[best->hit].assigned = true;
        }
        std::erase_if(hits, [](const PlaneHit& h) { return h.assigned; });
        for (PlaneHit& h : hits)
            std::erase_if(h.candidates, [&](const CellCandidate& c) { return plane[c.cell].head != 0; });
    }

    // A console grid is at most 65535 cells each way: a larger size cannot be made.
    if (columns > 0xFFFF || rows > 0xFFFF || !resize_grid(gridNo, uint16_t(columns), uint16_t(rows)) ||
        !grid_table[gridNo])
        return GridNotCreated;
    Grid* grid = grid_table[gridNo];
    for (uint64_t i = 0; i < cells; ++i) {
        const auto at = plane.find(i);
        if (at != plane.end() && at->second.head) set_grid_cell(grid, uint32_t(i), at->second.head, 0, 0, 0, 0);
        else clear_grid_cell(grid, uint32_t(i));
    }
    return NoError;
}

}  // namespace Vis
