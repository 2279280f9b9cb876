/*
 * Turns room objects into meshes that draw from shared geometry and from one record each in a
 * common data array. createObjectMesh picks the builder, and the fixture builders here append
 * geometry only when their cache has no entry for the personality or style, so later fixtures
 * reuse the stored ranges. After that a mesh follows its object: syncWithObject takes over
 * placement and selection, writeMatrices then brings the record's matrices up to date, and
 * updateElements passes light colours to the lens draws and cell positions to the beam records.
 * collectLensDraws reads what updateElements left behind, so it shows the colours of the last
 * update.
 */
#include "vis/object_mesh.h"

#include <cstring>

#include "vis/fixture.h"
#include "vis/fixture_body.h"
#include "vis/mesh_primitives.h"
#include "vis/moving_meshes.h"
#include "vis/preview_images.h"
#include "vis/rigging_meshes.h"
#include "vis/select_id.h"
#include "vis/room_object.h"
#include "vis/set_objects.h"

namespace Vis {

namespace {

// QMatrix4x4 keeps its 16 floats column by column, the layout OpenGL expects, so a plain copy
// needs no transposing.
void put_matrix(float* dst, const QMatrix4x4& m) { std::memcpy(dst, m.constData(), 16 * sizeof(float)); }

}  // namespace

void write_record_matrices(ObjectData& d, const QMatrix4x4& model, const QMatrix4x4& view, const QMatrix4x4& vp) {
    put_matrix(d.modelMatrix, model);
    put_matrix(d.mvMatrix, view * model);
    put_matrix(d.mvpMatrix, vp * model);
}

// Touches the body fields only; the lens fields of the same record are filled by storeRanges.
void write_record_range(ObjectData& d, const DrawRange& r) {
    d.bodyTriCount = uint32_t(r.triCount), d.bodyTriOffset = r.triOffset;
    d.bodyLineCount = uint32_t(r.lineCount), d.bodyLineOffset = r.lineOffset;
}

// The mesh keeps the index of its record and looks the record up again at each use.
ObjectMesh::ObjectMesh(ObjectDataArray& data, uint32_t itemId, bool isFixture) {
    dataIndex = append_object_record(data, itemId, isFixture);
}

// The select id starts with element 0, which stands for the object as a whole, since lens draws
// number their elements from 1. Wire lines are grey, at 0.7 for fixtures and 0.4 for other
// objects.
uint32_t append_object_record(ObjectDataArray& data, uint32_t itemId, bool isFixture) {
    const uint32_t index = data.append();
    ObjectData* d = data.at(index);
    encode_select_id({itemId, 0, 0}, d->selectId);
    const float wire = isFixture ? 0.7f : 0.4f;
    d->wireColour[0] = d->wireColour[1] = d->wireColour[2] = wire;
    d->fixtureFlag = isFixture ? 1 : 0;
    return index;
}

// The dirty flag follows the model matrix only. A changed view or projection does not set it, so
// the caller has to pass force then, or the record keeps matrices of the old view. Without a
// record the flag stays set and the write is still due.
void ObjectMesh::writeMatrices(ObjectDataArray& data, bool force, const QMatrix4x4& view, const QMatrix4x4& vp) {
    if (!force && !matricesDirty) return;
    ObjectData* d = data.at(dataIndex);
    if (!d) return;
    write_record_matrices(*d, modelMatrix, view, vp);
    matricesDirty = false;
}

void ObjectMesh::syncWithObject(ObjectDataArray& data, const RoomObject& o) {
    ObjectData* d = data.at(dataIndex);
    if (!d) return;
    // Placement and the 16 corners are copied only when the object's version differs from the one
    // last seen. A change to the model matrix that leaves the version alone does not reach the
    // mesh.
    if (o.matrixVersion != seenVersion) {
        modelMatrix = o.modelMatrix;
        matricesDirty = true;
        for (int i = 0; i < 16; ++i) corners[i] = o.corners[i];
        seenVersion = o.matrixVersion;
    }
    // A negative red marks "no attach colour". Black (0, 0, 0) still counts as a colour, so the
    // fourth component, 1 or 0, tells the two cases apart.
    if (o.attachColour.x() >= 0) {
        d->attachColour[0] = o.attachColour.x(), d->attachColour[1] = o.attachColour.y();
        d->attachColour[2] = o.attachColour.z(), d->attachColour[3] = 1.0f;
    } else {
        d->attachColour[3] = 0;
    }
    // Written at each sync, outside the version check, so selecting an object that has not moved
    // still shows.
    d->selectId[3] = selection_state(o.selectionInfo().second);
}

// The body range comes from the mesh itself, the lens range from the caller. Call it after range
// is set, as the record takes a copy. Only triangles of the lens range are stored, not its lines.
void ObjectMesh::storeRanges(ObjectDataArray& data, const DrawRange& lens) const {
    ObjectData* d = data.at(dataIndex);
    if (!d) return;
    write_record_range(*d, range);
    d->lensTriCount = uint32_t(lens.triCount), d->lensTriOffset = lens.triOffset;
}

// Texture 24 stays on the face until loadResources puts a loaded picture in its place.
FormMesh::FormMesh(ObjectDataArray& data, uint32_t itemId) : ObjectMesh(data, itemId, false) {
    faceRange.texture = 24;
}

// Only notes the server number; the picture is asked for in loadResources, which therefore has to
// run afterwards.
void FormMesh::setMediaServer(uint32_t n) {
    mediaServer = n;
    showsPreview = 1;
}

// The base sync writes the object's own attach colour first, so the white for a preview face must
// come after it or it would be overwritten.
void FormMesh::syncWithObject(ObjectDataArray& data, const RoomObject& o) {
    ObjectMesh::syncWithObject(data, o);
    if (faceRange.empty() || !showsPreview) return;
    if (ObjectData* d = data.at(dataIndex)) d->attachColour[0] = d->attachColour[1] = d->attachColour[2] = d->attachColour[3] = 1;
}

void FormMesh::loadResources(const TextureLoader& loader, PreviewImageMap* previews) {
    if (!pictureFile.isEmpty() && loader) faceRange.texture = loader(pictureFile);
    if (mediaServer != 0 && previews) previews->request(mediaServer);
}

// Replaces the base sync instead of extending it: the matrix is the fixture's beam matrix, taken
// without a version check and marked dirty at each call, so the mesh follows pan and tilt. The
// object must be a Fixture, as the cast is unchecked.
void FixtureMesh::syncWithObject(ObjectDataArray& data, const RoomObject& o) {
    const auto& f = static_cast<const Fixture&>(o);
    modelMatrix = f.beamMatrix;
    matricesDirty = true;
    if (ObjectData* d = data.at(dataIndex)) d->selectId[3] = selection_state(f.flags);
}

void FixtureMesh::updateElements(BeamArray& beams, RoomObject& o, std::vector<BeamRenderData>& records,
                                 const RenderData& rd) {
    auto& f = static_cast<Fixture&>(o);
    const QMatrix4x4 M = f.worldRotation * f.headRotation;
    // The main colour is the mean of the sub-elements' light, set before the loop below reads the
    // elements. Red at intensity 1 and blue at 0.5 give (0.5, 0, 0.25).
    if (!f.subElements.empty()) {
        QVector3D sum;
        for (const LightElement& s : f.subElements) sum += s.intensity * s.colour;
        f.setMainElementColour(sum / float(f.subElements.size()));
    }
    // Runs on across the elements, so records follow the cells in order: with three cells per
    // element, the second element's first cell takes record 3.
    size_t next = 0;
    for (size_t i = 0; i < f.elements.size(); ++i) {
        const LightElement& e = f.elements[i];
        // There can be fewer lens draws than elements, for instance none for a template built
        // without lenses; the beams below are still updated.
        if (i < elementDraws.size()) {
            ElementDraw& d = elementDraws[i];
            const QVector3D c = e.intensity * e.colour;
            d.colour[0] = c.x(), d.colour[1] = c.y(), d.colour[2] = c.z();
            d.gobo = e.gobo;
            d.flags = e.flags;
        }
        // Cells past the last beam record get no beam; every lens still takes its light.
        for (const QVector3D& cell : e.cellPositions) {
            if (next >= records.size()) break;
            const QVector3D p = transformPoint(M, cell) + f.lensOrigin;
            // The translation comes before the rotation in the product, so the cell's frame sits
            // at p and turns about that point. In the other order p, which is already rotated,
            // would be rotated twice.
            QMatrix4x4 E;
            E.translate(p);
            E = E * M;
            records[next++].update(e, E, M, rd, f.cellCount(), beams);
        }
    }
}

namespace {

// The spot picture of the texture table, which lenses show unless they show their gobos.
constexpr uint32_t spot_texture = 1;

// The first two select id words come from the mesh's record, so a click on a lens leads to the
// same item as its body. The element number is cut to 16 bits. Without a record the item words
// stay 0.
LensDraw lens_draw(const ObjectDataArray& data, uint32_t dataIndex, const DrawRange& range, const float colour[3],
                   float layer, uint32_t elementNumber, uint32_t flags, uint32_t texture) {
    LensDraw out{dataIndex, range, QVector3D(colour[0], colour[1], colour[2]), layer, {0, 0, 0, 0}, texture};
    if (const ObjectData* d = data.at(dataIndex)) out.selectId[0] = d->selectId[0], out.selectId[1] = d->selectId[1];
    out.selectId[2] = elementNumber & 0xFFFF;
    out.selectId[3] = selection_state(flags);
    return out;
}

}  // namespace

// With gobos shown, gobo 8 gives layer 3 and texture 8; without them a lens takes layer 0 and the
// spot.
void FixtureMesh::collectLensDraws(const ObjectDataArray& data, std::vector<LensDraw>& out) const {
    // Only heads of the style that shows its gobos on the lenses do; the others show the spot.
    for (const ElementDraw& d : elementDraws)
        out.push_back(lens_draw(data, dataIndex, d.range, d.colour, perElementTexture ? float(lensLayerForGobo(d.gobo)) : 0.0f,
                                d.elementNumber, d.flags, perElementTexture ? d.gobo : spot_texture));
}

void BulbStringMesh::collectLensDraws(const ObjectDataArray& data, std::vector<LensDraw>& out) const {
    for (const BulbDraw& d : bulbDraws)
        out.push_back(lens_draw(data, dataIndex, d.range, d.colour, float(bulb_lens_layer), d.elementNumber, d.flags, 0));
}

// Bulbs throw no beams, so only colour and flags are refreshed, up to the shorter of the two
// lists.
void BulbStringMesh::updateElements(BeamArray&, RoomObject& o, std::vector<BeamRenderData>&, const RenderData&) {
    const auto& f = static_cast<const Fixture&>(o);
    for (size_t i = 0; i < f.elements.size() && i < bulbDraws.size(); ++i) {
        const QVector3D c = f.elements[i].intensity * f.elements[i].colour;
        bulbDraws[i].colour[0] = c.x(), bulbDraws[i].colour[1] = c.y(), bulbDraws[i].colour[2] = c.z();
        bulbDraws[i].flags = f.elements[i].flags;
    }
}

// The rod goes into the template's mount range and each element's bulbs into one lens part. The
// first element's lens radius K sizes the whole string: bulbs of radius K on a rod of radius K /
// 8.
std::unique_ptr<BulbStringMesh> buildBulbStringMesh(const Fixture& f, GeometryBuffer& g, TemplateMeshCache& templates,
                                                    ObjectDataArray& data) {
    auto m = std::make_unique<BulbStringMesh>(data, f.itemId, true);
    auto hit = templates.find(f.personalityId);
    if (hit == templates.end()) {
        const float K = f.elements.empty() ? 0 : f.elements.front().lensRadius, L = f.size.z();
        TemplateMeshEntry entry;
        QMatrix4x4 rod;
        rod.translate(0, 0, -L / 2);
        entry.mountRange = appendFrustum(g, K / 8, K / 8, L, 6, rod, QMatrix4x4());
        QMatrix4x4 turn, flip;
        rotationFromEulerDegrees(turn, -90, 0, 0);
        rotationFromEulerDegrees(flip, 180, 0, 0);
        // An element without cells still adds an empty range, which keeps part k matched to
        // element k.
        for (const LightElement& e : f.elements) {
            DrawRange r;
            for (const QVector3D& c : e.cellPositions)
                g.appendRange(r, appendEllipsoid(g, K, K, K, 20, lensDiscPlacement(f, c), turn * flip));
            entry.lensParts.push_back(r);
        }
        hit = templates.emplace(f.personalityId, std::move(entry)).first;
    }
    m->range = hit->second.mountRange;
    // The record gets an empty lens range, because the bulbs are drawn through bulbDraws.
    m->storeRanges(data, {});
    m->colour = QVector3D(0.2f, 0.2f, 0.2f);
    // The parts may stem from another fixture with this personality, so both lengths bound the
    // loop.
    for (size_t k = 0; k < f.elements.size() && k < hit->second.lensParts.size(); ++k) {
        BulbDraw d;
        d.range = hit->second.lensParts[k];
        d.elementNumber = uint32_t(k + 1);
        m->bulbDraws.push_back(d);
    }
    return m;
}

// Gobos 6 to 14 map to layers 1 to 9 and gobo 26 to layer 10; the rest share layer 0, the plain
// spot's layer.
int lensLayerForGobo(uint32_t gobo) {
    if (gobo >= 6 && gobo <= 14) return int(gobo) - 5;
    return gobo == 26 ? 10 : 0;
}

// The product applies right to left: flip the disc, shift it to its cell, turn it, then move it by
// the lens offset. The shift happens inside the turned plane, hence x and -z of the cell; its y is
// not used.
QMatrix4x4 lensDiscPlacement(const Fixture& f, const QVector3D& c) {
    QMatrix4x4 b0;
    b0.translate(f.lensOffset);
    QMatrix4x4 down;
    rotationFromEulerDegrees(down, -90, 0, 0);
    QMatrix4x4 flip;
    rotationFromEulerDegrees(flip, 180, 0, 0);
    QMatrix4x4 at = b0 * down;
    at.translate(c.x(), -c.z(), 0);
    return at * flip;
}

namespace {

// One range per element, even an empty one, since take_draws derives the element number from the
// position in this list.
std::vector<DrawRange> build_lens_discs(const Fixture& f, GeometryBuffer& g) {
    std::vector<DrawRange> parts;
    for (const LightElement& e : f.elements) {
        DrawRange r;
        for (const QVector3D& c : e.cellPositions)
            g.appendRange(r, appendLensDisc(g, e.lensRadius, lensDiscPlacement(f, c), f.style == 1));
        parts.push_back(r);
    }
    return parts;
}

void take_draws(FixtureMesh& m, const std::vector<DrawRange>& parts) {
    for (size_t k = 0; k < parts.size(); ++k) {
        ElementDraw d;
        d.range = parts[k];
        d.elementNumber = uint32_t(k + 1);
        m.elementDraws.push_back(d);
    }
}

}  // namespace

// Fixtures without a personality, or with a style applied, share geometry by style; the others
// share it by personality. The first fixture under a key builds with its own head size and lens
// layout, and later ones take over those ranges. The element draws are copied into each mesh, so
// colours stay separate.
std::unique_ptr<FixtureMesh> buildFixtureMesh(const Fixture& f, GeometryBuffer& g, TemplateMeshCache& templates,
                                              BodyMeshCache& bodies, ObjectDataArray& data) {
    auto m = std::make_unique<FixtureMesh>(data, f.itemId, true);
    const uint32_t s = f.style;
    const float r0 = f.elements.empty() ? 0 : f.elements.front().lensRadius;
    const bool by_style = f.personalityId == 0 || f.styleApplied;
    auto build = [&](bool lenses, DrawRange& body, std::vector<DrawRange>& parts, DrawRange& merged) {
        FixtureBody built;
        const float size[3] = {f.headSize.x(), f.headSize.y(), f.headSize.z()};
        buildFixtureBody(built, g, s, size, r0);
        body = built.body;
        parts.clear();
        merged = {};
        if (lenses && !f.elements.empty()) {
            parts = build_lens_discs(f, g);
            merged = g.mergeRanges(parts);
        }
    };
    if (by_style) {
        auto hit = bodies.find(s);
        if (hit == bodies.end()) {
            BodyMeshEntry e;
            build(true, e.bodyRange, e.lensParts, e.lensMerged);
            hit = bodies.emplace(s, std::move(e)).first;
        }
        m->range = hit->second.bodyRange;
        m->lensRange = hit->second.lensMerged;
        take_draws(*m, hit->second.lensParts);
    } else {
        auto hit = templates.find(f.personalityId);
        // An entry already present is used as it stands, so whichever builder creates one for this
        // personality must also fill its body and lens ranges.
        if (hit == templates.end()) {
            TemplateMeshEntry& e = templates[f.personalityId];
            e.mountRange = e.mountMerged = {};
            e.mountParts.clear();
            // Style 9 gets a body but no lens discs here, which leaves its element draws empty.
            build(s != 9, e.bodyRange, e.lensParts, e.lensMerged);
            hit = templates.find(f.personalityId);
        }
        m->range = hit->second.bodyRange;
        m->lensRange = hit->second.lensMerged;
        take_draws(*m, hit->second.lensParts);
    }
    m->storeRanges(data, m->lensRange);
    m->colour = QVector3D(0.05f, 0.05f, 0.05f);
    m->perElementTexture = s == 7;
    return m;
}

// The casts are unchecked, so renderKind must agree with the object's real class. Kind 2 gets a
// record but appends no geometry. An unknown kind returns null, which the caller has to expect.
std::unique_ptr<ObjectMesh> createObjectMesh(const RoomObject& o, GeometryBuffer& g, TemplateMeshCache& templates,
                                             BodyMeshCache& bodies, ObjectDataArray& data) {
    switch (o.renderKind()) {
        case 0: return buildCurvedTrussMesh(static_cast<const CurvedTruss&>(o), g, data);
        case 1: return buildFormMesh(static_cast<const FormObject&>(o), g, data);
        case 6: return buildPipeMesh(static_cast<const PipeObject&>(o), g, data);
        case 9: return buildStraightTrussMesh(static_cast<const StraightTruss&>(o), g, data);
        case 2: return std::make_unique<EmptyObjectMesh>(data, o.itemId, false);
        case 3: return buildMovingHeadMesh(static_cast<const Fixture&>(o), g, templates, bodies, data);
        case 4: return buildMovingMirrorMesh(static_cast<const Fixture&>(o), g, templates, bodies, data);
        case 5: return buildMultiTiltMesh(static_cast<const Fixture&>(o), g, templates, data);
        case 8: return buildBulbStringMesh(static_cast<const Fixture&>(o), g, templates, data);
        case 7: return buildFixtureMesh(static_cast<const Fixture&>(o), g, templates, bodies, data);
        default: return nullptr;
    }
}

}  // namespace Vis
