// The picker's colour arithmetic: both halves of a colour, truncation, grey hues and offsets.
#include <gtest/gtest.h>

#include "console/tools/colour.h"

namespace {

// Checks that setting either half of a Colour, red, green and blue or hue, saturation and
// intensity, works out the other half. The conversion tables expect exact integers, because
// fractions are cut off, not rounded. The later tests build on those setters to check hue
// distance, similarity and equality, and last the offsets, which are applied to a base colour with
// the result written into another one.
struct Hsv {
    uint16_t h, s, v;
};
struct Rgb {
    uint16_t r, g, b;
};

TEST(Colour, HsvToRgbTruncatesAndWrapsHuesAboveAFullTurn) {
    struct Case {
        Hsv in;
        uint16_t stored_hue;
        Rgb out;
    };
    // Only hues above 36000 wrap: 36000 is stored as it is and still gives red, while 40000
    // becomes 4000. That is 4000 / 6000 of the way from red to yellow, so green is 65535 x 2 / 3 =
    // 43690. In the last row blue is 65535 - 32768 = 32767, and green, halfway along, is 65535 -
    // 16384 = 49151.
    const Case cases[] = {
        {{36000, 65535, 65535}, 36000, {65535, 0, 0}},
        {{40000, 65535, 65535}, 4000, {65535, 43690, 0}},
        {{0, 65535, 65535}, 0, {65535, 0, 0}},
        {{12000, 65535, 65535}, 12000, {0, 65535, 0}},
        {{9000, 65535, 0}, 9000, {0, 0, 0}},
        {{9000, 0, 30000}, 9000, {30000, 30000, 30000}},
        {{3000, 32768, 65535}, 3000, {65535, 49151, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.h);
        Colour col;
        col.setHsv(c.in.h, c.in.s, c.in.v);
        // Setting any value clears isNull, even for the row whose intensity is 0.
        EXPECT_EQ(col.isNull, 0);
        EXPECT_EQ(col.hue, c.stored_hue);
        EXPECT_EQ(col.red, c.out.r);
        EXPECT_EQ(col.green, c.out.g);
        EXPECT_EQ(col.blue, c.out.b);
    }
}

TEST(Colour, RgbToHsvGivesHundredthsOfADegreeAndGreysKeepTheirHue) {
    struct Case {
        Rgb in;
        Hsv out;
    };
    // The third row lies just short of a full turn, at 36000 - 6000 / 65535, and must be cut to
    // 35999, not rounded up to 36000.
    const Case cases[] = {
        {{65535, 65535, 0}, {6000, 65535, 65535}},
        {{0, 0, 65535}, {24000, 65535, 65535}},
        {{65535, 0, 1}, {35999, 65535, 65535}},
        {{0, 65280, 0}, {12000, 65535, 65280}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out.h);
        const Colour col(c.in.r, c.in.g, c.in.b);
        EXPECT_EQ(col.hue, c.out.h);
        EXPECT_EQ(col.saturation, c.out.s);
        EXPECT_EQ(col.intensity, c.out.v);
    }
    Colour grey;
    grey.setHsv(12000, 65535, 65535);
    // A grey has no hue of its own, so setRgb has to leave the earlier 12000 in place while
    // saturation drops to 0.
    grey.setRgb(500, 500, 500);
    EXPECT_EQ(grey.hue, 12000);
    EXPECT_EQ(grey.saturation, 0);
    EXPECT_EQ(grey.intensity, 500);
    // A packed byte is scaled by 256, so 0xFF becomes 65280 and not 65535.
    const Colour green_byte(uint32_t(0x00FF00));
    EXPECT_EQ(green_byte.green, 65280);
    EXPECT_EQ(green_byte.red, 0);
    EXPECT_EQ(green_byte.hue, 12000);
}

TEST(Colour, HueDifferenceAndSimilarityRunTheShorterWayRound) {
    Colour a, b;
    a.setHsv(100, 65535, 65535);
    b.setHsv(35900, 65535, 65535);
    // The result is this hue minus the other, the short way: 100 - 35900 = -35800, plus a full
    // turn, is 200.
    EXPECT_EQ(a.hueDifference(b), 200);
    EXPECT_EQ(b.hueDifference(a), -200);
    // A null colour gives no difference, although the hue here is 100.
    EXPECT_EQ(a.hueDifference(Colour()), 0);
    // These hues are 550 apart across zero, which is still similar. A distance of 1024, in hue or
    // in intensity, is already too far.
    a.setHsv(35950, 65535, 65535);
    b.setHsv(500, 65535, 65535);
    EXPECT_TRUE(a.isSimilar(b));
    a.setHsv(0, 65535, 65535);
    b.setHsv(1024, 65535, 65535);
    EXPECT_FALSE(a.isSimilar(b));
    b.setHsv(0, 65535, 65535 - 1024);
    EXPECT_FALSE(a.isSimilar(b));
    Colour f;
    // A negative fraction counts back from a full turn: a quarter back from 36000 is 27000.
    f.setHsvF(-0.25f, 1, 1);
    EXPECT_EQ(f.hue, 27000);
    // Made from the three fractions at once: the same colour.
    const Colour g(-0.25f, 1.0f, 1.0f);
    EXPECT_FALSE(g.isNull);
    EXPECT_EQ(g, f);
    // Equality does not look at red, green and blue, so they are checked separately.
    EXPECT_EQ(g.blue, 65535);
    EXPECT_EQ(g.green, 0);
    f.setHsv(36000, 0, 0);
    // hue16 spreads the turn over 16 bits, and a stored 36000 gives the top value instead of
    // wrapping to 0.
    EXPECT_EQ(f.hue16(), 65535);
}

TEST(Colour, EqualityComparesHueSaturationAndIntensityOnly) {
    Colour black, grey_at_hue, other_rgb;
    black.setRgb(0, 0, 0);
    grey_at_hue.setHsv(12000, 0, 0);
    other_rgb.setHsv(0, 65535, 65535);
    other_rgb.red = 1;   // the red, green and blue half is not compared
    Colour red;
    red.setHsv(0, 65535, 65535);
    // isNull takes no part in equality, so a null colour equals black at hue 0; code that must
    // tell them apart has to read isNull.
    struct Case {
        const char* what;
        Colour a, b;
        bool equal;
    } cases[] = {
        {"two null colours", Colour(), Colour(), true},
        {"null and black: all three zero", Colour(), black, true},
        {"black and null", black, Colour(), true},
        {"null and a black of another hue", Colour(), grey_at_hue, false},
        {"same hue, saturation and intensity", red, other_rgb, true},
        {"different hue", red, grey_at_hue, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(Colour, OffsetsScaleDownOrMoveTowardFullAndCyanIsRedNegated) {
    Colour base;
    base.setHsv(27000, 30000, 40000);
    ColourOffsets o;
    Colour c;
    o.set(Colour::Saturation, -1);
    c.applyOffsets(o, base);
    EXPECT_EQ(c.saturation, 0);
    o.set(Colour::Saturation, 1);
    // The result is worked out from base, not from what c holds: its saturation is 0 by now, yet
    // it reaches full.
    c.applyOffsets(o, base);
    EXPECT_EQ(c.saturation, 65535);
    o.reset();
    // Half a turn adds 18000, and 27000 + 18000 = 45000 wraps to 9000.
    o.set(Colour::Hue, 0.5f);
    c.applyOffsets(o, base);
    EXPECT_EQ(c.hue, 9000);
    o.reset();
    // Cyan has no offset of its own: it is stored as red with the sign turned, and get turns it
    // back.
    o.set(Colour::Cyan, 0.5f);
    EXPECT_EQ(o.get(Colour::Red), -0.5f);
    EXPECT_EQ(o.get(Colour::Cyan), 0.5f);
    const Colour red(uint16_t(65535), 0, 0);
    c.applyOffsets(o, red);
    // 65535 x 0.5 = 32767.5, cut to 32767.
    EXPECT_EQ(c.red, 32767);
}

}  // namespace
