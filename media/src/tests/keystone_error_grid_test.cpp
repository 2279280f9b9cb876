// The keystone error grid: shown exactly while the corners make no usable quadrilateral, with the
// corners held in the grid's own pixels.
#include "media/src/keystone.h"
#include "media/src/tests/gl_fixture.h"

#include <gtest/gtest.h>
#include <cctype>
#include <ostream>
#include <string>

namespace {

LayerContext overlay_context() { return LayerContext().assignNamed(gl_environment().layer(11), "keystone"); }

}  // namespace

// The error grid shows exactly when the corners (A,B top left, C,D top right, E,F bottom left,
// X,Y bottom right, as fractions of the output) make no usable quadrilateral.
struct GridCase {
    const char* what;
    float corners[8];
    bool shown;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.what; }

class KeystoneErrorGridShown : public testing::TestWithParam<GridCase> {};

TEST_P(KeystoneErrorGridShown, OnlyForCornersThatAreNotStrictlyConvex) {
    const GridCase& c = GetParam();
    gl_environment().render->makeCurrent();
    KeystoneErrorGrid grid{overlay_context(), QSize(1024, 1024)};
    const float* v = c.corners;
    grid.setCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    EXPECT_EQ(grid.isEnabled(), c.shown) << c.what;
    EXPECT_EQ(grid.corners().isConvex(), !c.shown) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Corners, KeystoneErrorGridShown,
    testing::Values(GridCase{"the whole output", {0, 0, 1, 0, 0, 1, 1, 1}, false},
                    GridCase{"a trapezium", {0.2f, 0, 0.8f, 0, 0, 1, 1, 1}, false},
                    GridCase{"a bow tie", {0, 0, 1, 0, 1, 1, 0, 1}, true},
                    GridCase{"three corners on one line", {0, 0, 1, 0, 0, 1, 0, 0.5f}, true},
                    GridCase{"left and right swapped", {1, 0, 0, 0, 1, 1, 0, 1}, true}),
    [](const testing::TestParamInfo<GridCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// The corners are fractions of the output: the grid places them in its own pixels, whatever size
// it was given, before it has ever been shown.
TEST(KeystoneErrorGrid, CornersAreScaledByTheGridsPixelSize) {
    gl_environment().render->makeCurrent();
    KeystoneErrorGrid grid{overlay_context(), QSize(200, 100)};
    grid.setCorners(0.1f, 0.2f, 0.1f, 0.8f, 0.9f, 0.2f, 0.9f, 0.8f);   // corners 1, 3, 4, 2 make p0 to p3
    const QPointF expected[4] = {{20, 20}, {180, 20}, {180, 80}, {20, 80}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(grid.corners().point(k).x(), expected[k].x(), 1e-3) << k;
        EXPECT_NEAR(grid.corners().point(k).y(), expected[k].y(), 1e-3) << k;
    }
}

// Before any corners arrive the grid holds the unit corners in its own pixels, y from the bottom.
TEST(KeystoneErrorGrid, StartsWithTheUnitCornersInImagePixels) {
    gl_environment().render->makeCurrent();
    KeystoneErrorGrid grid{overlay_context(), QSize(1024, 512)};
    const QPointF expected[4] = {{0, 512}, {1024, 512}, {1024, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(grid.corners().point(k), expected[k]) << k;
    EXPECT_EQ(grid.size(), QSize(1024, 512));
    EXPECT_FALSE(grid.isEnabled());
}
