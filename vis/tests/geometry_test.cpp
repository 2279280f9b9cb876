// The geometry buffer's built-in shapes and range merges, the primitive builders and the fixture
// bodies built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "vis/fixture_body.h"
#include "vis/geometry_buffer.h"
#include "vis/mesh_primitives.h"
#include "vis/tests/vis_test_support.h"

namespace {

using namespace Vis;

// Checks the index layout that building geometry leaves behind, without a GL context. Ranges hold
// byte offsets into one list of 32-bit indices, so this helper divides by 4 and copies out what a
// range covers; the copy matters because merging moves indices in place. Shapes are appended
// behind the built-in ones of a fresh store, then merged or built into fixture bodies, and counts,
// offsets and vertex positions are compared. An appended shape has its edge indices directly in
// front of its triangles, while a merged block has its triangles first.
std::vector<uint32_t> slice(const GeometryBuffer& g, uint32_t offset, int32_t count) {
    return std::vector<uint32_t>(g.indices.begin() + offset / 4, g.indices.begin() + offset / 4 + uint32_t(count));
}

TEST(GeometryBuffer, ResetHoldsTheDummyThenTheBuiltInShapes) {
    GeometryBuffer g;
    ASSERT_FALSE(g.indices.empty());
    EXPECT_EQ(g.indices[0], 0u);
    EXPECT_EQ(g.sliceStack.triCount, 204);
    EXPECT_EQ(g.sliceStack.lineCount, 0);
    EXPECT_EQ(g.unitCube.triCount, 36);
    EXPECT_EQ(g.unitCube.lineCount, 2);
    // The sizes are asserted, not just expected, because the loops below index these lists
    // directly.
    ASSERT_EQ(g.unitCubeFaces.size(), 3u);
    ASSERT_EQ(g.fannedCubeParts.size(), 4u);
    const int parts[4] = {12, 12, 9, 9};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.fannedCubeParts[i].triCount, parts[i]);
    // The whole is the sum of its four parts: 12 + 12 + 9 + 9 = 42 indices, or 14 triangles.
    EXPECT_EQ(g.fannedCube.triCount, 42);
    std::vector<DrawRange> all = {g.sliceStack, g.unitCube, g.fannedCube, g.screenQuad, g.unitLine};
    for (int k = 0; k < 3; ++k) all.insert(all.end(), {g.crossSmall[k], g.axisCross[k], g.unitCubeFaces[k]});
    // The dummy index takes offset 0, so no real shape starts there and an offset of 0 can stand
    // for no range, as merging an empty list returns below.
    for (const DrawRange& r : all) EXPECT_NE(r.triOffset, 0u);
    EXPECT_EQ(g.axisCross[0].texture, 27);
    EXPECT_EQ(g.axisCross[1].texture, 29);
    EXPECT_EQ(g.axisCross[2].texture, 30);
    EXPECT_EQ(g.markerCrosses[0].texture, 29);
    EXPECT_EQ(g.markerCrosses[3].texture, 27);
    // The cube's line runs along z through the centre; the faces repeat the cube's indices.
    const auto line = slice(g, g.unitCube.lineOffset, 2);
    EXPECT_EQ(g.vertices[line[0]].position[2], -1.0f);
    EXPECT_EQ(g.vertices[line[1]].position[2], 1.0f);
    std::vector<uint32_t> faces;
    for (const DrawRange& f : g.unitCubeFaces) {
        const auto s = slice(g, f.triOffset, f.triCount);
        faces.insert(faces.end(), s.begin(), s.end());
    }
    EXPECT_EQ(faces, slice(g, g.unitCube.triOffset, 36));
    // Every index names an existing vertex, and a second reset gives the same layout.
    for (uint32_t i : g.indices) ASSERT_LT(i, g.vertices.size());
    const uint32_t offset = g.unitCube.triOffset;
    const size_t size = g.indices.size();
    // The store is disturbed before the second reset. A reset that appended to the old lists
    // instead of starting over would move the cube's offset and lengthen the index list.
    g.vertices.resize(500);
    g.reset();
    EXPECT_EQ(g.unitCube.triOffset, offset);
    EXPECT_EQ(g.indices.size(), size);
}

// A buffer that does not bind is logged and skipped, and the store still counts as uploaded.
TEST(GeometryBuffer, UploadWithoutBuffersLogsBothAndIsMarkedUploaded) {
    LogCapture log;
    GeometryBuffer g;
    EXPECT_FALSE(g.uploaded);
    // createBuffers has not been called, so neither buffer can bind. The flag therefore says only
    // that an upload ran, not that data reached the GPU.
    g.upload();
    EXPECT_TRUE(g.uploaded);
    const std::string text = log.text();
    EXPECT_NE(text.find("VBO not bound."), std::string::npos) << text;
    EXPECT_NE(text.find("VIBO not bound."), std::string::npos) << text;
    // Neither message contains the other, so the two searches cannot find the same text, and the
    // order shows that the vertex buffer is tried first.
    EXPECT_LT(text.find("VBO not bound."), text.find("VIBO not bound.")) << text;
    g.reset();
    EXPECT_FALSE(g.uploaded);
}

TEST(GeometryBuffer, AppendRangeJoinsAdjacentPartsTrianglesFirst) {
    GeometryBuffer g;
    const float size[3] = {1, 1, 1};
    DrawRange box;
    appendBox(box, g, size, QMatrix4x4());
    EXPECT_EQ(box.lineOffset + 24 * 4, box.triOffset);   // edges before triangles
    // Both slices are taken before any merge, since merging later writes triangles over the place
    // where the box's edges stood.
    const auto box_tris = slice(g, box.triOffset, 36), box_lines = slice(g, box.lineOffset, 24);
    DrawRange target;
    g.appendRange(target, box);
    EXPECT_EQ(target.triOffset, box.triOffset);   // an empty target copies the part
    // A texture is set on the target only, to show that joining a further part keeps the target's
    // picture and does not take the part's.
    target.texture = 7;
    const DrawRange disc = appendDisc(g, 1, 8, QMatrix4x4(), QMatrix4x4());
    const auto disc_tris = slice(g, disc.triOffset, disc.triCount), disc_lines = slice(g, disc.lineOffset, disc.lineCount);
    g.appendRange(target, disc);
    EXPECT_EQ(target.texture, 7);
    // The joined block starts where the box's edges were, now with triangles in front. An 8-sided
    // disc has 24 triangle and 16 edge indices, so the block holds 60 triangle indices and then 40
    // edge indices.
    EXPECT_EQ(target.triOffset, box.lineOffset);
    EXPECT_EQ(target.triCount, 36 + disc.triCount);
    EXPECT_EQ(target.lineCount, 24 + disc.lineCount);
    // Within each kind the order of joining is kept: the box's indices come first, then the
    // disc's.
    auto tris = box_tris;
    tris.insert(tris.end(), disc_tris.begin(), disc_tris.end());
    auto lines = box_lines;
    lines.insert(lines.end(), disc_lines.begin(), disc_lines.end());
    EXPECT_EQ(slice(g, target.triOffset, target.triCount), tris);
    EXPECT_EQ(slice(g, target.lineOffset, target.lineCount), lines);
    // A part elsewhere in the list leaves the target alone.
    const DrawRange before = target;
    g.appendRange(target, g.unitCube);
    EXPECT_EQ(target.triOffset, before.triOffset);
    EXPECT_EQ(target.triCount, before.triCount);
}

TEST(GeometryBuffer, MergeRangesRepointsEachPart) {
    GeometryBuffer g;
    std::vector<DrawRange> none;
    // Merging nothing gives an empty range at offset 0 and must not read a first part.
    EXPECT_EQ(g.mergeRanges(none).triOffset, 0u);
    std::vector<DrawRange> parts = {appendDisc(g, 1, 6, QMatrix4x4(), QMatrix4x4())};
    EXPECT_EQ(g.mergeRanges(parts).triCount, 18);
    // Read through the part's offset after the first merge, so it is right even if that merge had
    // moved the part.
    const auto first_tris = slice(g, parts[0].triOffset, 18);
    parts.push_back(appendDisc(g, 2, 6, QMatrix4x4(), QMatrix4x4()));
    const auto second_tris = slice(g, parts[1].triOffset, 18);
    // The edges are expected to be still in front of the triangles after merging the single part,
    // so this is the lowest offset of the block.
    const uint32_t start = parts[0].lineOffset;
    const DrawRange all = g.mergeRanges(parts);
    EXPECT_EQ(all.triOffset, start);
    EXPECT_EQ(all.triCount, 36);
    EXPECT_EQ(all.lineOffset, start + 36 * 4);
    EXPECT_EQ(all.lineCount, 24);
    EXPECT_EQ(slice(g, parts[0].triOffset, 18), first_tris);
    EXPECT_EQ(slice(g, parts[1].triOffset, 18), second_tris);
    // Each part is repointed to its own piece of the block: 36 triangle indices of both discs,
    // then the first disc's 12 edge indices, put the second disc's edges 48 indices, or 192 bytes,
    // after the start.
    EXPECT_EQ(parts[1].lineOffset, start + (36 + 12) * 4);
}

TEST(Primitives, CountsOfEachShape) {
    GeometryBuffer g;
    const QMatrix4x4 id;
    struct Case {
        const char* name;
        DrawRange range;
        uint32_t vertices, tris, lines;
    };
    uint32_t before = g.vertexCount();
    const uint32_t base = before;
    std::vector<std::pair<Case, uint32_t>> cases;
    // The shape is appended while the arguments are evaluated, before this body runs, so the
    // vertex count has already grown by that shape. Moving the mark forward afterwards keeps each
    // difference to one shape. The triangle and line numbers count indices, not primitives.
    auto add = [&](const char* name, DrawRange r, uint32_t tris, uint32_t lines) {
        cases.push_back({{name, r, g.vertexCount() - before, tris, lines}, 0});
        before = g.vertexCount();
    };
    add("disc", appendDisc(g, 1, 20, id, id), 60, 40);
    // 20 rim vertices and a centre. Each side takes one triangle of 3 indices and one edge of 2,
    // hence 60 and 40.
    EXPECT_EQ(cases.back().first.vertices, 21u);
    add("ellipsoid", appendEllipsoid(g, 1, 1, 1, 20, id, id), 1440, 6 * 10 * 4);
    // 13 rings of 21 vertices, the first of each ring repeated to close it. The 12 bands of 20
    // quads take 6 indices a quad: 1440.
    EXPECT_EQ(cases.back().first.vertices, 273u);
    add("dome", appendDome(g, 1, 1, 1, 20, id, id), 10 * 20 * 6, 10 * 20 * 4);
    // 11 rings of 20 vertices; unlike the ellipsoid's, these rings do not repeat a vertex.
    EXPECT_EQ(cases.back().first.vertices, 220u);
    add("frustum", appendFrustum(g, 1, 0.5f, 2, 8, id, id), 48, 8 * 4 + 4 * 2);
    // Two rings of 8 + 1 vertices.
    EXPECT_EQ(cases.back().first.vertices, 18u);
    add("lens", appendLensDisc(g, 1, id, false), 60, 40);
    add("square lens", appendLensDisc(g, 1, id, true), 60 + 60, 40);
    EXPECT_EQ(cases.back().first.vertices, 25u);
    for (const auto& [c, unused] : cases) {
        EXPECT_EQ(uint32_t(c.range.triCount), c.tris) << c.name;
        EXPECT_EQ(uint32_t(c.range.lineCount), c.lines) << c.name;
        EXPECT_EQ(c.range.lineOffset + uint32_t(c.range.lineCount) * 4, c.range.triOffset) << c.name;
    }
    for (uint32_t i : g.indices) ASSERT_LT(i, g.vertices.size());
    // Indices are absolute positions in the shared vertex list, so a shape's first index must not
    // fall below the vertices that were there before it.
    EXPECT_GT(g.indices[cases.front().first.range.triOffset / 4], base - 1);   // offset by the earlier vertices
}

TEST(Primitives, EllipsoidRingsAndDomePole) {
    GeometryBuffer g;
    const uint32_t first = g.vertexCount();
    appendEllipsoid(g, 1, 1, 1, 20, QMatrix4x4(), QMatrix4x4());
    // Polar angles in degrees, measured from +y. They are not evenly spaced: the steps are 10 and
    // 20 degrees next to the poles and 15 between 30 and 150.
    const float rings[13] = {0, 10, 30, 45, 60, 75, 90, 105, 120, 135, 150, 170, 180};
    for (int i = 0; i < 13; ++i)
        EXPECT_NEAR(g.vertices[first + uint32_t(i) * 21].position[1], std::cos(rings[i] * M_PI / 180), 1e-5) << i;
    const uint32_t dome = g.vertexCount();
    appendDome(g, 1, 1, 2, 20, QMatrix4x4(), QMatrix4x4());
    // The dome rises along z, not y: its eleventh ring, starting 200 vertices in, lies at the
    // third radius, 2.
    EXPECT_NEAR(g.vertices[dome + 10 * 20].position[2], 2.0f, 1e-6);
}

TEST(Primitives, CurvedTubeSlicesAndFrustumNormals) {
    EXPECT_EQ(curvedTubeSlices(90, 72), 18u);
    // Partial slices round up: 92 / 360 x 72 = 18.4 becomes 19, while 90 degrees gives exactly 18.
    EXPECT_EQ(curvedTubeSlices(92, 72), 19u);
    EXPECT_EQ(curvedTubeSlices(0, 72), 0u);
    GeometryBuffer g;
    const uint32_t first = g.vertexCount();
    const DrawRange tube = appendCurvedTube(g, 2, 92, 0.025f, 6, 72, QMatrix4x4(), QMatrix4x4());
    // 19 slices need 20 rings, and 6 sides need 7 vertices a ring.
    EXPECT_EQ(g.vertexCount() - first, 20u * 7u);
    EXPECT_EQ(tube.triCount, 19 * 6 * 6);
    // The arc ends lie at +-46 degrees on the circle of radius 1.
    const Vertex& end = g.vertices[first + 19 * 7];
    // The angle is taken from -z towards +x, so the last ring lies on the negative x side at half
    // of the 92 degrees.
    EXPECT_NEAR(std::atan2(end.position[0], -end.position[2]) * 180 / M_PI, -46, 0.01);
    const uint32_t cyl = g.vertexCount();
    appendFrustum(g, 0.5f, 0.5f, 1, 8, QMatrix4x4(), QMatrix4x4());
    // With equal radii the wall is parallel to the z axis, so its normals have no z part and keep
    // unit length.
    for (uint32_t k = 0; k < 18; ++k) {
        const Vertex& v = g.vertices[cyl + k];
        EXPECT_NEAR(v.normal[2], 0, 1e-6);
        EXPECT_NEAR(std::hypot(v.normal[0], v.normal[1]), 1, 1e-5);
    }
    // A flat ring with equal radii gives no NaN.
    const uint32_t flat = g.vertexCount();
    // Height and difference of radii are both zero here, so a slope worked out from them would be
    // 0 / 0.
    appendFrustum(g, 1, 1, 0, 4, QMatrix4x4(), QMatrix4x4());
    EXPECT_FALSE(std::isnan(g.vertices[flat].normal[1]));
}

TEST(FixtureBody, BodiesByType) {
    const float size[3] = {0.4f, 0.6f, 0.4f};
    struct Case {
        unsigned type;
        float lens;
        size_t lenses;
        bool body;
    };
    const Case cases[] = {{1, 0, 0, true},  {1, 0.1f, 1, true},  {3, 0.1f, 0, true},  {4, 0.1f, 0, true},
                          {7, 0.1f, 0, true}, {10, 0.1f, 1, true}, {11, 0.1f, 1, true}, {12, 0.1f, 1, true},
                          {14, 0.1f, 1, true}, {15, 0.05f, 4, true}, {8, 0.1f, 0, false}, {9, 0.1f, 0, false},
                          {16, 0.1f, 0, false}, {0, 0.1f, 0, false}};
    for (const Case& c : cases) {
        // A fresh store for each case, so that the count before holds the built-in shapes alone.
        GeometryBuffer g;
        const size_t before = g.indices.size();
        FixtureBody b;
        buildFixtureBody(b, g, c.type, size, c.lens);
        EXPECT_EQ(b.lenses.size(), c.lenses) << c.type;
        EXPECT_EQ(!b.body.empty(), c.body) << c.type;
        // The body picture is set even for the types that get no body.
        EXPECT_EQ(b.body.texture, 22) << c.type;
        EXPECT_EQ(g.indices.size() > before, c.body || c.lenses) << c.type;
        if (!c.body) continue;
        // The body is one block right after what was there, all its parts inside.
        const uint32_t start = std::min(b.body.triOffset, b.body.lineOffset) / 4;
        const uint32_t end = std::max(b.body.triOffset + uint32_t(b.body.triCount) * 4,
                                      b.body.lineOffset + uint32_t(b.body.lineCount) * 4) / 4;
        EXPECT_EQ(start, before) << c.type;
        EXPECT_EQ(end - start, uint32_t(b.body.triCount + b.body.lineCount)) << c.type;
        size_t lens_indices = 0;
        // Lens indices are added up apart, so the total below shows that body and lenses account
        // for everything appended, with nothing left behind by the merging.
        for (const DrawRange& l : b.lenses) lens_indices += size_t(l.triCount + l.lineCount);
        EXPECT_EQ(g.indices.size(), before + (end - start) + lens_indices) << c.type;
    }
    GeometryBuffer g;
    const size_t before = g.indices.size();
    FixtureBody b;
    const float zero[3] = {0, 0, 0};
    buildFixtureBody(b, g, 1, zero, 0.1f);
    EXPECT_TRUE(b.body.empty());
    // A body of no size returns before the picture is set, unlike a type without a body, which
    // still gets 22.
    EXPECT_EQ(b.body.texture, 0);
    EXPECT_EQ(g.indices.size(), before);
}

TEST(FixtureBody, SpotFrontIsCappedAtHalfTheWidth) {
    GeometryBuffer g;
    const float size[3] = {0.4f, 0.6f, 0.4f};
    const uint32_t first = g.vertexCount();
    FixtureBody b;
    // The lens is far wider than the body, so the cap of 0.4 / 2 decides the radius. The lens end
    // is at half the height below the centre, -0.6 / 2.
    buildFixtureBody(b, g, 3, size, 5.0f);
    // The first ring of the front cone lies at the lens end, radius min(7.5, 0.2).
    const Vertex& v = g.vertices[first];
    EXPECT_NEAR(std::hypot(v.position[0], v.position[2]), 0.2, 1e-5);
    EXPECT_NEAR(v.position[1], -0.3, 1e-5);
}

}  // namespace
