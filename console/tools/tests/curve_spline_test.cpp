// The curve's shape from its handles: flat outside them, exact at them, straight between corner
// handles, smooth and symmetric through a smooth one, and finite however the handles coincide.
#include "console/tools/curve_spline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Handles go in exactly as listed, in any x order, because build() does the sorting. A third
// number of 1 makes a smooth handle, 0 a corner.
CurveSpline built(std::initializer_list<CurveSpline::Point> points) {
    CurveSpline s;
    for (const auto& p : points) s.addPoint(p.x, p.value, p.spline != 0);
    s.build();
    return s;
}

}  // namespace

TEST(CurveSpline, NoneOrOneHandleIsFlat) {
    CurveSpline none;
    none.build();
    EXPECT_EQ(none.valueAt(100), 0.0f);
    // One handle holds its value on both sides, so x 0 and x 255 read the same 1234 as x 40
    // itself.
    const CurveSpline one = built({{40, 1234, 1}});
    for (float x : {0.0f, 40.0f, 255.0f}) EXPECT_EQ(one.valueAt(x), 1234.0f);
}

TEST(CurveSpline, TheStraightLineGives257PerStep) {
    const CurveSpline line = built({{255, 65535, 0}, {0, 0, 0}});   // sorted by build
    // 65535 / 255 is 257, so step 100 must give 25700. Rounding absorbs the float error, and x 255
    // is checked apart below because it is the handle itself.
    for (int i = 0; i <= 254; ++i) ASSERT_EQ(std::lround(line.valueAt(float(i))), 257 * i) << i;
    EXPECT_EQ(line.valueAt(-3), 0.0f) << "below the first handle: its value";
    EXPECT_EQ(line.valueAt(255), 65535.0f) << "at the last handle: its value";
}

TEST(CurveSpline, ASmoothMiddleIsSymmetricWithZeroSlopeAndACornerGivesTwoLines) {
    const CurveSpline smooth = built({{0, 0, 0}, {127.5, 65535, 1}, {255, 0, 0}});
    EXPECT_EQ(smooth.valueAt(127.5f), 65535.0f) << "exactly at a handle: its value";
    for (float d : {10.0f, 40.0f, 100.0f}) EXPECT_NEAR(smooth.valueAt(127.5f - d), smooth.valueAt(127.5f + d), 0.5f);
    EXPECT_NEAR(smooth.valueAt(127.0f), smooth.valueAt(128.0f), 0.5f) << "no slope at the top";
    // Half way up, the straight line stands at 32767.5; the margin of 1000 keeps a nearly straight
    // curve from passing as smooth.
    EXPECT_GT(smooth.valueAt(63.75f), 65535.0f / 2 + 1000) << "the smooth curve bulges above the corner lines";

    const CurveSpline corner = built({{0, 0, 0}, {127.5, 65535, 0}, {255, 0, 0}});
    EXPECT_NEAR(corner.valueAt(63.75f), 65535.0f / 2, 0.5f);
    EXPECT_NEAR(corner.valueAt(191.25f), 65535.0f / 2, 0.5f);
}

TEST(CurveSpline, CoincidentAndSteppedHandlesStayFinite) {
    // Handles at the same x leave segments of zero width, where a slope divided by that width
    // would be infinite or not a number.
    const CurveSpline same = built({{0, 0, 1}, {100, 5000, 1}, {100, 5000, 1}, {100, 5000, 1}, {255, 65535, 1}});
    const CurveSpline step = built({{0, 0, 1}, {100, 1000, 1}, {100, 60000, 1}, {255, 65535, 1}});
    for (const CurveSpline* s : {&same, &step})
        for (int i = 0; i <= 255; ++i) ASSERT_TRUE(std::isfinite(s->valueAt(float(i)))) << i;
    EXPECT_EQ(same.valueAt(100), 5000.0f);
    EXPECT_EQ(step.valueAt(100), 60000.0f) << "at a vertical step: the handle sorted second";
}
