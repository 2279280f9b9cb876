/*
 * Converts known colours from RGB to HSV and back, with hue in degrees and the other values from 0
 * to 1, and checks that a hue outside one turn wraps round.
 */
#include <gtest/gtest.h>

#include "core/programmer/colour_convert.h"

namespace {

TEST(ColourConvert, RgbToHsvAndBack) {
    struct Case {
        float r, g, b, h, s, v;
    };
    // For 0.5, 0.25, 0.25 the value is the maximum, 0.5, and the saturation is (0.5 - 0.25) / 0.5
    // = 0.5. Greys and black have no hue of their own, so hue 0 is expected.
    const Case cases[] = {
        {1, 0, 0, 0, 1, 1},       {0, 1, 0, 120, 1, 1},    {0, 0, 1, 240, 1, 1},   {1, 1, 0, 60, 1, 1},
        {0, 1, 1, 180, 1, 1},     {1, 0, 1, 300, 1, 1},    {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0, 0, 0, 0, 0, 0},       {1, 0.5f, 0, 30, 1, 1},  {0.5f, 0.25f, 0.25f, 0, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        float h, s, v;
        rgb_to_hsv(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_NEAR(h, c.h, 1e-3);
        EXPECT_NEAR(s, c.s, 1e-5);
        EXPECT_NEAR(v, c.v, 1e-5);
        float r, g, b;
        hsv_to_rgb(h, s, v, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-5);
        EXPECT_NEAR(g, c.g, 1e-5);
        EXPECT_NEAR(b, c.b, 1e-5);
    }
}

TEST(ColourConvert, HueWrapsAtAFullTurn) {
    float r, g, b;
    hsv_to_rgb(360, 1, 1, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 1);
    EXPECT_FLOAT_EQ(g, 0);
    EXPECT_FLOAT_EQ(b, 0);
    hsv_to_rgb(-120, 1, 1, &r, &g, &b);   // the same as 240
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_FLOAT_EQ(r, 0);
}

}  // namespace
