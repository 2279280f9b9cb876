// The picker state: recognising fans and modes in loaded colours, and spreading an edit.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

#include "console/tools/colour_state.h"

namespace {

// Loads small colour lists into ColourState and reads back the pattern, the modes and the colour
// at each index. All tests but the pattern one go through Loaded, which adds the colours, then the
// cell counts, then has the modes worked out. The edit tests go on to set a mode, choose a fan end
// where it matters and call adjust, and colourAt shows how the edit was spread. hs builds colours
// at full intensity, so hue and saturation alone tell them apart.
Colour hs(uint16_t hue, uint16_t sat) {
    Colour c;
    c.setHsv(hue, sat, 65535);
    return c;
}
// Hue counts hundredths of a degree, so these three lie a third of the 36000-step turn apart.
const Colour R = hs(0, 65535), G = hs(12000, 65535), B = hs(24000, 65535);

TEST(ColourPattern, FansAreRecognisedFromTheirEndsAndSaturationSteps) {
    struct Case {
        const char* what;
        std::vector<Colour> list;
        ColourPattern want;
    };
    // R G B R has equal ends but unequal second and third colours, so it does not mirror and is
    // Mixed. A hue of 500 is only 5 degrees from R and still counts as the same colour. A list of
    // one colour or none is Uniform.
    const Case cases[] = {
        {"R G B G R", {R, G, B, G, R}, ColourPattern::FanSymmetric},
        {"R G G R", {R, G, G, R}, ColourPattern::FanSymmetric},
        {"R G B R", {R, G, B, R}, ColourPattern::Mixed},
        {"R G B", {R, G, B}, ColourPattern::FanLinear},
        {"alike", {R, hs(500, 65535), R}, ColourPattern::Uniform},
        {"one", {G}, ColourPattern::Uniform},
        {"none", {}, ColourPattern::Uniform},
        {"R grey R", {R, Colour(uint16_t(30000), 30000, 30000), R}, ColourPattern::FanSymmetric},
    };
    for (const Case& c : cases) EXPECT_EQ(ColourState::detectPattern(c.list), c.want) << c.what;
}

struct Loaded {
    ColourState state;
    // Each entry in cells is the number of cells in one head. ColourState gets the addresses of
    // these by-value copies, so a const list can be passed in and stays as it was.
    void load(std::vector<Colour> colours, std::vector<uint> cells) {
        state.addColourBulk(&colours);
        state.addMulti(&cells);
        state.calculateMode();
    }
};

TEST(ColourState, CalculateModeLooksInsideAndAcrossHeads) {
    // Saturation falls by 25535 and then by 25000: nearly equal steps still make a linear fan.
    const Colour a = hs(0, 65535), b = hs(3000, 40000), c = hs(6000, 15000);
    {
        Loaded l;
        // Four heads of three cells each repeat the same a b c, so the fan lies inside the heads.
        l.load({a, b, c, a, b, c, a, b, c, a, b, c}, {3, 3, 3, 3});
        EXPECT_EQ(l.state.currentMode(), ColourState::FanLinear);
        EXPECT_EQ(l.state.multiMode(), ColourState::MultiElement);
    }
    {
        Loaded l;
        // The heads hold a, then b b, then c: each is uniform inside, and the fan only appears
        // from head to head.
        l.load({a, b, b, c}, {1, 2, 1});
        EXPECT_EQ(l.state.currentMode(), ColourState::FanLinear);
        EXPECT_EQ(l.state.multiMode(), ColourState::MultiHead);
    }
    {
        Loaded l;
        // The middle head now holds hues 3000 and 20000, so it is not uniform and no fan fits.
        l.load({a, b, hs(20000, 40000), c}, {1, 2, 1});
        EXPECT_EQ(l.state.currentMode(), ColourState::Relative);
    }
    {
        Loaded l;
        l.load({a, hs(200, 65535), a}, {1, 1, 1});
        EXPECT_EQ(l.state.currentMode(), ColourState::Single);
    }
}

TEST(ColourState, ASymmetricFanOverFiveCellsSetsMirroredCells) {
    Loaded l;
    l.load({R, R, R, R, R}, {5});
    l.state.setMultiMode(3);
    l.state.setMode(ColourState::FanSymmetric);
    // Five cells fold into three points: cells 0 and 4 share the first, 1 and 3 the second, and
    // cell 2 is the last. The End selected next is therefore the middle cell, not cell 4.
    ASSERT_EQ(l.state.pointCount(), 3u);
    l.state.setSelected(ColourState::End);
    l.state.adjust(B);   // the middle becomes blue, the ends stay red
    EXPECT_EQ(l.state.colourAt(0).hue, 0);
    EXPECT_EQ(l.state.colourAt(4).hue, 0);
    EXPECT_EQ(l.state.colourAt(2).hue, 24000);
    EXPECT_EQ(l.state.colourAt(1).hue, l.state.colourAt(3).hue);
}

TEST(ColourState, RelativeEditsMoveEveryColourAndResetRestoresTheSnapshot) {
    Loaded l;
    // The cast on the first number selects the constructor taking 16-bit parts. With three plain
    // ints the constructor taking fractions would match equally well, and the call would be
    // ambiguous.
    const std::vector<Colour> before = {Colour(uint16_t(60000), 1000, 2000), Colour(uint16_t(30000), 50000, 100)};
    l.load(before, {1, 1});
    l.state.setMode(ColourState::Relative);
    l.state.adjust(G);
    EXPECT_EQ(l.state.colourAt(0).red, 60000) << "a whole-colour edit does nothing in relative mode";
    // Half an offset toward cyan is half an offset away from red, scaled on each colour's own
    // value: 60000 becomes 30000 and 30000 becomes 15000.
    l.state.adjust(Colour::Cyan, 0.5f);
    // Half of red, give or take the last steps of passing through hue, saturation and intensity.
    EXPECT_NEAR(l.state.colourAt(0).red, 30000, 8);
    EXPECT_NEAR(l.state.colourAt(1).red, 15000, 8);
    // The checks after this are exact, with no tolerance, so the loaded numbers themselves must
    // come back.
    l.state.resetRelative();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(l.state.colourAt(i).red, before[i].red);
        EXPECT_EQ(l.state.colourAt(i).green, before[i].green);
        EXPECT_EQ(l.state.colourAt(i).blue, before[i].blue);
    }
}

TEST(ColourState, AFanOfOnePointTakesTheEditedColourWithoutDividingByZero) {
    Loaded l;
    l.load({R, R}, {2});
    l.state.setMultiMode(3);
    l.state.setMode(ColourState::FanSymmetric);
    // The two cells mirror each other and share one point, so the divisor n - 1 of the fan formula
    // would be 0 here.
    ASSERT_EQ(l.state.pointCount(), 1u);
    l.state.adjust(G);
    EXPECT_EQ(l.state.colourAt(0).hue, 12000);
    EXPECT_EQ(l.state.colourAt(1).hue, 12000);
}

// A fan whose cells have no head counts has no points: nothing is written, yet the picker is
// told the selection and the colours were edited, so its views redraw.
TEST(ColourState, AFanWithoutPointsChangesNoColourButStillAnnouncesTheEdit) {
    Loaded l;
    l.load({R, R, R}, {});
    l.state.setMode(ColourState::FanLinear);
    ASSERT_EQ(l.state.pointCount(), 0u);
    // The spies are attached after loading and setMode, so they count only the signals sent by
    // adjust.
    QSignalSpy selected(&l.state, &ColourState::selectedColourChanged), all(&l.state, &ColourState::allColoursChanged);
    l.state.adjust(G);
    EXPECT_EQ(selected.size(), 1);
    EXPECT_EQ(all.size(), 1);
    EXPECT_EQ(l.state.colourAt(0).hue, 0);
    EXPECT_EQ(l.state.colourAt(2).hue, 0);
}

// Each fan point is start + k x (end - start) / (n - 1) in floats, multiplied first: a point
// worked out as start + (k / (n - 1)) x (end - start) comes out one step off in these cases.
TEST(ColourState, FanPointsAreWorkedOutMultipliedFirst) {
    struct Case {
        Colour start, end;
        unsigned heads, point;
        uint16_t hue, saturation;
    };
    // Hue takes the shorter way round. In the first row 14383 to 33655 is 19272 upward but 16728
    // downward, so point 2 is 14383 - 2 x 16728 / 3 = 3231. Saturation is 24345 - 2 x 20306 / 3 =
    // 10807.67, cut to 10807. In the second row the hue passes below zero, to -3621.8, and wraps
    // to 32378.
    const Case cases[] = {
        {hs(14383, 24345), hs(33655, 4039), 4, 2, 3231, 10807},
        {hs(1807, 48552), hs(31021, 5582), 6, 4, 32378, 14176},
    };
    for (const Case& c : cases) {
        Loaded l;
        // Every head has one cell and starts in the start colour, so the fan has one point per
        // head. Only its End needs editing afterwards.
        l.load(std::vector<Colour>(c.heads, c.start), std::vector<uint>(c.heads, 1));
        l.state.setMode(ColourState::FanLinear);
        ASSERT_EQ(l.state.pointCount(), c.heads);
        l.state.setSelected(ColourState::End);
        l.state.adjust(c.end);
        EXPECT_EQ(l.state.colourAt(c.point).hue, c.hue) << c.heads << " heads, point " << c.point;
        EXPECT_EQ(l.state.colourAt(c.point).saturation, c.saturation) << c.heads << " heads, point " << c.point;
    }
}

}  // namespace
