// Frame preparation: beam records, object meshes and their records, and the prepare pass's room
// bounds, camera and copying rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vis/beam_render_data.h"
#include "vis/element.h"
#include "vis/fixture.h"
#include "vis/moving_meshes.h"
#include "vis/object_mesh.h"
#include "vis/prepare_worker.h"
#include "vis/room_renderer.h"
#include "vis/select_id.h"
#include "vis/rigging_meshes.h"
#include "vis/room.h"
#include "vis/set_objects.h"

namespace {

using namespace Vis;

// Each condition for a visible beam is met here, so a test can spoil one at a time. The point
// source distance is fixed at 0.1 and not derived from the angle, and version is the stamp by
// which a beam record notices that its element changed.
LightElement lit_element(float angle = 20, float iris = 1) {
    LightElement e;
    e.intensity = 1;
    e.lampOn = 1;
    e.colour = QVector3D(1, 0.5f, 0.25f);
    e.focusedBeamAngle = angle;
    e.iris = iris;
    e.pointSourceDistance = 0.1f;
    e.enabled = 1;
    e.version = 3;
    return e;
}

QMatrix4x4 at(float x, float y, float z) {
    QMatrix4x4 m;
    m.translate(x, y, z);
    return m;
}

// A beam shows its element's gobo, else its lens kind's picture: the spot for lens kind 1, the
// narrow beam for 2 and 4, the wash for any other; and the record takes that number each frame.
TEST(BeamRenderData, TheBeamsPictureIsTheGoboElseTheLensKinds) {
    const struct {
        uint32_t gobo, lensKind, texture;
    } cases[] = {{0, 0, 2}, {0, 1, 1}, {0, 2, 3}, {0, 3, 2}, {0, 4, 3}, {0, 9, 2}, {12, 1, 12}, {7, 2, 7}};
    BeamArray beams;
    BeamRenderData b(beams);
    for (const auto& c : cases) {
        LightElement e = lit_element();
        e.gobo = c.gobo;
        e.lensKind = c.lensKind;
        EXPECT_EQ(BeamRenderData::textureNumberFor(e), c.texture) << c.gobo << " " << c.lensKind;
        // The elements all carry version 3, so the picture has to follow the gobo and lens kind
        // even when the stamp has not moved.
        b.update(e, at(0, 5, 0), QMatrix4x4(), RenderData{}, 1, beams);
        EXPECT_EQ(b.texture, c.texture) << c.gobo << " " << c.lensKind;
    }
}

TEST(BeamRenderData, DarkBeamsAreInvisibleAndBlack) {
    BeamArray beams;
    // Constructing the render data adds its record to the array, which is why index 0 exists
    // before the first update. The 999 is the value that record holds until then.
    BeamRenderData b(beams);
    EXPECT_EQ(beams.at(0)->beamCamera[3], 999.0f);
    RenderData rd;
    struct Case {
        // The lambdas capture nothing, so they convert to this plain function pointer.
        const char* name;
        void (*spoil)(LightElement&);
    } cases[] = {{"intensity", [](LightElement& e) { e.intensity = 0; }},
                 {"lamp", [](LightElement& e) { e.lampOn = 0; }},
                 {"black", [](LightElement& e) { e.colour = QVector3D(0, 0, 0); }},
                 {"disabled", [](LightElement& e) { e.enabled = 0; }},
                 {"closed iris", [](LightElement& e) { e.iris = 0; }}};
    for (const Case& c : cases) {
        LightElement e = lit_element();
        // The beam is lit first, so that the dark result below comes from the spoiled property and
        // not from the record's starting state.
        b.update(e, at(0, 5, 0), QMatrix4x4(), rd, 1, beams);
        ASSERT_TRUE(b.visible);
        c.spoil(e);
        // Without a new stamp the second update could take the element for unchanged. Across the
        // cases the record sees versions 3, 4, 3, 4, so a lower stamp must count as a change as
        // well.
        ++e.version;
        b.update(e, at(0, 5, 0), QMatrix4x4(), rd, 1, beams);
        EXPECT_FALSE(b.visible) << c.name;
        EXPECT_EQ(beams.at(0)->colour[0], 0.0f) << c.name;
        EXPECT_EQ(beams.at(0)->colour[1], 0.0f) << c.name;
    }
}

TEST(BeamRenderData, ShaderRecordOfABeamPointingDown) {
    BeamArray beams;
    BeamRenderData b(beams);
    RenderData rd;
    rd.glPath = 1;
    rd.beamBrightness = 2;
    // The room and camera are chosen for easy numbers: the lens is at height 5, the source 0.1
    // above it, and the camera level with the lens, 5 m to the side.
    rd.setRoomDimensions({10, 4, 8});
    rd.cameraPos = QVector3D(0, 5, 5);
    const LightElement e = lit_element(20, 1);
    b.update(e, at(0, 5, 0), QMatrix4x4(), rd, 10, beams);
    const BeamData& d = *beams.at(0);
    EXPECT_NEAR(d.beamParams[0], std::tan(10 * M_PI / 180), 1e-6);   // iris 1: tan(a / 2)
    EXPECT_FLOAT_EQ(d.colour[3], 0.25f);
    // The divisor is 1.8 for ten emitters and 0.8 for none, so red 1 at brightness 2 gives about
    // 1.11 here and 2.5 in the last check.
    EXPECT_FLOAT_EQ(d.colour[0], 2 / 1.8f);   // ten emitters share the light
    EXPECT_FLOAT_EQ(d.pointSource[1], 5.1f);
    EXPECT_FLOAT_EQ(d.pointSource[3], 0.1f);
    // The cut-off distance shrinks as the beam widens: for 20 degrees, 0.25 - 20 / 360 is about
    // 0.194, and 1100 times its square is about 41.6 m.
    EXPECT_NEAR(d.beamParams[1], 1100 * std::pow(0.25 - 20.0 / 360, 2), 1e-3);
    // The camera in beam space, and whether it is inside the cone.
    EXPECT_NEAR(d.beamCamera[1], -0.1f, 1e-5);
    // Beam space has its origin at the point source, so the camera is 5 - 5.1 = -0.1 along y and 5
    // along z.
    EXPECT_NEAR(d.beamCamera[2], 5, 1e-5);
    // The sign tells where the camera stands: positive outside the cone, negative inside. The
    // second update below moves the camera under the lens to see it flip.
    EXPECT_GT(d.beamParams[3], 0);
    // The unit cube's far face maps onto the cut-off distance below the source.
    const QMatrix4x4 inv(d.invBeamMat);
    const QVector3D far_centre = inv.transposed().map(QVector3D(0, 0, 1));
    EXPECT_NEAR(far_centre.y(), 5.1f - d.beamParams[1], 1e-2);
    // Same stamp: only the camera terms move.
    rd.cameraPos = QVector3D(0, -10, 0);
    // d refers to the live record, which the next update writes to, so the old value has to be
    // copied out first.
    const float before = d.textureProjMatrix[0];
    b.update(e, at(0, 5, 0), QMatrix4x4(), rd, 0, beams);
    // From directly below, the camera's height in beam space is -10 - 5.1 = -15.1.
    EXPECT_NEAR(beams.at(0)->beamCamera[1], -15.1f, 1e-4);
    EXPECT_LT(beams.at(0)->beamParams[3], 0);   // now inside the cone
    EXPECT_EQ(beams.at(0)->textureProjMatrix[0], before);
    EXPECT_FLOAT_EQ(beams.at(0)->colour[0], 2 / 0.8f);
}

TEST(BeamRenderData, ANinetyDegreeBeamKeepsItsFarPlaneBeyondTheLens) {
    // At 90 degrees the distance formula gives 1100 * (0.25 - 90 / 360)^2 = 0, so a lower limit
    // just beyond the lens distance 0.1 takes over. At 120 degrees the square is positive again,
    // about 7.6 m, and the limit is not needed.
    EXPECT_FLOAT_EQ(beamFarPlane(90, 0.1f), 0.11f);
    EXPECT_GT(beamFarPlane(120, 0.1f), 0.11f);
    BeamArray beams;
    BeamRenderData b(beams);
    RenderData rd;
    b.update(lit_element(90), at(0, 5, 0), QMatrix4x4(), rd, 1, beams);
    // A far plane level with the near one would make the projection divide by zero, and infinities
    // or NaNs would then spread through the inverse.
    for (float v : beams.at(0)->invBeamMat) EXPECT_TRUE(std::isfinite(v));
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(b.projectorMatrix.constData()[i]));
}

TEST(BeamRenderData, BeamClassHidesAndFixedPathGetsPlanes) {
    BeamArray beams;
    BeamRenderData b(beams);
    RenderData rd;
    rd.glPath = 0;
    rd.setRoomDimensions({10, 4, 8});
    rd.renderOptions = 0x2;
    LightElement e = lit_element(40);
    // The class shares bit 0x2 with the render options, and that hides the beam. The planes and
    // the picture are still worked out for a hidden beam, as the checks after this show.
    e.beamClass = 2;
    b.update(e, at(0, 5, 0), QMatrix4x4(), rd, 1, beams);
    EXPECT_FALSE(b.enabled);
    // The side planes lean 20 degrees off the beam axis; the lens plane faces down the beam.
    for (const QVector4D& p : b.sidePlanes) EXPECT_NEAR(p.y(), -std::sin(20 * M_PI / 180), 1e-5);
    EXPECT_NEAR(b.lensPlane.y(), -1, 1e-6);
    // The planes are given with the point source as origin: normal (0, -1, 0) and w = -0.1 hold
    // the points with y = -0.1, which is where the lens lies.
    EXPECT_NEAR(b.lensPlane.w(), -0.1f, 1e-6);
    EXPECT_EQ(b.texture, 2u);
}

TEST(ObjectMesh, RecordsCarryTheFullItemIdAndTheFixtureFlag) {
    ObjectDataArray data;
    // Constructing a mesh adds its record, so the order of these two lines fixes which record is 0
    // and which is 1.
    ObjectMesh truss(data, 0x1234, false);
    ObjectMesh fixture(data, 102901, true);
    EXPECT_EQ(data.size(), 2u);
    // The item id is split into its low byte and all that lies above it: 0x1234 becomes 0x12 and
    // 0x34.
    EXPECT_EQ(data.at(0)->selectId[0], 0x12u);
    EXPECT_EQ(data.at(0)->selectId[1], 0x34u);
    EXPECT_FLOAT_EQ(data.at(0)->wireColour[0], 0.4f);
    EXPECT_EQ(data.at(0)->fixtureFlag, 0u);
    // The upper part is not limited to a byte: 102901 is 401 * 256 + 245. Cutting it to eight bits
    // would make the fixture pick as another object.
    EXPECT_EQ((data.at(1)->selectId[0] << 8) | data.at(1)->selectId[1], 102901u);
    EXPECT_FLOAT_EQ(data.at(1)->wireColour[0], 0.7f);
    EXPECT_EQ(data.at(1)->fixtureFlag, 1u);
}

TEST(SelectId, ReadBackGivesWhatTheRecordWasWrittenWith) {
    struct Case {
        // 102901 and 102901 - 65536 = 37365 agree in their low 16 bits, so both are tried to show
        // that they stay distinct. One past the largest id is written as item 0.
        uint32_t itemId, element, state, expectedItem;
    } cases[] = {{0, 0, 0, 0}, {5, 3, 1, 5}, {102901, 12, 2, 102901}, {102901 - 65536, 0, 0, 102901 - 65536},
                 {max_select_item_id, 7, 0, max_select_item_id},
                 {max_select_item_id + 1, 0, 0, 0}};   // out of range: not pickable, never another object
    for (const Case& c : cases) {
        uint32_t written[4];
        encode_select_id({c.itemId, c.element, c.state}, written);
        // What a 16-bit unsigned target keeps of the four values.
        const uint16_t texel[4] = {uint16_t(written[0]), uint16_t(written[1]), uint16_t(written[2]), uint16_t(written[3])};
        // The check is made on the full 32-bit values, since the narrowing above would hide an
        // overflow.
        for (uint32_t w : written) EXPECT_LE(w, 0xFFFFu) << c.itemId;
        const SelectId back = decode_select_id(texel);
        EXPECT_EQ(back.itemId, c.expectedItem) << c.itemId;
        EXPECT_EQ(back.element, c.element) << c.itemId;
        EXPECT_EQ(back.state, c.state) << c.itemId;
    }
}

TEST(ObjectMesh, FactoryByRenderKindAndMatricesWrittenOnce) {
    GeometryBuffer g;
    TemplateMeshCache templates;
    BodyMeshCache bodies;
    ObjectDataArray data;
    ObjectDescription d;
    d.size = QVector3D(2, 1, 1);
    d.position = QVector3D(1, 2, 3);
    PlainObject plain(7, d);
    // A plain object has no geometry to draw but still gets a mesh and a record, so that the other
    // code need not treat it as a special case.
    std::unique_ptr<ObjectMesh> m = createObjectMesh(plain, g, templates, bodies, data);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->draws());
    // The object's matrices have to be current before syncWithObject, which takes over what moved;
    // writeMatrices then puts it in the record.
    plain.updateMatrices();
    m->syncWithObject(data, plain);
    EXPECT_EQ(data.at(m->dataIndex)->attachColour[3], 0.0f);
    QMatrix4x4 view = at(0, 0, -10);
    m->writeMatrices(data, false, view, view);
    // Matrices are stored by column, so index 13 is the translation along y.
    EXPECT_FLOAT_EQ(data.at(m->dataIndex)->modelMatrix[13], plain.modelMatrix.constData()[13]);
    // The false value acts as a marker: it survives if the next sync finds the object unmoved, and
    // a rewrite would replace it.
    data.at(m->dataIndex)->modelMatrix[13] = 99;
    m->syncWithObject(data, plain);
    m->writeMatrices(data, false, view, view);
    EXPECT_EQ(data.at(m->dataIndex)->modelMatrix[13], 99.0f);   // nothing moved: not rewritten
    const std::unique_ptr<ObjectMesh> copy = m->clone();
    // The clone refers to the same record as its source; cloning adds no entry to the data array.
    EXPECT_EQ(copy->dataIndex, m->dataIndex);
    d.type = 0x10402;
    PipeObject pipe(8, d);
    const std::unique_ptr<ObjectMesh> p = createObjectMesh(pipe, g, templates, bodies, data);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->range.texture, rigging_texture);
    // The record repeats the draw range's count, so the two must be kept equal whenever a mesh
    // gets its geometry.
    EXPECT_EQ(data.at(p->dataIndex)->bodyTriCount, uint32_t(p->range.triCount));
}

// A curved truss's braces are tubes turned onto their direction by a quarter turn about y after
// their rise (the side braces) or about y alone (the flat ones), so each tube's first rim vertex
// lies where that turn puts it. A full circle has no end frames: its braces follow the chords.
TEST(Rigging, CurvedTrussBracesTakeTheirTurns) {
    GeometryBuffer g;
    // Width, depth and height of the truss; R is the outer radius of the curve, half the width.
    const float W = 4, D = 0.3f, H = 0.3f, R = W / 2;
    const uint32_t first = g.vertexCount();
    buildCurvedTrussGeometry(g, 360, W, D, H);
    // The bay count decides every angle below, so it is asked from the same function instead of
    // being written as a number.
    const int n = curvedTrussBays(360, W, H);
    ASSERT_GT(n, 1);
    // beta is one bay's angle in degrees and phi is half of it in radians: each bay is described
    // about its own middle, reaching phi to either side.
    const double beta = 360.0 / n, phi = beta / 2 * 0.017453292519943295;
    const float Hp = H - 0.025f, Ri = R - D + 0.025f;
    // C is the whole inner chord across a bay but r is half the outer one, which is why the outer
    // rise below uses 2 * r and the flat brace C / 2 + r. B is the depth between the chords and zo
    // the outer chord's place in the bay's frame.
    const float C = float(2 * Ri * std::sin(phi)), r = float((R - 0.025f) * std::sin(phi));
    const float B = float((D - 0.025f) * std::cos(phi)), zo = float(0.025f - R * std::cos(phi));
    const float deg = 57.29577951308232f;
    // The rises of the inner and outer side braces over their spans, and the angle at which the
    // flat ones cross the depth between the chords.
    const float ai = std::atan2(Hp, C) * deg, ao = std::atan2(Hp, 2 * r) * deg, gm = std::atan2(C / 2 + r, B) * deg;
    // A ring of a 6-sided tube has 7 vertices, as the first is repeated to close it. So the chords
    // take 4 * 73 * 7 = 2044 vertices and a brace, with two rings, takes 14.
    const uint32_t chords = 4 * 73 * 7, tube = 2 * 7;   // 72 slices of 6-sided chord, 6-sided braces
    const struct {
        int bay;
        int brace;
        QVector3D start;
        float x, y;   // the turn: Ry(y) Rx(x)
    } cases[] = {{0, 0, {C / 2, 0.0125f, float(-Ri * std::cos(phi))}, -ai, -90},
                 {0, 1, {-r, 0.0125f, zo}, -ao, 90},
                 {0, 2, {r, 0.025f, zo}, 0, -gm},
                 {0, 3, {-r, Hp, zo}, 0, gm},
                 {1, 0, {-C / 2, 0.0125f, float(-Ri * std::cos(phi))}, -ai, 90},
                 {1, 1, {r, 0.0125f, zo}, -ao, -90},
                 {1, 2, {-r, 0.025f, zo}, 0, gm}};
    for (const auto& c : cases) {
        QMatrix4x4 place, turn;
        // The bays are laid out evenly about angle 0, so bay 0 has its middle half a bay past the
        // beginning of the arc, at -180 + beta / 2 degrees.
        rotationFromEulerDegrees(place, 0, float((c.bay + 0.5 - n / 2.0) * beta), 0);
        // translate multiplies on the right, so the start is set in the bay's own frame and then
        // swung round with it.
        place.translate(c.start);
        rotationFromEulerDegrees(turn, c.x, c.y, 0);
        // The first rim vertex of an unturned brace lies one tube radius, 0.0125, up its y axis;
        // the turn and placement must carry it to the built vertex.
        const QVector3D expected = transformPoint(place * turn, QVector3D(0, 0.0125f, 0));
        // Braces follow the chords bay by bay, four to a bay. Bay 1, brace 2 is brace 6 overall,
        // so its first vertex is 2044 + 6 * 14 = 2128 past the truss's start.
        const float* got = g.vertices[first + chords + uint32_t(c.bay * 4 + c.brace) * tube].position;
        EXPECT_NEAR(got[0], expected.x(), 1e-5) << c.bay << " " << c.brace;
        EXPECT_NEAR(got[1], expected.y(), 1e-5) << c.bay << " " << c.brace;
        EXPECT_NEAR(got[2], expected.z(), 1e-5) << c.bay << " " << c.brace;
    }
}

TEST(Rigging, PipeCapsTrussBaysAndFormFaces) {
    GeometryBuffer g;
    const uint32_t first = g.vertexCount();
    buildPipeGeometry(g, 3);
    float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f;
    // Earlier geometry may share the buffer, so a builder's own vertices are those from the count
    // taken before it ran.
    for (uint32_t i = first; i < g.vertexCount(); ++i) {
        lo_x = std::min(lo_x, g.vertices[i].position[0]), hi_x = std::max(hi_x, g.vertices[i].position[0]);
        lo_y = std::min(lo_y, g.vertices[i].position[1]);
    }
    EXPECT_NEAR(lo_x, -1.5f, 1e-5);
    EXPECT_NEAR(hi_x, 1.5f, 1e-5);
    // The pipe is centred along its length but stands on y = 0 instead of being centred in height.
    EXPECT_NEAR(lo_y, 0, 1e-5);
    // 2.05 m at 0.3 m a bay is 6.8, which gives 7 bays. A truss shorter than one bay gets none.
    // The quarter curve of radius 2 is 3.14 m long, about 10.5 bays, and gives 11.
    EXPECT_EQ(straightTrussBays(2.05f, 0.3f), 7);
    EXPECT_EQ(straightTrussBays(0.2f, 0.3f), 0);
    EXPECT_EQ(curvedTrussBays(90, 4, 0.3f), 11);
    const DrawRange short_truss = buildStraightTrussGeometry(g, 0.2f, 0.3f, 0.3f);
    // triCount counts indices, not triangles. Four 8-sided chords with 6 indices a side give 192,
    // eight 6-sided tubes give 288, together 480; with no bays there are no braces to add.
    EXPECT_EQ(short_truss.triCount, 4 * 8 * 6 + 8 * 6 * 6);   // chords, posts and bars only
    const FormGeometry box = buildFormGeometry(g, 0x506, 2, 1, 0.5f);
    // triOffset is in bytes, and an index has four, so dividing by 4 gives a place in the index
    // array. The face lies at half the depth, 0.5 / 2 = 0.25.
    const Vertex& corner = g.vertices[g.indices[box.face.triOffset / 4 + 2]];
    EXPECT_FLOAT_EQ(corner.position[2], 0.25f);
    // Form 0x505 has no solid part, so a caller must cope with an empty range there.
    EXPECT_EQ(buildFormGeometry(g, 0x505, 1, 1, 1).solid.triCount, 0);
    const FormGeometry cylinder = buildFormGeometry(g, 0x503, 1, 2, 1);
    // The wall is 20 slices of two triangles, 6 indices each.
    EXPECT_EQ(cylinder.face.triCount, 20 * 6);
    // The face still names the wall's triangles after the caps were merged in.
    for (int32_t i = 0; i < cylinder.face.triCount; ++i) {
        const Vertex& v = g.vertices[g.indices[cylinder.face.triOffset / 4 + uint32_t(i)]];
        // Each wall vertex is half the width of 1 from the axis. A vertex closer in would show
        // that the range had slipped onto a cap.
        EXPECT_NEAR(std::hypot(v.position[0], v.position[2]), 0.5f, 1e-5);
    }
}

// The personality id is what the template cache goes by, so fixtures made from this spec find each
// other's geometry when they are given the same cache.
FixtureSpec spot_spec() {
    FixtureSpec s;
    s.type = 0x200;
    s.kind = 3;
    s.style = 1;
    s.personalityId = 4;
    s.headWidth = 0.3f, s.headHeight = 0.4f, s.headDepth = 0.3f;
    return s;
}

TEST(FixtureMesh, FixturesOfOneHeadTypeShareGeometry) {
    GeometryBuffer g;
    TemplateMeshCache templates;
    BodyMeshCache bodies;
    ObjectDataArray data;
    StaticFixture a(spot_spec());
    a.setElement(0, {3, 0.1f}, AttributeState{});
    ObjectLayout l;
    l.itemId = 5;
    l.channels = {{1}, {1}};
    a.applyLayout(l);
    // A copy keeps the spec and layout, so the changed item id is the only difference between the
    // two fixtures.
    StaticFixture b = a;
    b.itemId = 6;
    const auto ma = buildFixtureMesh(a, g, templates, bodies, data);
    const size_t size = g.indices.size();
    const auto mb = buildFixtureMesh(b, g, templates, bodies, data);
    EXPECT_EQ(g.indices.size(), size);   // the second one built nothing
    EXPECT_EQ(ma->range.triOffset, mb->range.triOffset);
    EXPECT_EQ(ma->lensRange.triOffset, mb->lensRange.triOffset);
    ASSERT_EQ(ma->elementDraws.size(), 1u);
    // Geometry is shared but records are not: each fixture needs its own place for its matrices
    // and selection.
    EXPECT_NE(ma->dataIndex, mb->dataIndex);
    EXPECT_EQ(data.at(ma->dataIndex)->lensTriCount, uint32_t(ma->lensRange.triCount));
    EXPECT_EQ(lensLayerForGobo(12), 7);
    EXPECT_EQ(lensLayerForGobo(5), 0);
    EXPECT_EQ(lensLayerForGobo(26), 10);
}

// A lens shows its element's gobo only on the style that pictures gobos on its lenses; every
// other style shows the spot. Each lens names its own element for picking, with its state.
TEST(FixtureMesh, LensesShowTheGoboOnlyOnStyleSevenAndNameTheirElement) {
    const struct {
        uint32_t style, gobo;
        float layer;
    } cases[] = {{7, 12, 7}, {7, 5, 0}, {7, 26, 10}, {1, 12, 0}, {3, 26, 0}};
    // Gobos 12, 5 and 26 have layers 7, 0 and 10 under style 7. Styles 1 and 3 repeat two of them,
    // where the layer must stay 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " gobo " << c.gobo);
        GeometryBuffer g;
        TemplateMeshCache templates;
        BodyMeshCache bodies;
        ObjectDataArray data;
        FixtureSpec spec = spot_spec();
        spec.style = c.style;
        StaticFixture f(spec);
        f.setElement(0, {3, 0.1f}, AttributeState{});
        f.setElement(1, {3, 0.1f}, AttributeState{});
        ObjectLayout l;
        l.itemId = 0x1234;
        l.channels = {{1}, {1}, {2}};
        f.applyLayout(l);
        for (LightElement& e : f.elements) e.cellPositions = {QVector3D(0, 0, 0)};
        const auto mesh = buildFixtureMesh(f, g, templates, bodies, data);
        // The gobos are set after the mesh was built, so a right layer can only come from
        // updateElements and not from values taken at build time.
        f.elements[0].gobo = c.gobo;
        f.elements[1].gobo = c.gobo;
        f.elements[1].flags = 1;   // the second element selected
        BeamArray beams;
        std::vector<BeamRenderData> none;
        // The list of beam records is empty while the fixture has two elements; updating the
        // lenses must not depend on there being one for each.
        mesh->updateElements(beams, f, none, RenderData{});
        std::vector<LensDraw> lenses;
        mesh->collectLensDraws(data, lenses);
        ASSERT_EQ(lenses.size(), 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(lenses[i].dataIndex, mesh->dataIndex);
            EXPECT_FLOAT_EQ(lenses[i].layer, c.layer);
            EXPECT_EQ(lenses[i].selectId[0], 0x12u);
            EXPECT_EQ(lenses[i].selectId[1], 0x34u);
            EXPECT_EQ(lenses[i].selectId[2], i + 1);
            // Just the second element is selected, so the expected state, 0 then 1, happens to
            // equal the loop index. The element id before it counts from 1, as 0 stands for the
            // fixture.
            EXPECT_EQ(lenses[i].selectId[3], i);
        }
    }
}

// A room, worker and renderer ready for a pass. The renderer must be marked initialised or prepare
// leaves it alone. The render data merely points to the mutex, which the test class owns and keeps
// alive for as long as the passes run.
class PrepareTest : public ::testing::Test {
protected:
    void SetUp() override {
        room = std::make_shared<Room>();
        room->setDimensionsAndDatum({10, 4, 8}, {0, 0, 0});
        worker.room = room;
        renderer.initialised = true;
        rd.mutex = &mutex;
        rd.setRoomDimensions({10, 4, 8});
        rd.viewportWidth = 64, rd.viewportHeight = 64;
    }
    std::shared_ptr<Room> room;
    PrepareWorker worker;
    RoomRenderer renderer;
    RenderData rd;
    std::mutex mutex;
};

TEST_F(PrepareTest, BoundsOfAnEmptyRoomAndTheNearPlaneInsideIt) {
    worker.prepare(&renderer, &rd);
    EXPECT_TRUE(renderer.viewProjectionChanged);
    // Three minima, then three maxima. With the datum at zero the 10 by 8 floor is centred, giving
    // -5 to 5 and -4 to 4, and the height runs from 0 to 4.
    const float expect[6] = {-5, 0, -4, 5, 4, 4};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(worker.roomBounds[i], expect[i]) << i;
    // The camera stands in the room's middle: the nearest corner is behind it.
    const auto [d_near, d_far] = worker.depthRange(rd.cameraPos, {0, 0, -1});
    EXPECT_LT(d_near, 0);
    EXPECT_GT(d_far, 0);
    // The mesh rebuild of the first pass drops the copy; the next pass takes it again.
    EXPECT_EQ(renderer.renderData.version, 0);
    worker.prepare(&renderer, &rd);
    EXPECT_EQ(renderer.renderData.version, rd.version);
    // A negative near distance cannot be used in a perspective projection, so 0.1 takes its place.
    // The expected entry is the standard -2nf / (f - n) with n = 0.1.
    EXPECT_FLOAT_EQ(renderer.renderData.projection(2, 3), -2 * 0.1f * d_far / (d_far - 0.1f));
    EXPECT_EQ(renderer.lastBuildCount, room->buildCount);
    EXPECT_FALSE(renderer.geometry.indices.empty());
}

TEST_F(PrepareTest, AnUnchangedPassCopiesNothingAndANaNCountsAsChanged) {
    worker.prepare(&renderer, &rd);
    // Two passes are needed before the copy settles: the first rebuilds the meshes and drops it,
    // the second takes it. The moved flag is cleared so that it does not make the later pass count
    // as changed.
    room->objectsMoved = false;
    worker.prepare(&renderer, &rd);
    const int32_t version = renderer.renderData.version;
    // The real width is 64, so a fresh copy would overwrite the marker.
    renderer.renderData.viewportWidth = 1234;   // marks the copy
    worker.prepare(&renderer, &rd);
    EXPECT_EQ(renderer.renderData.viewportWidth, 1234);
    EXPECT_EQ(renderer.renderData.version, version);
    // Every ordered comparison with NaN is false, so a check of the form difference > limit would
    // take this matrix for unchanged. The pass must report a change and store a finite matrix.
    renderer.renderData.vpMatrix(0, 0) = std::nanf("");
    ++rd.version;
    worker.prepare(&renderer, &rd);
    EXPECT_TRUE(renderer.viewProjectionChanged);
    // The version alone moves this time. The matrix is compared with the good one stored by the
    // pass before, so nothing counts as changed.
    ++rd.version;
    worker.prepare(&renderer, &rd);
    EXPECT_FALSE(renderer.viewProjectionChanged);
}

TEST_F(PrepareTest, OrthographicZoomScalesTheVisibleArea) {
    rd.orthographic = 1;
    // The bounds come first because the orthographic camera sizes its view from them.
    worker.updateRoomBounds(*room);
    worker.updateCamera(rd);
    // An orthographic projection holds 2 / width in its first entry, so dividing 2 by it gives the
    // visible width back.
    const float width = 2 / rd.projection(0, 0);
    EXPECT_FLOAT_EQ(width, 11);   // the room's 10 m and half a metre either side
    rd.fieldOfView = 2 * initial_field_of_view;
    worker.updateCamera(rd);
    // Twice the initial field of view shows four times the width, 4 * 11 = 44, not twice.
    EXPECT_FLOAT_EQ(2 / rd.projection(0, 0), 44);
}

TEST_F(PrepareTest, ObjectsWidenTheBoundsAndGetMeshes) {
    ObjectDescription d;
    d.type = 0x10402;
    d.size = QVector3D(3, 0.05f, 0.05f);
    // At height 7 the pipe is above the 4 m room, so it has to push the upper bound on y, index 4,
    // past the room's own.
    d.position = QVector3D(0, 7, 0);
    room->addLayoutObject(12, d);
    room->finishBuild(false);
    worker.prepare(&renderer, &rd);
    EXPECT_GT(worker.roomBounds[4], 7);
    ASSERT_NE(renderer.mesh(12), nullptr);
    // Not initialised: nothing is touched.
    RoomRenderer idle;
    worker.prepare(&idle, &rd);
    EXPECT_EQ(idle.lastBuildCount, 0u);
}

}  // namespace

namespace {

using namespace Vis;

// The tests using this spec share personality id 9, so sharing in a template cache depends on
// whether they pass the same cache. Width, height and depth of base and head differ where a mix-up
// should show.
FixtureSpec mover(uint32_t type) {
    FixtureSpec s;
    s.type = type;
    s.kind = 1;
    s.personalityId = 9;
    s.panRange = 540, s.tiltRange = 270;
    s.baseWidth = 0.4f, s.baseHeight = 0.1f, s.baseDepth = 0.3f;
    s.headWidth = 0.2f, s.headHeight = 0.3f, s.headDepth = 0.2f;
    s.yokeA = 0.03f, s.yokeB = 0.3f, s.yokeC = 0.08f;
    return s;
}

TEST(MovingMeshes, TheYokeHangsBelowTheBaseAroundTheHead) {
    GeometryBuffer g;
    const uint32_t first = g.vertexCount();
    const std::vector<DrawRange> parts = buildYoke(g, {0.4f, 0.1f, 0.3f}, 0.03f, 0.3f, 0.08f, {0.2f, 0.3f, 0.2f});
    ASSERT_EQ(parts.size(), 2u);
    // The yoke is 48 vertices in two parts, and the counts are in indices: 22 triangles with 24
    // edge lines, then 6 triangles that have no lines in the wire view.
    EXPECT_EQ(g.vertexCount() - first, 48u);
    EXPECT_EQ(parts[0].triCount, 22 * 3);
    EXPECT_EQ(parts[0].lineCount, 24 * 2);
    EXPECT_EQ(parts[1].triCount, 6 * 3);
    EXPECT_EQ(parts[1].lineCount, 0);
    float lo_x = 1, hi_x = -1, lo_y = 1, hi_y = -1;
    for (uint32_t i = first; i < g.vertexCount(); ++i) {
        lo_x = std::min(lo_x, g.vertices[i].position[0]), hi_x = std::max(hi_x, g.vertices[i].position[0]);
        lo_y = std::min(lo_y, g.vertices[i].position[1]), hi_y = std::max(hi_y, g.vertices[i].position[1]);
    }
    // Half the head's width plus the yoke's thickness: 0.1 + 0.03.
    EXPECT_FLOAT_EQ(lo_x, -0.13f);
    EXPECT_FLOAT_EQ(hi_x, 0.13f);
    // The base takes the first 0.1 below the pivot, so the yoke begins there and ends at 0.1 + 0.3
    // + 0.03 = 0.43.
    EXPECT_FLOAT_EQ(hi_y, -0.1f);
    EXPECT_FLOAT_EQ(lo_y, -0.43f);
}

// A mover of one element laid out with that item id.
template <typename Head>
Head laid_out(uint32_t type, uint32_t itemId) {
    Head h(mover(type));
    h.setElement(0, {1, 0.05f}, AttributeState{});
    ObjectLayout l;
    l.itemId = itemId;
    // The first entry is the fixture's, the second that of its one element.
    l.channels = {{1}, {1}};
    h.applyLayout(l);
    return h;
}

TEST(MovingMeshes, HeadsOfOneTypeShareBaseYokeAndHead) {
    GeometryBuffer g;
    TemplateMeshCache templates;
    BodyMeshCache bodies;
    ObjectDataArray data;
    MovingHeadFixture a = laid_out<MovingHeadFixture>(0x100, 4);
    MovingHeadFixture b = a;
    b.itemId = 5;
    auto ma = createObjectMesh(a, g, templates, bodies, data);
    const size_t size = g.indices.size();
    auto mb = createObjectMesh(b, g, templates, bodies, data);
    EXPECT_EQ(g.indices.size(), size);
    auto* wa = dynamic_cast<MovingFixtureMesh*>(ma.get());
    auto* wb = dynamic_cast<MovingFixtureMesh*>(mb.get());
    ASSERT_NE(wa, nullptr);
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(wa->range.triOffset, wb->range.triOffset);
    // The two parts are those that buildYoke returns.
    ASSERT_EQ(wa->mountParts.size(), 2u);
    EXPECT_EQ(wa->mountParts[0].triOffset, wb->mountParts[0].triOffset);
    // The yoke turns with its own fixture's pan, so it cannot share a record as it shares
    // triangles.
    EXPECT_NE(wa->yokeDataIndex, wb->yokeDataIndex);
    // Each frame rewrites the yoke record from the fixture's pan.
    a.pan = 90;
    // The version is what announces a new pan; changing the angle alone could leave the old
    // matrices standing.
    ++a.panVersion;
    a.updateMatrices();
    BeamArray beams;
    std::vector<BeamRenderData> records;
    RenderData rd;
    // The order matters: the sync takes over the fixture's state, updateElements brings yoke and
    // head along, and writeMatrices puts the result in the records.
    wa->syncWithObject(data, a);
    wa->updateElements(beams, a, records, rd);
    wa->writeMatrices(data, false, QMatrix4x4(), QMatrix4x4());
    const QMatrix4x4 yoke(data.at(wa->yokeDataIndex)->modelMatrix);
    EXPECT_NEAR(yoke.transposed().mapVector(QVector3D(1, 0, 0)).z(), -1, 1e-5);   // turned 90 degrees about y
    const std::unique_ptr<ObjectMesh> copy = wa->clone();
    // The head is copied with its mesh, not shared, so updating one copy's head does not change
    // what the other draws.
    EXPECT_NE(static_cast<MovingFixtureMesh*>(copy.get())->head.get(), wa->head.get());
}

// A moving head or mirror given another shape in the patch keeps its base, yoke and head, built
// for it, and one of the same type without a shape still gets its type's own head afterwards.
TEST(MovingMeshes, AMoverGivenAShapeKeepsItsBaseYokeAndHead) {
    for (const uint32_t type : {0x100u, 0x300u}) {
        const bool mirror = type == 0x300;
        SCOPED_TRACE(mirror ? "moving mirror" : "moving head");
        GeometryBuffer g;
        TemplateMeshCache templates;
        BodyMeshCache bodies;
        ObjectDataArray data;
        // Styles 4 and 0 differ while the spec, and with it the personality id, stays the same.
        const auto make = [&](uint32_t itemId, uint32_t style) {
            std::unique_ptr<Fixture> f;
            if (mirror) f = std::make_unique<MovingMirrorFixture>(mover(type));
            else f = std::make_unique<MovingHeadFixture>(mover(type));
            f->setElement(0, {1, 0.05f}, AttributeState{});
            ObjectLayout l;
            l.itemId = itemId;
            l.channels = {{1}, {1}};
            l.style = style;
            f->applyLayout(l);
            return f;
        };
        // An ASSERT leaves just this lambda, which must therefore return nothing; the caller goes
        // on with the next check.
        const auto check = [&](const Fixture& f, bool shaped) {
            const auto mesh = createObjectMesh(f, g, templates, bodies, data);
            const auto* m = dynamic_cast<const MovingFixtureMesh*>(mesh.get());
            ASSERT_NE(m, nullptr);
            EXPECT_FALSE(m->range.empty());
            // A mirror has a base and a head but no yoke, hence no mount parts.
            EXPECT_EQ(m->mountParts.size(), mirror ? 0u : 2u);
            const auto* head = static_cast<const FixtureMesh*>(m->head.get());
            ASSERT_NE(head, nullptr);
            EXPECT_FALSE(head->elementDraws.empty());   // the lens, or the mirror's plate
            if (shaped && !mirror) {
                EXPECT_FALSE(head->range.empty());   // the shape's body
            }
        };
        // The shaped mover goes first on purpose. If its body were kept in the cache under the
        // type's id, the plain one built next would wrongly receive it.
        const std::unique_ptr<Fixture> shaped = make(4, 4);
        ASSERT_TRUE(shaped->styleApplied);
        check(*shaped, true);
        check(*make(5, 0), false);
    }
}

TEST(MovingMeshes, MirrorsGetTheirPlateAndMultiTiltHeadsABarEach) {
    GeometryBuffer g;
    TemplateMeshCache templates;
    BodyMeshCache bodies;
    ObjectDataArray data;
    MovingMirrorFixture m = laid_out<MovingMirrorFixture>(0x300, 6);
    ObjectLayout l;
    auto first = createObjectMesh(m, g, templates, bodies, data);
    auto* w = dynamic_cast<MovingFixtureMesh*>(first.get());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->range.empty());
    EXPECT_TRUE(w->mountParts.empty());
    auto* head = static_cast<FixtureMesh*>(w->head.get());
    EXPECT_FALSE(head->elementDraws.empty());
    // A box: 6 faces of two triangles, 36 indices.
    EXPECT_EQ(head->lensRange.triCount, 36);   // the mirror plate
    MovingMirrorFixture later = m;
    later.itemId = 7;
    auto second = createObjectMesh(later, g, templates, bodies, data);
    auto* head2 = static_cast<FixtureMesh*>(static_cast<MovingFixtureMesh*>(second.get())->head.get());
    // A later mirror of the type has no body range in its head; the plate comes as an element draw
    // that points at the triangles the first one built.
    EXPECT_TRUE(head2->range.empty());
    ASSERT_EQ(head2->elementDraws.size(), 1u);
    EXPECT_EQ(head2->elementDraws[0].range.triOffset, head->lensRange.triOffset);

    TemplateMeshCache others;
    FixtureSpec s = mover(0x1400);
    s.personalityId = 12;
    MultiTiltFixture bars(s);
    for (uint32_t i = 0; i < 4; ++i) bars.setElement(i, {1, 0.05f}, AttributeState{});
    l.itemId = 8;
    // Five entries: the fixture's own and one for each bar's element.
    l.channels = {{1}, {1}, {2}, {3}, {4}};
    bars.applyLayout(l);
    auto mesh = createObjectMesh(bars, g, others, bodies, data);
    auto* container = dynamic_cast<MultiTiltMesh*>(mesh.get());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->barMeshes.size(), 4u);
    // Bars move and light separately, so each needs its own record.
    EXPECT_NE(container->barMeshes[0]->dataIndex, container->barMeshes[1]->dataIndex);
    EXPECT_EQ(container->mountParts.size(), 2u);
    // Bar i follows element i, in its light and in its record's selection; an index past the
    // bars changes nothing.
    for (uint32_t i = 0; i < 4; ++i) {
        bars.elements[i].intensity = 1;
        // Each bar gets a red of its own, 0.1 to 0.4, so a bar that followed the wrong element
        // would show.
        bars.elements[i].colour = QVector3D(0.1f * float(i + 1), 0, 0);
        bars.elements[i].flags = i == 2 ? 1 : 0;
    }
    BeamArray beams;
    std::vector<BeamRenderData> beamRecords;
    // Each record registers itself in the beam array as it is made, one for each element.
    for (int i = 0; i < 4; ++i) beamRecords.emplace_back(beams);
    container->syncWithObject(data, bars);
    container->updateElements(beams, bars, beamRecords, RenderData{});
    for (uint32_t i = 0; i < 4; ++i) {
        const FixtureMesh& bar = *container->barMeshes[i];
        EXPECT_FLOAT_EQ(bar.elementDraws[0].colour[0], 0.1f * float(i + 1)) << i;
        EXPECT_EQ(data.at(bar.dataIndex)->selectId[3], i == 2 ? 1u : 0u) << i;
    }
    FixtureMesh& first_bar = *container->barMeshes[0];
    // The flag is cleared by hand so that a sync with index 4, one past the last bar, would be
    // seen if it marked the bar dirty.
    first_bar.matricesDirty = false;
    first_bar.syncBar(data, bars, 4);
    first_bar.updateBar(beams, bars, beamRecords, RenderData{}, 4);
    EXPECT_FALSE(first_bar.matricesDirty);
    EXPECT_FLOAT_EQ(first_bar.elementDraws[0].colour[0], 0.1f);

    // A multi-tilt head type without bars draws nothing: no base, no yoke.
    FixtureSpec bare = mover(0x1400);
    bare.personalityId = 13;
    MultiTiltFixture empty(bare);
    l.itemId = 9;
    l.channels = {{1}};
    empty.applyLayout(l);
    const size_t records = data.size();
    const auto alone = createObjectMesh(empty, g, others, bodies, data);
    ASSERT_NE(dynamic_cast<const EmptyObjectMesh*>(alone.get()), nullptr);
    EXPECT_FALSE(alone->draws());
    EXPECT_TRUE(alone->range.empty());
    // Nothing may be cached for a type without bars, or a later fixture of that type that has bars
    // would find the empty entry.
    EXPECT_EQ(others.count(13), 0u);
    EXPECT_EQ(data.size(), records + 1) << "only the empty mesh's own record";
}

}  // namespace

namespace {

TEST(BulbString, ARodWithASpherePerCellLitByItsElement) {
    using namespace Vis;
    FixtureSpec s;
    s.type = 0x200;
    // Kind 5 goes with the special fixture class, which draws the string of bulbs here.
    s.kind = 5;
    s.personalityId = 21;
    s.headWidth = 0.1f, s.headHeight = 0.1f, s.headDepth = 2.0f;
    SpecialFixture f(s);
    f.setElement(0, {1, 0.08f}, AttributeState{});
    // No layout is applied, so the size that one would set is given directly.
    f.size = QVector3D(0.1f, 0.1f, 2.0f);
    f.elements[0].cellPositions = {{0, 0, -0.5f}, {0, 0, 0.5f}};
    GeometryBuffer g;
    TemplateMeshCache templates;
    BodyMeshCache bodies;
    ObjectDataArray data;
    const uint32_t first = g.vertexCount();
    auto mesh = createObjectMesh(f, g, templates, bodies, data);
    auto* bulbs = dynamic_cast<BulbStringMesh*>(mesh.get());
    ASSERT_NE(bulbs, nullptr);
    // The rod: radius 0.005 from z = -1 to 1.
    const Vertex& rim = g.vertices[first];
    EXPECT_NEAR(std::hypot(rim.position[0], rim.position[1]), 0.005f, 1e-6);
    EXPECT_NEAR(rim.position[2], -1.0f, 1e-6);
    // The rod's rings have 7 vertices, so the eighth is the first of the other end.
    EXPECT_NEAR(g.vertices[first + 7].position[2], 1.0f, 1e-6);
    ASSERT_EQ(bulbs->bulbDraws.size(), 1u);
    // One draw covers all cells of an element: two spheres of 1440 indices, 480 triangles each.
    EXPECT_EQ(bulbs->bulbDraws[0].range.triCount, 2 * 1440);
    f.elements[0].intensity = 0.5f;
    f.elements[0].colour = QVector3D(1, 0.5f, 0);
    BeamArray beams;
    std::vector<BeamRenderData> none;
    bulbs->updateElements(beams, f, none, RenderData{});
    // The colour handed to the draw is already multiplied by the intensity: 0.5 * (1, 0.5, 0).
    EXPECT_FLOAT_EQ(bulbs->bulbDraws[0].colour[0], 0.5f);
    EXPECT_FLOAT_EQ(bulbs->bulbDraws[0].colour[1], 0.25f);
    EXPECT_FLOAT_EQ(bulbs->bulbDraws[0].colour[2], 0.0f);
    // The lens pass draws the bulbs in that light, on the plain white layer whatever the gobo.
    f.elements[0].gobo = 12;
    bulbs->updateElements(beams, f, none, RenderData{});
    std::vector<LensDraw> lenses;
    bulbs->collectLensDraws(data, lenses);
    ASSERT_EQ(lenses.size(), 1u);
    EXPECT_EQ(lenses[0].range.triCount, bulbs->bulbDraws[0].range.triCount);
    EXPECT_EQ(lenses[0].colour, QVector3D(0.5f, 0.25f, 0));
    // On a lens that pictures gobos, gobo 12 would give layer 7.
    EXPECT_FLOAT_EQ(lenses[0].layer, 10);
    EXPECT_EQ(lenses[0].selectId[2], 1u);
}

// The draw throttle waits once the count passes the limit, then counts again from nothing.
TEST(DrawThrottle, WaitsPastTheLimitAndStartsCountingAgain) {
    struct Case {
        int limit;
        std::vector<bool> waits;   // at each of the first points
    };
    const Case cases[] = {
        {0, {true, true, true}},
        {2, {false, false, true, false, false, true}},
        {10, {false, false, false, false, false, false, false, false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        // The caller owns the counter and it must live across the calls, as throttle_point both
        // raises and resets it. With limit 2 it counts 1, 2, 3, waits at 3 because that is past
        // the limit, and starts from 0 again; with limit 0 each point waits.
        int counter = 0;
        std::vector<bool> got;
        for (size_t i = 0; i < c.waits.size(); ++i) got.push_back(Vis::throttle_point(counter, c.limit));
        EXPECT_EQ(got, c.waits) << c.limit;
    }
}

}  // namespace
