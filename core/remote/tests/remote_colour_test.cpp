#include "core/remote/remote_colour.h"

#include <gtest/gtest.h>

namespace {

using namespace remote_colour;

TEST(RemoteColour, HsvUsesTheConsoleHueOriginBothWays) {
    struct Case {
        double r, g, b, value, saturation, hue;
    } cases[] = {
        {1, 0, 0, 1, 1, 180},       {0, 1, 1, 1, 1, 0},       {0, 1, 0, 1, 1, 300},    {0, 0, 1, 1, 1, 60},
        {1, 1, 0, 1, 1, 240},       {1, 0, 1, 1, 1, 120},     {1, 0.5, 0, 1, 1, 210},  {0.5, 0.25, 0.25, 0.5, 0.5, 180},
        {0.5, 0.5, 0.5, 0.5, 0, 180}, {0, 0, 0, 0, 0, 180},
    };
    for (const Case& c : cases) {
        const HsvColour hsv = rgb_to_hsv(c.r, c.g, c.b);
        EXPECT_DOUBLE_EQ(hsv.value, c.value) << c.r << c.g << c.b;
        EXPECT_DOUBLE_EQ(hsv.saturation, c.saturation) << c.r << c.g << c.b;
        EXPECT_NEAR(hsv.hue, c.hue, 1e-9) << c.r << c.g << c.b;
        // Back again the colour comes out as it went in.
        const BgrColour back = hsv_to_rgb(hsv.hue, hsv.saturation, hsv.value);
        EXPECT_NEAR(back.red, c.r, 1e-6);
        EXPECT_NEAR(back.green, c.g, 1e-6);
        EXPECT_NEAR(back.blue, c.b, 1e-6);
    }
    const BgrColour red = hsv_to_rgb(180, 1, 1), cyan = hsv_to_rgb(0, 1, 1);
    EXPECT_EQ(red.blue, 0);
    EXPECT_EQ(red.green, 0);
    EXPECT_EQ(red.red, 1);
    EXPECT_EQ(cyan.blue, 1);
    EXPECT_EQ(cyan.green, 1);
    EXPECT_EQ(cyan.red, 0);
}

// The programmer's hue shifts and the colour window's hue legend go through the same pair: a
// hue past a full turn comes round again, one more than half a turn below 0 gives black.
TEST(RemoteColour, HsvHueBeyondTheTurn) {
    struct Case {
        double hue, blue, green, red;
    } cases[] = {{540, 0, 0, 1}, {-120, 0, 1, 1}, {-180, 0, 0, 1}, {-200, 0, 0, 0}};
    for (const Case& c : cases) {
        const BgrColour out = hsv_to_rgb(c.hue, 1, 1);
        EXPECT_NEAR(out.blue, c.blue, 1e-6) << c.hue;
        EXPECT_NEAR(out.green, c.green, 1e-6) << c.hue;
        EXPECT_NEAR(out.red, c.red, 1e-6) << c.hue;
    }
}

TEST(RemoteColour, HslRoundTripsThePrimaries) {
    struct Case {
        int r, g, b;
        double hue, saturation, lightness;
    } cases[] = {{255, 0, 0, 0, 1, 0.5}, {0, 255, 0, 0.3333333, 1, 0.5}, {0, 0, 255, 0.6666666, 1, 0.5},
                 {128, 128, 128, 0, 0, 128 / 255.0}};
    for (const Case& c : cases) {
        double h, s, l;
        rgb_to_hsl(c.r, c.g, c.b, &h, &s, &l);
        EXPECT_NEAR(h, c.hue, 1e-6);
        EXPECT_NEAR(s, c.saturation, 1e-9);
        EXPECT_NEAR(l, c.lightness, 1e-9);
        int r, g, b;
        hsl_to_rgb(h, s, l, &r, &g, &b);
        // Truncation may take one step off a full component.
        EXPECT_NEAR(r, c.r, 1);
        EXPECT_NEAR(g, c.g, 1);
        EXPECT_NEAR(b, c.b, 1);
    }
}

}  // namespace
