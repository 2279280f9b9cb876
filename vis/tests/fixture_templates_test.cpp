// Head types into fixture templates: the channel split into elements, the classification and the
// sizes estimated from a head type's name.
#include <gtest/gtest.h>

#include "core/heads/builtin_heads.h"
#include "vis/fixture_templates.h"
#include "vis/room.h"
#include "vis/tests/vis_test_support.h"

namespace {

using namespace Vis;

class FixtureTemplates : public VisShowTest {
protected:
    // Result of one vis_fixture_spec call. The first template is the whole body and one more
    // follows for each element, so a built head has elements + 1 templates and element n sits at
    // index n + 1.
    struct Built {
        bool made;
        FixtureSpec spec;
        std::vector<ElementTemplate> templates;
        uint32_t elements = 0;
    };
    static Built spec_of(const Personality* p) {
        Built b;
        b.made = vis_fixture_spec(p, b.spec, b.templates, &b.elements);
        return b;
    }
};

TEST_F(FixtureTemplates, EveryBuiltInHeadTypeGetsATemplateOrSaysWhyNot) {
    LogCapture log;
    for (Personality* p : {generic_dimmer(), generic_rgb(), generic_spot_16ch()}) {
        Room room;
        vis_build_fixture_template(room, p);
        // A head type that was refused leaves no entry in the room, so the lookup gives null; the
        // log then has to name the head, or the refusal would go unnoticed.
        const bool made = room.fixtureTemplate(p->id) != nullptr;
        const std::string why = std::string("Could not create fixture template. Head:") + p->short_name;
        EXPECT_TRUE(made || log.has(why)) << p->short_name;
        EXPECT_TRUE(made) << p->short_name;
        // The body and its single element.
        EXPECT_EQ(room.elementTemplateCount(p->id), 2u) << p->short_name;
    }
    // Templates belong to the room they were built into: this new room gets the spot alone, so the
    // dimmer built in the loop above must not be found here.
    Room room;
    Personality* spot = generic_spot_16ch();
    vis_build_fixture_template(room, spot);
    EXPECT_EQ(room.fixtureTemplate(spot->id)->typeCode(), type_moving_head);
    EXPECT_EQ(room.fixtureTemplate(generic_dimmer()->id), nullptr);   // not built into this room
}

TEST_F(FixtureTemplates, AHeadTypeNoClassTakesIsReportedAndGetsNothing) {
    LogCapture log;
    // Pan and tilt without the moving-yoke option make a mirror; with elements that has no class.
    Personality* part = make_head_type("MirrorCell", {{16}, {17}, {18}});
    Personality* p = make_head_type("MirrorBar", {{4}, {5}}, {}, person_elements_after);
    p->other_part = part;
    p->element_count = 3;
    p->part_channels = 3;
    Room room;
    // The outcome is read from the room and the log: no template under the head's id, and a
    // message naming both the head and the failed classification.
    vis_build_fixture_template(room, p);
    EXPECT_EQ(room.fixtureTemplate(p->id), nullptr);
    EXPECT_TRUE(log.has("Could not create fixture template. Head:MirrorBar type:Unrecognised FixtureType"));
}

TEST_F(FixtureTemplates, APlainMovingHeadHasItsBeamWithoutPanAndTilt) {
    Built b = spec_of(make_head_type("Spot", {{0}, {4}, {5}, {6}}, {}, person_moving_yoke));
    ASSERT_TRUE(b.made);
    EXPECT_EQ(b.elements, 1u);
    ASSERT_EQ(b.templates.size(), 2u);
    EXPECT_EQ(b.templates[0].channels(), (std::vector<uint32_t>{0, 1, 2, 3}));
    // Channels are listed by their position in the head, not by type: pan and tilt at positions 1
    // and 2 stay with the body, and type 6 appears as 3.
    EXPECT_EQ(b.templates[1].channels(), (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(b.spec.type, 0x100u);
    EXPECT_EQ(b.spec.kind, 1u);
    EXPECT_EQ(b.spec.style, 3u);
}

TEST_F(FixtureTemplates, ElementsAfterTheBodyStartBehindItsChannels) {
    Personality* part = make_head_type("Cell", {{0}, {16}, {17}, {18}}, {}, person_rgb_mixing);
    Personality* p = make_head_type("Batten", {{0}, {13}, {2}}, {}, person_elements_after);
    p->other_part = part;
    p->element_count = 12;
    p->part_channels = 4;
    Built b = spec_of(p);
    EXPECT_EQ(b.elements, 12u);
    ASSERT_EQ(b.templates.size(), 13u);
    EXPECT_EQ(b.templates[0].channels(), (std::vector<uint32_t>{0, 1, 2}));
    // The body takes channels 0 to 2 and each cell four, so element 5 starts at 3 + 5 * 4 = 23.
    // Index 6 is element 5 because the body comes first.
    EXPECT_EQ(b.templates[6].channels(), (std::vector<uint32_t>{23, 24, 25, 26}));   // element 5, from 0
    EXPECT_EQ(b.spec.masterIntensity, 1);
    EXPECT_EQ(b.spec.masterZoom, 1);
    EXPECT_EQ(b.spec.masterShutter, 1);
    EXPECT_EQ(b.spec.colourMix, 1);
    EXPECT_EQ(b.spec.type, 0x1200u);
}

// Identical elements described by an additional head decode that head's channels: cells of
// red, green and blue make a colour-mixing fixture, whatever the repeated head's own channels.
TEST_F(FixtureTemplates, IdenticalElementsTakeTheAdditionalHeadsChannels) {
    // The cell has no colour-mixing option, so colourMix below can only come from its channels.
    Personality* cell = make_head_type("RGBCell", {{16}, {17}, {18}});
    Personality* p = make_head_type("Quad", {{0}, {0}, {0}}, {}, person_repeat);
    p->other_part = cell;
    p->element_count = 4;
    Built b = spec_of(p);
    EXPECT_EQ(b.elements, 4u);
    ASSERT_EQ(b.templates.size(), 5u);
    // No body channels come first here, unlike elements placed after a body: with three channels
    // to a cell, element 1 starts at 1 * 3 = 3.
    EXPECT_EQ(b.templates[2].channels(), (std::vector<uint32_t>{3, 4, 5}));   // element 1
    EXPECT_EQ(b.spec.colourMix, 1);
}

TEST_F(FixtureTemplates, MovingHeadSizesFromTheName) {
    // Both heads in this test have the same channels and options, so the different sizes come from
    // the name alone.
    Built mid = spec_of(make_head_type("Mover 575", {{4}, {5}}, {}, person_moving_yoke));
    EXPECT_FLOAT_EQ(mid.spec.baseWidth, 0.3f);
    EXPECT_FLOAT_EQ(mid.spec.baseHeight, 0.12f);
    EXPECT_FLOAT_EQ(mid.spec.baseDepth, 0.3f);
    EXPECT_FLOAT_EQ(mid.spec.headHeight, 0.42f);
    EXPECT_FLOAT_EQ(mid.spec.headWidth, 0.21f);
    EXPECT_FLOAT_EQ(mid.spec.headDepth, 0.21f);
    EXPECT_EQ(mid.spec.panRange, 540);
    EXPECT_EQ(mid.spec.tiltRange, 240);
    Built big = spec_of(make_head_type("Spot 2500", {{4}, {5}}, {}, person_moving_yoke));
    EXPECT_EQ(big.spec.kind, 1u);
    EXPECT_EQ(big.spec.style, 3u);
    EXPECT_FLOAT_EQ(big.spec.baseWidth, 0.45f);
    EXPECT_FLOAT_EQ(big.spec.baseHeight, 0.15f);
    EXPECT_FLOAT_EQ(big.spec.headHeight, 0.575f);
}

// Pan without the moving-yoke option contradicts a static head. The warning does not change the
// result: type, kind and style are still filled in.
TEST_F(FixtureTemplates, AStringShapeWithPanIsWarnedAboutAndStillBuilt) {
    LogCapture log;
    Personality* p = make_head_type("Festoon", {{0}, {4}});
    p->shape = 20;
    Built b = spec_of(p);
    EXPECT_TRUE(log.has("Festoon is a static head but has pan or tilt channels"));
    EXPECT_EQ(b.spec.type, 0x200u);
    EXPECT_EQ(b.spec.kind, 5u);
    EXPECT_EQ(b.spec.style, 8u);
}

TEST_F(FixtureTemplates, TheCellOrderCodeIsReshuffled) {
    // The two lowest bits change places while 4 and 8 stay: 5 = 4 + 1 becomes 4 + 2 = 6, and 10 =
    // 8 + 2 becomes 8 + 1 = 9. Bit 16 is dropped, leaving 0.
    for (auto [code, order] : {std::pair{5u, 6u}, {10u, 9u}, {16u, 0u}}) {
        Personality* p = make_head_type("Matrix", {{16}, {17}, {18}}, {}, person_repeat | person_rgb_mixing);
        p->element_count = 4;
        p->element_order = uint16_t(code);
        EXPECT_EQ(spec_of(p).spec.cellOrder, order) << code;
        // Every round makes another head type called Matrix, so the list is emptied once p is no
        // longer needed.
        clear_personality_list();
    }
}

TEST_F(FixtureTemplates, GenericCamerasAndMotionHeadsHaveNoFixture) {
    EXPECT_FALSE(spec_of(make_head_type("Camera", {{0}}, {}, 0, "Generic")).made);
    // The maker is matched whatever its case. The last check shows that the name Camera alone does
    // not rule a head out.
    EXPECT_FALSE(spec_of(make_head_type("movement", {{0}}, {}, 0, "GENERIC")).made);
    EXPECT_TRUE(spec_of(make_head_type("Camera", {{0}}, {}, 0, "Other")).made);
}

}  // namespace

namespace {

TEST_F(FixtureTemplates, AHugeCellGridFromAHeadFileIsCutAndLogged) {
    LogCapture log;
    Personality* bar = make_head_type("HugeBar", {{16}, {17}, {18}});
    bar->grid_width = 60000;
    bar->grid_height = 60000;
    const Built b = spec_of(bar);
    ASSERT_TRUE(b.made);
    // Multiplied in 64 bits so that a grid left too large cannot wrap round to a small product and
    // pass. The lower bound on rows guards the other end: a cut to zero rows would also meet the
    // limit.
    EXPECT_LE(uint64_t(b.spec.columns) * b.spec.rows, 4096u);
    EXPECT_GE(b.spec.rows, 1u);
    EXPECT_TRUE(log.has("HugeBar: 60000 x 60000 cells cut to 4096 x 1"));
}

}  // namespace
