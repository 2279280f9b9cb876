/*
 * Keeps vertices and indices in CPU lists, fills them with the built-in shapes and copies them
 * whole into two GL buffers. Shapes are added in pairs of calls: appendVertices gives the base
 * that appendIndices needs, and the offset that returns goes into a DrawRange. The range mergers
 * rewrite indices in place, so like a reset they reach the GPU only through a later upload, which
 * in turn needs createBuffers first.
 */
#include "vis/geometry_buffer.h"

#include <algorithm>

#include <QOpenGLBuffer>

#include "core/input/console_log.h"

namespace Vis {

namespace {

Vertex vertex(float x, float y, float z, float u = 0, float v = 0) {
    Vertex out;
    out.position[0] = x, out.position[1] = y, out.position[2] = z;
    out.texCoord[0] = u, out.texCoord[1] = v;
    return out;
}

// Takes the pointer by reference and nulls it, so a repeated call does nothing.
void delete_buffer(QOpenGLBuffer*& b) {
    if (!b) return;
    b->destroy();
    delete b;
    b = nullptr;
}

// The caller owns the result. A buffer that could not be created is still returned; it shows
// later, when binding it fails.
QOpenGLBuffer* make_buffer(QOpenGLBuffer::Type type, bool dynamic) {
    auto* b = new QOpenGLBuffer(type);
    b->create();
    if (b->bind()) {
        b->setUsagePattern(dynamic ? QOpenGLBuffer::DynamicDraw : QOpenGLBuffer::StaticDraw);
        b->release();
    }
    return b;
}

// The cube [-1,1]^3: ten corners and face centres, its 36 triangle indices by face pair, and the
// cube with its +Z face fanned from the centre.
const uint32_t cube_indices[36] = {2, 1, 0, 3, 0, 1, 4, 6, 5, 7, 5, 6, 1, 4, 3, 5, 3, 4,
                                   6, 2, 7, 0, 7, 2, 4, 2, 6, 1, 2, 4, 7, 0, 5, 5, 0, 3};
// Four triangles meet in vertex 9, the centre of the +Z face; the other five faces have two each,
// which makes 14 triangles or 42 indices.
const uint32_t fanned_indices[42] = {0, 1, 2, 3, 4, 1, 5, 6, 4, 6, 2, 9, 7, 2, 6, 5, 0, 7, 1, 0, 3,
                                     4, 6, 9, 4, 3, 5, 6, 5, 7, 1, 4, 9, 2, 7, 0, 3, 0, 5, 2, 1, 9};

}  // namespace

GeometryBuffer::GeometryBuffer() { reset(); }

GeometryBuffer::~GeometryBuffer() {
    unitCubeFaces.clear();
    fannedCubeParts.clear();
    delete_buffer(indexBuffer);
    delete_buffer(vertexBuffer);
}

uint32_t GeometryBuffer::appendVertices(const std::vector<Vertex>& v) {
    const uint32_t first = uint32_t(vertices.size());
    vertices.insert(vertices.end(), v.begin(), v.end());
    return first;
}

// The offset has to be read before the indices are added. Local numbers count from the shape's own
// first vertex: with base 154, local 8 is stored as 162.
uint32_t GeometryBuffer::appendIndices(const std::vector<uint32_t>& local, uint32_t base) {
    const uint32_t offset = indexByteSize();
    indices.reserve(indices.size() + local.size());
    for (uint32_t i : local) indices.push_back(base + i);
    return offset;
}

// Writes three ranges, one per axis, over two copies of the same six indices. The triangle slot
// also holds just the two indices of a line. An axis takes 8 bytes: with the copies at bytes 4 and
// 28, out[1] becomes {36, 2, 12, 2, textures[1]}.
void GeometryBuffer::buildCross(DrawRange* out, float h, const int textures[3]) {
    const uint32_t base = appendVertices({vertex(-h, 0, 0), vertex(h, 0, 0), vertex(0, -h, 0), vertex(0, h, 0),
                                          vertex(0, 0, -h), vertex(0, 0, h)});
    const std::vector<uint32_t> six = {0, 1, 2, 3, 4, 5};
    const uint32_t first = appendIndices(six, base);
    const uint32_t second = appendIndices(six, base);
    for (uint32_t k = 0; k < 3; ++k) out[k] = {second + 8 * k, 2, first + 8 * k, 2, textures[k]};
}

void GeometryBuffer::buildCubes() {
    // 34 textured squares through the cube, 17 across X then 17 across Y.
    std::vector<Vertex> squares;
    // Both ends are included, so 16 steps of 0.125 give 17 squares; k = 8 lies at x = 0 with
    // texture coordinate 0.5.
    for (int k = 0; k <= 16; ++k) {
        const float x = -1.0f + 0.125f * float(k), t = (x + 1) * 0.5f;
        squares.push_back(vertex(x, -1, -1, t, 0));
        squares.push_back(vertex(x, 1, -1, t, 1));
        squares.push_back(vertex(x, 1, 1, t, 1));
        squares.push_back(vertex(x, -1, 1, t, 0));
    }
    for (int k = 0; k <= 16; ++k) {
        const float y = -1.0f + 0.125f * float(k), t = (y + 1) * 0.5f;
        squares.push_back(vertex(-1, y, -1, 0, t));
        squares.push_back(vertex(1, y, -1, 1, t));
        squares.push_back(vertex(1, y, 1, 1, t));
        squares.push_back(vertex(-1, y, 1, 0, t));
    }
    std::vector<uint32_t> square_indices;
    // Two triangles per square: square 1 yields 4, 5, 6, 6, 7, 4. 34 squares of six indices make
    // the 204 below.
    for (uint32_t s = 0; s < 34; ++s)
        for (uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) square_indices.push_back(4 * s + i);
    const uint32_t base_squares = appendVertices(squares);
    sliceStack = {appendIndices(square_indices, base_squares), 204, 0, 0, 0};

    const uint32_t base = appendVertices({vertex(-1, -1, -1), vertex(-1, 1, 1), vertex(-1, -1, 1), vertex(-1, 1, -1),
                                          vertex(1, 1, 1), vertex(1, 1, -1), vertex(1, -1, 1), vertex(1, -1, -1),
                                          vertex(0, 0, -1), vertex(0, 0, 1)});
    const std::vector<uint32_t> cube(cube_indices, cube_indices + 36);
    // The line joins the two face centres along Z. It is appended before the cube, so the lines of
    // unitCube lie directly ahead of its triangles.
    const uint32_t line = appendIndices({8, 9}, base);
    unitCube = {appendIndices(cube, base), 36, line, 2, 0};
    // reset runs this again on a filled store, and old entries would keep offsets into the cleared
    // list.
    unitCubeFaces.clear();
    // Each pair of opposite faces, in the order X, Y, Z, gets its own copy of 12 indices rather
    // than a window into unitCube.
    for (int f = 0; f < 3; ++f)
        unitCubeFaces.push_back({appendIndices(std::vector<uint32_t>(cube.begin() + 12 * f, cube.begin() + 12 * f + 12), base),
                                 12, 0, 0, 0});
    const std::vector<uint32_t> fanned(fanned_indices, fanned_indices + 42);
    fannedCube = {appendIndices(fanned, base), 42, 0, 0, 0};
    fannedCubeParts.clear();
    int from = 0;
    // The parts are cut so that each ends with one triangle of the fan: three plain triangles and
    // a fan one twice, then two plain and a fan one twice. The counts must add up to 42.
    for (int n : {12, 12, 9, 9}) {
        fannedCubeParts.push_back(
            {appendIndices(std::vector<uint32_t>(fanned.begin() + from, fanned.begin() + from + n), base), n, 0, 0, 0});
        from += n;
    }
}

void GeometryBuffer::reset() {
    vertices.clear();
    indices.clear();
    if (vertices.capacity() < 128) vertices.reserve(128);
    if (indices.capacity() < 128) indices.reserve(128);
    uploaded = false;
    // Must come before the first append, so that the smallest offset a shape can get is 4.
    indices.push_back(0);

    const int axis_textures[3] = {27, 29, 30};
    buildCross(axisCross, 0.3f, axis_textures);
    const int green[3] = {29, 29, 29}, red[3] = {27, 27, 27};
    buildCross(markerCrosses, 0.3f, green);
    // The red half reuses the green half's vertices and index copies.
    for (int k = 0; k < 3; ++k) markerCrosses[3 + k] = {markerCrosses[k].triOffset, 2, markerCrosses[k].lineOffset, 2, red[k]};
    const int none[3] = {0, 0, 0};
    buildCross(crossSmall, 0.1f, none);
    buildCubes();

    // The corners run in strip order: 0, 1, 2 and 1, 2, 3 cover the square. Drawn as a triangle
    // list, the four indices would give only half of it.
    const uint32_t quad = appendVertices({vertex(-1, 1, 0, 0, 1), vertex(-1, -1, 0, 0, 0), vertex(1, 1, 0, 1, 1),
                                          vertex(1, -1, 0, 1, 0)});
    screenQuad = {appendIndices({0, 1, 2, 3}, quad), 4, 0, 0, 0};
    const uint32_t line = appendVertices({vertex(-0.5f, 0, 0), vertex(0.5f, 0, 0)});
    // The line's two indices sit in the triangle slot, which keeps the range from counting as
    // empty.
    unitLine = {appendIndices({0, 1}, line), 2, 0, 0, 0};
}

// The new buffers have no storage until upload fills them, hence the cleared flag.
void GeometryBuffer::createBuffers(bool dynamic) {
    delete_buffer(vertexBuffer);
    delete_buffer(indexBuffer);
    vertexBuffer = make_buffer(QOpenGLBuffer::VertexBuffer, dynamic);
    indexBuffer = make_buffer(QOpenGLBuffer::IndexBuffer, dynamic);
    uploaded = false;
}

void GeometryBuffer::destroyBuffers() {
    delete_buffer(vertexBuffer);
    delete_buffer(indexBuffer);
    uploaded = false;
}

// Shrinking may move both lists, so pointers into them do not survive this call. Byte sizes are
// passed as int and have to fit one.
void GeometryBuffer::upload() {
    vertices.shrink_to_fit();
    indices.shrink_to_fit();
    if (vertexBuffer && vertexBuffer->bind()) vertexBuffer->allocate(vertices.data(), int(vertices.size() * sizeof(Vertex)));
    else log_printf_plain("VBO not bound.");
    if (indexBuffer && indexBuffer->bind()) indexBuffer->allocate(indices.data(), int(indices.size() * sizeof(uint32_t)));
    else log_printf_plain("VIBO not bound.");
    uploaded = true;
}

// The second bind is tried even when the first fails, so one call reports both.
bool GeometryBuffer::bindBuffers() {
    const bool vertex = vertexBuffer && vertexBuffer->bind();
    if (!vertex) log_printf_plain("Failed to bind Vertex Buffer Object");
    const bool index = indexBuffer && indexBuffer->bind();
    if (!index) log_printf_plain("Failed to bind Vertex Index Buffer Object");
    return vertex && index;
}

// Relies on the triangles and lines of each range forming one unbroken block, in either order,
// since only the start of `next` is compared. Example: `into` {4, 6, 28, 2} covers indices 1 to 8,
// so `next` must begin at 9; with {44, 3, 36, 2} its lines do, and the result is {4, 9, 40, 4}.
void GeometryBuffer::appendRange(DrawRange& into, const DrawRange& next) {
    if (into.triOffset == 0) {
        into = next;
        return;
    }
    const uint32_t a = into.triOffset / 4, l = into.lineOffset / 4;
    const uint32_t n = uint32_t(into.triCount + into.lineCount);
    const uint32_t start = (into.lineCount != 0 && l < a) ? l : a;
    // Adjacent only right after the block `into` covers: measured from its triangle start, with its
    // lines first, the end would fall inside the next part and join one that lies elsewhere.
    const uint32_t end = start + n;
    const bool next_tris_first = next.triCount > 0 && next.triOffset / 4 == end;
    const bool next_lines_first = next.lineCount > 0 && next.lineOffset / 4 == end;
    if (!next_tris_first && !next_lines_first) return;
    // Old and new places overlap, so everything is copied out before the first write.
    std::vector<uint32_t> t, s;
    auto take = [&](std::vector<uint32_t>& out, uint32_t offset, int32_t count) {
        for (int32_t i = 0; i < count; ++i) out.push_back(indices[offset / 4 + uint32_t(i)]);
    };
    take(t, into.triOffset, into.triCount);
    take(t, next.triOffset, next.triCount);
    take(s, into.lineOffset, into.lineCount);
    take(s, next.lineOffset, next.lineCount);
    std::copy(t.begin(), t.end(), indices.begin() + start);
    std::copy(s.begin(), s.end(), indices.begin() + start + t.size());
    // `next` keeps its old offsets, which now point into rearranged indices; only `into` may be
    // drawn afterwards.
    into = {start * 4, int32_t(t.size()), uint32_t(start + t.size()) * 4, int32_t(s.size()), into.texture};
}

// Adjacency is not checked here: the parts have to fill one gapless block that starts with the
// first part, or the write-back would overwrite indices of other ranges. A single part comes back
// unchanged with its texture, while a merged range has texture 0.
DrawRange GeometryBuffer::mergeRanges(std::vector<DrawRange>& parts) {
    if (parts.empty()) return {};
    if (parts.size() == 1) return parts.front();
    const DrawRange& first = parts.front();
    uint32_t d = first.triOffset / 4;
    if (first.lineCount > 0 && first.lineOffset / 4 < d) d = first.lineOffset / 4;
    std::vector<uint32_t> t, s;
    for (const DrawRange& p : parts) {
        for (int32_t i = 0; i < p.triCount; ++i) t.push_back(indices[p.triOffset / 4 + uint32_t(i)]);
        for (int32_t i = 0; i < p.lineCount; ++i) s.push_back(indices[p.lineOffset / 4 + uint32_t(i)]);
    }
    std::copy(t.begin(), t.end(), indices.begin() + d);
    std::copy(s.begin(), s.end(), indices.begin() + d + t.size());
    // Parts keep their order within each half. Two parts of 3 triangle and 2 line indices from
    // index 10 put triangles at 10 to 15 and lines at 16 to 19; the second part gets offsets 52
    // and 72.
    uint32_t tri = d, line = d + uint32_t(t.size());
    for (DrawRange& p : parts) {
        p.triOffset = tri * 4;
        p.lineOffset = line * 4;
        tri += uint32_t(p.triCount);
        line += uint32_t(p.lineCount);
    }
    return {d * 4, int32_t(t.size()), (d + uint32_t(t.size())) * 4, int32_t(s.size()), 0};
}

}  // namespace Vis
