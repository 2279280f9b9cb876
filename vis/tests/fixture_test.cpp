// Fixtures and their light elements: classes by type, element numbering, layout styles, beam
// classes, labels, and the light state an element takes and advances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "vis/beam_render_data.h"
#include "vis/fixture.h"

namespace {

using namespace Vis;

// The head sizes matter to the tests below: half the 0.4 height is the 0.2 by which the lens lies
// under the pivot. A caller changes the type alone, and kind stays 3 even for 0x100; that has no
// effect on the class here, because these tests construct the fixture directly instead of letting
// createFixture choose by kind.
FixtureSpec static_spec(uint32_t type = 0x200) {
    FixtureSpec s;
    s.type = type;
    s.kind = 3;
    s.headWidth = 0.3f, s.headHeight = 0.4f, s.headDepth = 0.3f;
    return s;
}

TEST(Fixture, TheFactoryPicksTheClassByType) {
    struct Case {
        uint32_t type, kind, code;
    } cases[] = {{0x100, 1, type_moving_head}, {0x1100, 4, type_moving_head}, {0x200, 3, type_static_fixture},
                 {0x1200, 4, type_static_fixture}, {0x300, 1, type_moving_mirror}, {0x1400, 2, type_multi_tilt},
                 {0x300, 5, type_special_fixture}};
    // The kind can outweigh the type: 0x300 gives a moving mirror with kind 1 but a special
    // fixture with kind 5. Bit 0x1000 does not change the class for 0x100 and 0x200.
    for (const Case& c : cases) {
        FixtureSpec s;
        s.type = c.type;
        s.kind = c.kind;
        std::unique_ptr<Fixture> f = createFixture(s);
        ASSERT_NE(f, nullptr) << std::hex << c.type;
        EXPECT_EQ(f->typeCode(), c.code) << std::hex << c.type;
    }
    // These types yield no object, so a caller must be ready for null. 0x400 is among them
    // although 0x1400 makes a multi-tilt head, so for this type bit 0x1000 decides.
    for (uint32_t type : {0x400u, 0x0u, 0x1000u, 0xFF00u, 0x50u}) {
        FixtureSpec s;
        s.type = type;
        EXPECT_EQ(createFixture(s), nullptr) << std::hex << type;
    }
    // A mirror is a moving head; a multi-tilt head pans without a head that tilts and stands apart.
    FixtureSpec m;
    m.type = 0x300;
    EXPECT_NE(dynamic_cast<MovingHeadFixture*>(createFixture(m).get()), nullptr);
    m.type = 0x1400;
    std::unique_ptr<Fixture> tilts = createFixture(m);
    EXPECT_EQ(dynamic_cast<StaticFixture*>(tilts.get()), nullptr);
    EXPECT_NE(dynamic_cast<MultiTiltFixture*>(tilts.get()), nullptr);
    // The name does not depend on the factory: 0x400 has one although createFixture returns null
    // for it, and an unknown type gets a fixed text.
    EXPECT_STREQ(fixture_type_name(0x400), "MovingHeads");
    EXPECT_STREQ(fixture_type_name(0x700), "Unrecognised FixtureType");
}

TEST(Fixture, ALayoutStyleGivesAStaticFixtureItsBuiltInBody) {
    StaticFixture f(static_spec());
    f.setElement(0, {3, 0.2f}, AttributeState{});
    ObjectLayout l;
    // Style 12 replaces the spec's 0.3 by 0.4 by 0.3 head with a size of its own, and the lens
    // follows the new body: its radius 0.1022 is half the new width 0.2044.
    l.style = 12;
    l.channels = {{1}, {1}};
    f.applyLayout(l);
    EXPECT_FLOAT_EQ(f.headSize.x(), 0.2044f);
    EXPECT_FLOAT_EQ(f.headSize.y(), 0.28f);
    EXPECT_FLOAT_EQ(f.headSize.z(), 0.2044f);
    EXPECT_FLOAT_EQ(f.elements[0].lensRadius, 0.1022f);
    EXPECT_FLOAT_EQ(f.lensOffset.y(), -0.084f);
    EXPECT_EQ(f.styleApplied, 1);
}

TEST(Fixture, AThirdElementMarksTheFirstTwoAsMultiElementBeams) {
    StaticFixture f(static_spec(0x1200));
    f.setElement(0, {4, 0.1f}, AttributeState{});
    f.setElement(1, {4, 0.1f}, AttributeState{});
    EXPECT_EQ(f.elements[0].beamClass, 0x13u);
    // 0x13 already holds bit 0x2, so what the third element adds to the first two is bit 0x4. The
    // third gets the full class at once: 0x13 | 0x4 = 0x17.
    f.setElement(2, {4, 0.1f}, AttributeState{});
    EXPECT_EQ(f.elements[0].beamClass & 0x6, 0x6u);
    EXPECT_EQ(f.elements[1].beamClass & 0x6, 0x6u);
    EXPECT_EQ(f.elements[2].beamClass, 0x17u);
    // The fixture counts as an element itself, so three light elements give 1 + 3 = 4.
    EXPECT_EQ(f.elementCount(), 4u);
    MovingHeadFixture m(static_spec(0x100));
    m.setElement(0, {1, 0.1f}, AttributeState{});
    EXPECT_EQ(m.elements[0].beamClass, 0x1u);   // moving heads carry no static bits
}

TEST(Fixture, ElementNumbersFollowTheChannelLists) {
    // A head with one main element and its cells as sub-elements: number k is cell k.
    StaticFixture f(static_spec(0x1200));
    f.setElement(0, {4, 0.1f}, AttributeState{});
    for (uint32_t i = 0; i < 3; ++i) f.setSubElement(i, {4, 0.1f}, AttributeState{});
    ObjectLayout l;
    l.channels = {{1}, {2}, {3}, {4}};
    // Number k takes entry k of the channel lists, so cell k - 1 starts at channel k + 1.
    f.applyLayout(l);
    EXPECT_EQ(f.elementByNumber(0), static_cast<Element*>(&f));
    for (uint32_t k = 1; k <= 3; ++k) {
        ASSERT_EQ(f.elementByNumber(k), &f.subElements[k - 1]);
        EXPECT_EQ(f.elementByNumber(k)->firstChannel(), k + 1);
    }
    // The main element has no number once there are cells: 0 is the fixture, 1 to 3 are the cells,
    // and the next number is already past the end.
    EXPECT_EQ(f.elementByNumber(4), nullptr);
}

// The room's walks, picks and focus go by element id: id 1 is the main element, whose lens the 3D
// view draws as element 1, and the cells follow it; without cells id k is element k.
TEST(Fixture, ElementIdsPutTheMainElementBeforeItsCells) {
    StaticFixture withCells(static_spec(0x1200));
    withCells.setElement(0, {4, 0.1f}, AttributeState{});
    for (uint32_t i = 0; i < 3; ++i) withCells.setSubElement(i, {4, 0.1f}, AttributeState{});
    StaticFixture plain(static_spec(0x1200));
    for (uint32_t i = 0; i < 3; ++i) plain.setElement(i, {4, 0.1f}, AttributeState{});
    // Ids differ from the numbers of the test above by the main element: with cells, id 2 is the
    // first cell, whose number is 1. The wanted pointers are taken after the last setElement and
    // setSubElement calls, so no later insertion can move what they point to.
    const struct {
        StaticFixture* f;
        uint32_t id;
        const Element* want;
    } cases[] = {
        {&withCells, 0, &withCells},
        {&withCells, 1, &withCells.elements[0]},
        {&withCells, 2, &withCells.subElements[0]},
        {&withCells, 4, &withCells.subElements[2]},
        {&withCells, 5, nullptr},
        {&plain, 0, &plain},
        {&plain, 1, &plain.elements[0]},
        {&plain, 3, &plain.elements[2]},
        {&plain, 4, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(c.f->elementById(c.id), c.want) << (c.f == &plain ? "plain " : "cells ") << c.id;
    // Every id below the element count names an element once.
    for (StaticFixture* f : {&withCells, &plain}) {
        std::vector<const Element*> seen;
        // The table checks chosen ids; this loop ties them to elementCount, so that code walking
        // from 0 to the count meets no null and visits no element twice.
        for (uint32_t id = 0; id < f->elementCount(); ++id) {
            const Element* e = f->elementById(id);
            ASSERT_NE(e, nullptr) << id;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), e), 0) << id;
            seen.push_back(e);
        }
    }
}

TEST(Fixture, LabelsAndBeamPlacement) {
    StaticFixture f(static_spec());
    f.setElement(0, {3, 0.2f}, AttributeState{});
    ObjectLayout l;
    l.headNumber = 7;
    l.universe = 2;
    l.dmxAddress = 17;
    l.position = {1, 5, 2};
    l.filterName = "L201";
    f.applyLayout(l);
    // The first argument picks the text: 1 gives universe and address joined by a dash, 0 the head
    // number, 4 the filter name, and 3 is empty for this layout.
    EXPECT_EQ(f.label(1, 0).toStdString(), "2-17");
    EXPECT_EQ(f.label(0, 0).toStdString(), "7");
    EXPECT_EQ(f.label(3, 0).toStdString(), "");
    EXPECT_EQ(f.label(4, 0).toStdString(), "L201");
    // The matrices must be brought up to date after a layout before the pivot and lens origin are
    // read; the result tells that something changed.
    EXPECT_TRUE(f.updateMatrices());
    // QVector3D's == compares the components exactly, so the expected values are built from floats
    // that carry no extra rounding.
    EXPECT_EQ(f.pivot, QVector3D(1, 5, 2));
    EXPECT_EQ(f.lensOrigin, QVector3D(1, 5 - 0.2f, 2));   // half the head height below the pivot
}

TEST(Fixture, ABeamStraightDownMeetsTheFloorBelowItsPivot) {
    StaticFixture f(static_spec());
    // No element is set: the hit test works from the fixture's own position and direction. From
    // (1, 5, 2) straight down, the floor is met at x = 1, z = 2.
    ObjectLayout l;
    l.position = {1, 5, 2};
    f.applyLayout(l);
    f.updateMatrices();
    const BeamHit hit = f.beamHitOnPlane({0, 0, 0}, {0, 1, 0}, QMatrix4x4());
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.x, 1, 1e-6);
    EXPECT_NEAR(hit.z, 2, 1e-6);
    EXPECT_FALSE(f.beamHitOnPlane({0, 6, 0}, {0, 1, 0}, QMatrix4x4()).hit);   // the plane above it
    EXPECT_FALSE(f.beamHitOnPlane({0, 0, 0}, {1, 0, 0}, QMatrix4x4()).hit);   // parallel
}

TEST(LightElement, AGoboTurnsWithItsSpeedAndWrapsAtHalfATurn) {
    LightElement e;
    AttributeState s;
    // Speed 1 is one full turn a second, so 100 ms turn the gobo by 360 * 0.1 = 36 degrees.
    s.goboSpeed = 1;
    ElementOverrides o;
    e.applyState(s, o, false);
    e.advance(100);
    EXPECT_NEAR(e.goboAngle, 36, 1e-4);
    // 170 + 36 = 206 lies past half a turn, so a whole turn is taken off: 206 - 360 = -154.
    e.goboAngle = 170;
    e.advance(100);
    EXPECT_NEAR(e.goboAngle, -154, 1e-4);
}

TEST(LightElement, AStrobeFlashesOnceEachPeriod) {
    LightElement e;
    AttributeState s;
    s.strobeRate = 10;
    ElementOverrides o;
    e.applyState(s, o, false);
    EXPECT_EQ(e.strobePeriodMs, 100);
    std::vector<int> lamp;
    for (int step = 0; step < 8; ++step) {
        e.advance(40);
        lamp.push_back(e.lampOn);
    }
    // elapsed 40 80 120 160 200 240 280 320: on where a new 100 ms period began.
    EXPECT_EQ(lamp, (std::vector<int>{0, 0, 1, 0, 1, 0, 0, 1}));
}

TEST(LightElement, FixtureOverridesWinOverTheElementsOwnValues) {
    LightElement e;
    e.lensRadius = 0.1f;
    AttributeState s;
    s.intensity = 0.5f;
    s.beamAngle = 20;
    ElementOverrides o;
    // Intensity is the one override here that scales instead of replacing: 0.5 * 0.5 = 0.25. The
    // beam angle 40 takes the place of 20, and shutterOpen is paired with shutterSet, which marks
    // it as given.
    o.intensity = 0.5f;
    o.beamAngle = 40;
    o.shutterSet = 1;
    o.shutterOpen = 0;
    e.applyState(s, o, false);
    EXPECT_FLOAT_EQ(e.intensity, 0.25f);
    EXPECT_FLOAT_EQ(e.beamAngle, 40);
    // The distance comes from the overriding angle: radius 0.1 over the tangent of half of 40
    // degrees, about 0.275.
    EXPECT_NEAR(e.pointSourceDistance, 0.1 / std::tan(20 * 0.017453292519943295), 1e-6);
    EXPECT_EQ(e.lampOn, 0);
    // The open code is stored as gobo 0, meaning no gobo, so the picture falls back to the lens
    // kind's, here the wash.
    s.gobo = gobo_open_code;
    e.applyState(s, o, false);
    EXPECT_EQ(e.gobo, 0u);
    EXPECT_EQ(BeamRenderData::textureNumberFor(e), 2u);
}

}  // namespace
