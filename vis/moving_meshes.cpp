/*
 * Builds and updates what is drawn for fixtures with moving parts: a fixed base, a yoke that
 * follows the pan, and one head or a row of bars. Geometry goes into the shared buffer and is
 * cached by personalityId where possible, while each mesh owns its records in the object data
 * array. On a pass, syncWithObject and updateElements copy placement, selection and light from the
 * fixture, whose matrices must be up to date by then, and writeMatrices puts the result into the
 * records. The casts to fixture classes are unchecked, so each mesh must be given the kind of
 * fixture it was built for.
 */
#include "vis/moving_meshes.h"

#include "vis/fixture.h"
#include "vis/fixture_body.h"
#include "vis/mesh_primitives.h"

namespace Vis {

namespace {


// The box hangs below the origin, so the mounting point is the middle of its top face. The texture
// is set last because appendBox replaces the whole range.
DrawRange base_box(GeometryBuffer& g, const QVector3D& base) {
    const float size[3] = {base.x(), base.y(), base.z()};
    QMatrix4x4 at;
    at.translate(0, -base.y() / 2, 0);
    DrawRange r;
    appendBox(r, g, size, at);
    r.texture = fixture_body_texture;
    return r;
}

Vertex corner(float x, float y, float z, float u, float v, const QVector3D& n) {
    Vertex out;
    out.position[0] = x, out.position[1] = y, out.position[2] = z;
    out.texCoord[0] = u, out.texCoord[1] = v;
    out.normal[0] = n.x(), out.normal[1] = n.y(), out.normal[2] = n.z();
    return out;
}

}  // namespace

// Builds an upside-down U under the base: a crossbar of thickness t and two arms reaching gap
// below it, e deep, with width.x() free between them. For base height 0.2, t 0.05 and gap 0.15,
// the bar spans -0.2 to -0.25 and the arms end at -0.4. Returns the outer and the inner faces as
// separate ranges, since their textures differ.
std::vector<DrawRange> buildYoke(GeometryBuffer& g, const QVector3D& baseSize, float t, float gap, float e,
                                 const QVector3D& width) {
    const float h = baseSize.y(), w = width.x(), z0 = -e / 2, z1 = e / 2;
    const float xo0 = -w / 2 - t, xi0 = -w / 2, xi1 = w / 2, xo1 = w / 2 + t;
    const float top = -h, under = -h - t, bottom = -h - t - gap;
    std::vector<Vertex> v;
    auto quad = [&](const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d, const QVector3D& n) {
        const uint32_t first = uint32_t(v.size());
        v.push_back(corner(a.x(), a.y(), a.z(), 0, 0, n));
        v.push_back(corner(b.x(), b.y(), b.z(), 0, 1, n));
        v.push_back(corner(c.x(), c.y(), c.z(), 1, 1, n));
        v.push_back(corner(d.x(), d.y(), d.z(), 1, 0, n));
        return first;
    };
    // Each quad is wound counter-clockwise seen from outside.
    const uint32_t left = quad({xo0, top, z1}, {xo0, top, z0}, {xo0, bottom, z0}, {xo0, bottom, z1}, {-1, 0, 0});
    const uint32_t right = quad({xo1, top, z0}, {xo1, top, z1}, {xo1, bottom, z1}, {xo1, bottom, z0}, {1, 0, 0});
    const uint32_t upper = quad({xo0, top, z0}, {xo0, top, z1}, {xo1, top, z1}, {xo1, top, z0}, {0, 1, 0});
    const uint32_t foot0 = quad({xo0, bottom, z1}, {xo0, bottom, z0}, {xi0, bottom, z0}, {xi0, bottom, z1}, {0, -1, 0});
    const uint32_t foot1 = quad({xi1, bottom, z1}, {xi1, bottom, z0}, {xo1, bottom, z0}, {xo1, bottom, z1}, {0, -1, 0});
    const uint32_t inner0 = quad({xi0, under, z0}, {xi0, under, z1}, {xi0, bottom, z1}, {xi0, bottom, z0}, {1, 0, 0});
    const uint32_t inner1 = quad({xi1, under, z1}, {xi1, under, z0}, {xi1, bottom, z0}, {xi1, bottom, z1}, {-1, 0, 0});
    const uint32_t belly = quad({xi0, under, z1}, {xi0, under, z0}, {xi1, under, z0}, {xi1, under, z1}, {0, -1, 0});
    // The U outline, front and back: eight corners each.
    const float outline[8][2] = {{xo0, top}, {xo0, bottom}, {xi0, bottom}, {xi0, under},
                                 {xi1, under}, {xi1, bottom}, {xo1, bottom}, {xo1, top}};
    const uint32_t front = uint32_t(v.size());
    for (const auto& p : outline) v.push_back(corner(p[0], p[1], z1, 0, 0, {0, 0, 1}));
    const uint32_t back = uint32_t(v.size());
    for (const auto& p : outline) v.push_back(corner(p[0], p[1], z0, 0, 0, {0, 0, -1}));

    std::vector<uint32_t> lines, outer, inner;
    auto quad_tris = [](std::vector<uint32_t>& out, uint32_t q) { out.insert(out.end(), {q, q + 1, q + 2, q + 2, q + 3, q}); };
    auto rect_lines = [&](uint32_t q) { lines.insert(lines.end(), {q, q + 1, q + 1, q + 2, q + 2, q + 3, q + 3, q}); };
    for (uint32_t q : {left, right, upper, foot0, foot1}) quad_tris(outer, q);
    // The U is not convex, so one fan from a single corner would cover the opening. Two triangles
    // each fill the left arm, the crossbar and the right arm.
    const uint32_t fan[6][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 7}, {7, 4, 5}, {7, 5, 6}};
    for (const auto& tri : fan) outer.insert(outer.end(), {front + tri[0], front + tri[1], front + tri[2]});
    // The last two indices swap places so that the back faces the other way.
    for (const auto& tri : fan) outer.insert(outer.end(), {back + tri[0], back + tri[2], back + tri[1]});
    for (uint32_t q : {inner0, inner1, belly}) quad_tris(inner, q);
    for (uint32_t q : {left, inner0, inner1, right}) rect_lines(q);
    // The rectangles above already give the upright edges and those running front to back; these
    // add the horizontal edges of both outlines.
    for (uint32_t side : {front, back})
        lines.insert(lines.end(), {side + 0, side + 7, side + 1, side + 2, side + 5, side + 6, side + 3, side + 4});

    const uint32_t base = g.appendVertices(v);
    DrawRange part0, part1;
    part0.lineOffset = g.appendIndices(lines, base);
    part0.lineCount = int32_t(lines.size());
    part0.triOffset = g.appendIndices(outer, base);
    part0.triCount = int32_t(outer.size());
    part0.texture = fixture_body_texture;
    // The inner part gets no lines, because the first part's list already holds all the edges of
    // the yoke.
    part1.triOffset = g.appendIndices(inner, base);
    part1.triCount = int32_t(inner.size());
    part1.texture = 23;
    return {part0, part1};
}

// The second record carries the item id as well, so a click on the yoke selects the fixture too.
YokedMesh::YokedMesh(ObjectDataArray& data, uint32_t itemId)
    : ObjectMesh(data, itemId, true), yokeDataIndex(append_object_record(data, itemId, true)) {}

// The yoke's record is written only after updateElements or a copy has marked it, or when forced.
// The pan turns the yoke in the base's own frame, hence the model matrix on the left.
void YokedMesh::writeYoke(ObjectDataArray& data, bool force, const QMatrix4x4& view, const QMatrix4x4& vp) {
    if (!yokeDirty && !force) return;
    if (ObjectData* d = data.at(yokeDataIndex)) write_record_matrices(*d, modelMatrix * yokeMatrix, view, vp);
    yokeDirty = false;
}

void YokedMesh::syncYoke(ObjectDataArray& data, const RoomObject& o) {
    if (ObjectData* d = data.at(yokeDataIndex)) d->selectId[3] = selection_state(o.selectionInfo().second);
}

namespace {

// The base box and the yoke of a head type, built by its first fixture; every mesh of the type
// takes them from the cache entry.
void take_base_and_yoke(YokedMesh& mesh, TemplateMeshEntry& entry, GeometryBuffer& g, ObjectDataArray& data,
                        const QVector3D& baseSize, const QVector3D& yoke, const QVector3D& width) {
    // Empty mountParts means that nothing is built yet. In yoke, x is the thickness, y the arm
    // length below the crossbar and z the depth, in the order buildYoke takes them.
    if (entry.mountParts.empty()) {
        entry.mountRange = base_box(g, baseSize);
        std::vector<DrawRange> parts = buildYoke(g, baseSize, yoke.x(), yoke.y(), yoke.z(), width);
        entry.mountMerged = g.mergeRanges(parts);
        entry.mountParts = parts;
    }
    mesh.range = entry.mountRange;
    mesh.mountParts = entry.mountParts;
    mesh.storeRanges(data, {});
    // The base lies in the mesh's own record, while the yoke needs a second one with its own
    // matrix; the merged range lets that record cover both yoke parts.
    if (ObjectData* d = data.at(mesh.yokeDataIndex)) write_record_range(*d, entry.mountMerged);
}

// Where a mover's base and yoke are cached: with its head type's geometry, unless its head takes
// the body of a fixture style (the head type's entry then holds no head of this shape, and the
// yoke must fit the styled head), when the mover builds its own.
TemplateMeshEntry& mount_entry(const Fixture& f, TemplateMeshCache& templates, TemplateMeshEntry& own) {
    // own is a fresh entry in the calling builder, so such a fixture builds its mount anew.
    // Otherwise the lookup adds an empty entry if there is none, which the caller then fills.
    if (f.personalityId == 0 || f.styleApplied) return own;
    return templates[f.personalityId];
}

}  // namespace

MovingFixtureMesh::MovingFixtureMesh(ObjectDataArray& data, uint32_t itemId, std::unique_ptr<ObjectMesh> h)
    : YokedMesh(data, itemId), head(std::move(h)) {}

// The head is owned, so a copy clones it, or stays without one. Marking the yoke makes the next
// writeMatrices write its record.
MovingFixtureMesh::MovingFixtureMesh(const MovingFixtureMesh& o) : YokedMesh(o), head(o.head ? o.head->clone() : nullptr) {
    yokeDirty = true;
}

void MovingFixtureMesh::writeMatrices(ObjectDataArray& data, bool force, const QMatrix4x4& view, const QMatrix4x4& vp) {
    ObjectMesh::writeMatrices(data, force, view, vp);
    if (head) head->writeMatrices(data, force, view, vp);
    writeYoke(data, force, view, vp);
}

void MovingFixtureMesh::syncWithObject(ObjectDataArray& data, const RoomObject& o) {
    ObjectMesh::syncWithObject(data, o);
    if (head) head->syncWithObject(data, o);
    syncYoke(data, o);
}

void MovingFixtureMesh::updateElements(BeamArray& beams, RoomObject& o, std::vector<BeamRenderData>& records,
                                       const RenderData& rd) {
    // o must be a MovingHeadFixture; moving mirrors are cast to that class too when their mesh is
    // built.
    yokeMatrix = static_cast<const MovingHeadFixture&>(o).yokeMatrix;
    yokeDirty = true;
    if (head) head->updateElements(beams, o, records, rd);
}

MultiTiltMesh::MultiTiltMesh(ObjectDataArray& data, uint32_t itemId, std::vector<std::unique_ptr<FixtureMesh>> bars)
    : YokedMesh(data, itemId), barMeshes(std::move(bars)) {}

MultiTiltMesh::MultiTiltMesh(const MultiTiltMesh& o) : YokedMesh(o) {
    yokeDirty = true;
    // release hands the clone over to the new list, and the cast relies on a FixtureMesh cloning
    // to a FixtureMesh.
    for (const auto& b : o.barMeshes) barMeshes.emplace_back(static_cast<FixtureMesh*>(b->clone().release()));
}

void MultiTiltMesh::writeMatrices(ObjectDataArray& data, bool force, const QMatrix4x4& view, const QMatrix4x4& vp) {
    ObjectMesh::writeMatrices(data, force, view, vp);
    // The qualified call skips any override in FixtureMesh and writes just the bar's own record,
    // from the matrix syncBar has set.
    for (const auto& b : barMeshes) b->ObjectMesh::writeMatrices(data, force, view, vp);
    writeYoke(data, force, view, vp);
}

// Places one bar by its own beam matrix instead of the fixture's. Selection comes from the bar's
// element, so a single bar can show as selected while the base and yoke follow the whole fixture.
// A bar without a matching tilt bar or element is left as it was.
void FixtureMesh::syncBar(ObjectDataArray& data, const RoomObject& o, size_t b) {
    const auto& f = static_cast<const MultiTiltFixture&>(o);
    if (b >= f.bars.size() || b >= f.elements.size()) return;
    modelMatrix = f.bars[b].beamMatrix;
    matricesDirty = true;
    if (ObjectData* d = data.at(dataIndex)) d->selectId[3] = selection_state(f.elements[b].flags);
}

// Bar, element and beam record share the index b, and a bar lacking one of them is skipped, as is
// one without a lens to draw.
void FixtureMesh::updateBar(BeamArray& beams, RoomObject& o, std::vector<BeamRenderData>& records, const RenderData& rd,
                            size_t b) {
    const auto& f = static_cast<const MultiTiltFixture&>(o);
    if (elementDraws.empty() || b >= f.elements.size() || b >= f.bars.size() || b >= records.size()) return;
    const QMatrix4x4 M = f.worldRotation * f.bars[b].tiltMatrix;
    const LightElement& e = f.elements[b];
    ElementDraw& draw = elementDraws.front();
    // Intensity scales the colour: 0.5 with (1, 0.5, 0) gives (0.5, 0.25, 0).
    const QVector3D c = e.intensity * e.colour;
    draw.colour[0] = c.x(), draw.colour[1] = c.y(), draw.colour[2] = c.z();
    draw.gobo = e.gobo;
    draw.flags = e.flags;
    // Without a cell there is no place for a beam to start, but the lens colour above is already
    // set.
    if (e.cellPositions.empty()) return;
    QMatrix4x4 E;
    // The cell position is turned with the bar and added to its lens origin, which is already in
    // room coordinates.
    E.translate(transformPoint(M, e.cellPositions.front()) + f.bars[b].lensOrigin);
    records[b].update(e, E * M, M, rd, f.cellCount(), beams);
}

void MultiTiltMesh::syncWithObject(ObjectDataArray& data, const RoomObject& o) {
    ObjectMesh::syncWithObject(data, o);
    syncYoke(data, o);
    for (size_t b = 0; b < barMeshes.size(); ++b) barMeshes[b]->syncBar(data, o, b);
}

void MultiTiltMesh::updateElements(BeamArray& beams, RoomObject& o, std::vector<BeamRenderData>& records,
                                   const RenderData& rd) {
    yokeMatrix = static_cast<const MultiTiltFixture&>(o).yokeMatrix;
    yokeDirty = true;
    for (size_t b = 0; b < barMeshes.size(); ++b) barMeshes[b]->updateBar(beams, o, records, rd, b);
}

// The head mesh is built before the mount is looked up, since that lookup can add an empty cache
// entry for the head type. The yoke's opening is as wide as the head.
std::unique_ptr<ObjectMesh> buildMovingHeadMesh(const Fixture& f, GeometryBuffer& g, TemplateMeshCache& templates,
                                                BodyMeshCache& bodies, ObjectDataArray& data) {
    const auto& m = static_cast<const MovingHeadFixture&>(f);
    auto mesh = std::make_unique<MovingFixtureMesh>(data, f.itemId, buildFixtureMesh(f, g, templates, bodies, data));
    TemplateMeshEntry own;
    take_base_and_yoke(*mesh, mount_entry(f, templates, own), g, data, m.baseSize, QVector3D(m.yokeA, m.yokeB, m.yokeC), f.headSize);
    return mesh;
}

// Makes a base with a recess at its front and a thin plate as the moving head. There is no yoke,
// so the mesh's second record is given no range here.
std::unique_ptr<ObjectMesh> buildMovingMirrorMesh(const Fixture& f, GeometryBuffer& g, TemplateMeshCache& templates,
                                                  BodyMeshCache& bodies, ObjectDataArray& data) {
    const auto& m = static_cast<const MovingHeadFixture&>(f);
    std::unique_ptr<FixtureMesh> head = buildFixtureMesh(f, g, templates, bodies, data);
    FixtureMesh* plate_holder = head.get();
    auto mesh = std::make_unique<MovingFixtureMesh>(data, f.itemId, std::move(head));
    TemplateMeshEntry own;
    TemplateMeshEntry& entry = mount_entry(f, templates, own);
    // The mount is built once per head type; later mirrors find it (and their plate) in the cache.
    if (entry.mountRange.empty()) {
        const float W = m.baseSize.x(), H = m.baseSize.y(), D = m.baseSize.z(), d = f.headSize.z();
        auto box = [&](float x, float y, float z, float ty, float tz) {
            const float size[3] = {x, y, z};
            QMatrix4x4 at;
            at.translate(0, ty, tz);
            DrawRange r;
            appendBox(r, g, size, at);
            return r;
        };
        // Three boxes share the front-to-back depth D. The body stops d short of the front, a thin
        // lid covers that gap and a lip hangs at the front edge. With D = 0.4 and d = 0.1 the body
        // runs from -0.2 to 0.1 and the lid from 0.1 to 0.2.
        DrawRange mount = box(W, H, D - d, -H / 2, -d / 2);
        g.appendRange(mount, box(W, H / 10, d, -H / 20, (D - d) / 2));
        g.appendRange(mount, box(W, H / 3, H / 10, -H / 6, D / 2 - H / 20));
        entry.mountRange = mount;
        // The plate lies flat and centred on the head's own origin, so it turns about its middle.
        const float plate_size[3] = {W / 2, 0.005f, d / 2};
        DrawRange plate;
        appendBox(plate, g, plate_size, QMatrix4x4());
        ElementDraw draw;
        draw.range = plate;
        draw.elementNumber = 1;
        // The first mirror's head was built before the plate existed, so the plate is added to its
        // mesh and record by hand.
        plate_holder->elementDraws.push_back(draw);
        plate_holder->lensRange = plate;
        if (ObjectData* rec = data.at(plate_holder->dataIndex))
            rec->lensTriCount = uint32_t(plate.triCount), rec->lensTriOffset = plate.triOffset;
        // Yoke and body ranges are emptied and the plate is entered as the only lens part, so a
        // cached mirror consists of mount and plate.
        entry.mountParts.clear();
        entry.mountMerged = entry.bodyRange = {};
        entry.lensParts = {plate};
        entry.lensMerged = plate;
    }
    mesh->range = entry.mountRange;
    mesh->storeRanges(data, {});
    return mesh;
}

// Gives every light element a mesh and record of its own, so that bars tilt, colour and select
// separately, while all of them draw the same cached body and lens. The common base and yoke are
// added at the end.
std::unique_ptr<ObjectMesh> buildMultiTiltMesh(const Fixture& f, GeometryBuffer& g, TemplateMeshCache& templates,
                                               ObjectDataArray& data) {
    const auto& m = static_cast<const MultiTiltFixture&>(f);
    // Without bars there is nothing to tilt: the head type draws nothing.
    if (f.elements.empty()) return std::make_unique<EmptyObjectMesh>(data, f.itemId, false);
    std::vector<std::unique_ptr<FixtureMesh>> bars;
    for (size_t i = 0; i < f.elements.size(); ++i) {
        auto bar = std::make_unique<FixtureMesh>(data, f.itemId, true);
        // Bars are numbered from 1 after the sub-elements: with two sub-elements the first bar is
        // element 3. The record keeps just the low byte of that number.
        const uint32_t element = uint32_t(f.subElements.size() + i + 1);
        if (ObjectData* d = data.at(bar->dataIndex)) d->selectId[2] = element & 0xFF;
        auto hit = templates.find(f.personalityId);
        // The first bar of a head type builds the geometry and the rest find it. The body and lens
        // are therefore shaped by the first element, whichever bar draws them.
        if (hit == templates.end()) {
            TemplateMeshEntry entry;
            FixtureBody body;
            const float size[3] = {f.headSize.x(), f.headSize.y(), f.headSize.z()};
            const LightElement& first = f.elements.front();
            buildFixtureBody(body, g, f.style, size, first.lensRadius);
            entry.bodyRange = body.body;
            // Without a cell position the lens lists stay empty, and updateBar then returns at
            // once for these bars.
            if (!first.cellPositions.empty()) {
                entry.lensParts = {appendLensDisc(g, first.lensRadius, lensDiscPlacement(f, first.cellPositions.front()), true)};
                entry.lensMerged = g.mergeRanges(entry.lensParts);
            }
            hit = templates.emplace(f.personalityId, std::move(entry)).first;
        }
        bar->range = hit->second.bodyRange;
        bar->lensRange = hit->second.lensMerged;
        for (const DrawRange& r : hit->second.lensParts) {
            ElementDraw draw;
            draw.range = r;
            draw.elementNumber = element;
            bar->elementDraws.push_back(draw);
        }
        bar->storeRanges(data, bar->lensRange);
        bar->colour = QVector3D(0.05f, 0.05f, 0.05f);
        bar->perElementTexture = f.style == 7;
        bars.push_back(std::move(bar));
    }
    auto mesh = std::make_unique<MultiTiltMesh>(data, f.itemId, std::move(bars));
    // The yoke spans all bars.
    const QVector3D span(float(f.elements.size()) * f.headSize.x(), f.headSize.y(), f.headSize.z());
    // This must follow the loop: indexing the cache earlier could add an empty entry, which the
    // search there would take for finished bar geometry.
    take_base_and_yoke(*mesh, templates[f.personalityId], g, data, m.baseSize, QVector3D(m.yokeA, m.yokeB, m.yokeC), span);
    return mesh;
}

}  // namespace Vis
