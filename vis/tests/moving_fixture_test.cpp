// Moving heads, mirrors and multi-tilt heads: target angles, speed-limited movement, pivots, bars,
// and the solver that aims a head at a point.
#include <gtest/gtest.h>

#include <cmath>

#include "vis/fixture.h"

namespace {

using namespace Vis;

// Both ranges are centred on zero: a decoded value v becomes (v - 0.5) * range, so pan runs from
// -270 to 270 and tilt from -135 to 135.
FixtureSpec mover_spec(uint32_t type = 0x100) {
    FixtureSpec s;
    s.type = type;
    s.kind = 1;
    s.panRange = 540;
    s.tiltRange = 270;
    s.panTiltSpeed = 0.2f;
    s.baseWidth = 0.4f, s.baseHeight = 0.34f, s.baseDepth = 0.3f;
    s.headWidth = 0.1f, s.headHeight = 0.3f, s.headDepth = 0.3f;
    s.yokeA = 0.05f, s.yokeB = 0.1f;
    return s;
}

TEST(MovingFixture, DecodedPanBecomesATargetFollowedAtItsSpeed) {
    MovingHeadFixture m(mover_spec());
    ElementOverrides o;
    AttributeState s;
    s.pan = 0.5f;
    m.applyState(s, o, false);
    // The middle of the range is the rest position: (0.5 - 0.5) * 540 = 0.
    EXPECT_FLOAT_EQ(m.panTarget, 0);
    s.pan = 1.0f;
    s.tilt = 0.5f;
    const int32_t before = m.panVersion;
    m.applyState(s, o, false);
    EXPECT_FLOAT_EQ(m.panTarget, 270);
    EXPECT_GT(m.panVersion, before);
    // The step is time multiplied by speed: 40 * 0.2 = 8 degrees of the 270 asked for.
    m.advance(40);
    EXPECT_FLOAT_EQ(m.pan, 8);
    m.advance(100000);
    EXPECT_FLOAT_EQ(m.pan, 270);   // never past the target
    // With true as the last argument the head jumps: pan reaches its new target, (0 - 0.5) * 540 =
    // -270, without any call to advance.
    m.applyState(s, o, true);
    s.pan = 0;
    m.applyState(s, o, true);
    EXPECT_FLOAT_EQ(m.pan, -270);
    EXPECT_TRUE(m.canFocus());
}

TEST(MovingFixture, HeadMatricesTurnTheBeam) {
    MovingHeadFixture m(mover_spec());
    m.setElement(0, {1, 0.1f}, AttributeState{});
    ObjectLayout l;
    l.position = {0, 5, 0};
    l.channels = {{1}, {1}};
    m.applyLayout(l);
    ElementOverrides o;
    AttributeState s;
    s.pan = 0.5f;
    // The value works out at 0.8333, and (0.8333 - 0.5) * 270 = 90.
    s.tilt = 0.5f + 90.0f / 270.0f;   // 90 degrees
    // The jump matters here, as the matrices are built from the angles the head has reached and no
    // time passes in this test.
    m.applyState(s, o, true);
    m.updateMatrices();
    // Tilted 90 degrees about x, the beam's -y turns to -z... or +z: it leaves the vertical.
    const QVector3D beam = m.beamMatrix.mapVector(QVector3D(0, -1, 0));
    EXPECT_NEAR(beam.y(), 0, 1e-5);
    EXPECT_NEAR(std::fabs(beam.z()), 1, 1e-5);
}

TEST(MovingFixture, MirrorPivotAndMultiTiltBars) {
    MovingMirrorFixture mirror(mover_spec(0x300));
    ObjectLayout l;
    l.channels = {{1}};
    mirror.applyLayout(l);
    mirror.updateMatrices();
    mirror.updatePivot();
    EXPECT_NEAR(mirror.pivot.y() - mirror.worldCentre.y(), -0.2f, 1e-6);
    EXPECT_NEAR(mirror.pivot.z() - mirror.worldCentre.z(), 0.15f - 0.1f, 1e-6);

    MultiTiltFixture bars(mover_spec(0x1400));
    for (uint32_t i = 0; i < 4; ++i) bars.setElement(i, {1, 0.05f}, AttributeState{});
    // One list more than there are elements: five for the four bars, as the head above has two for
    // its single element.
    l.channels = {{1}, {1}, {2}, {3}, {4}};
    bars.applyLayout(l);
    ASSERT_EQ(bars.bars.size(), 4u);
    EXPECT_TRUE(bars.updateMatrices());
    // The bars sit 0.1 apart and centred on the fixture's pivot, so bar i is at (i - 1.5) * 0.1.
    const float xs[4] = {-0.15f, -0.05f, 0.05f, 0.15f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(bars.bars[i].pivot.x() - bars.pivot.x(), xs[i], 1e-6) << i;
    EXPECT_FALSE(bars.canFocus());
    // A fixture that cannot focus answers with a pair of zeros. Zero is also a valid end of the
    // range, so canFocus is what tells the two apart.
    const auto none = bars.panTiltForPoint({0, 0, 0}, false, 0.5);
    EXPECT_EQ(none.first, 0);
    EXPECT_EQ(none.second, 0);
}

TEST(MovingFixture, TheSolverAimsAHangingHead) {
    MovingHeadFixture m(mover_spec());
    ObjectLayout l;
    l.position = {0, 5, 0};
    l.channels = {{1}};
    m.applyLayout(l);
    m.updateMatrices();
    const QVector3D p = m.pivot;
    const auto down = m.panTiltForPoint(p + QVector3D(0, -1, 0), false, 0.5);
    EXPECT_NEAR(down.first, 0.5f, 1e-6);
    EXPECT_NEAR(down.second, 0.5f, 1e-6);
    const auto forward = m.panTiltForPoint(p + QVector3D(0, -1, 1), false, 0.5);
    EXPECT_NEAR(forward.first, 0.5f, 1e-6);
    // The target is 45 degrees off the vertical towards +z, which is a negative tilt: 0.5 - 45 /
    // 270 = 1/3.
    EXPECT_NEAR(forward.second, 1.0f / 3.0f, 1e-6);
    // Aiming and reading back through the head's own matrices points the beam at the target.
    ElementOverrides o;
    AttributeState s;
    const QVector3D target = p + QVector3D(2, -3, -1);
    // The solver answers in the same 0 to 1 scale that applyState takes, so its result goes
    // straight into the state.
    std::tie(s.pan, s.tilt) = m.panTiltForPoint(target, false, 0.5);
    ASSERT_GE(s.pan, 0);
    ASSERT_LE(s.pan, 1);
    m.applyState(s, o, true);
    m.updateMatrices();
    const QVector3D beam = m.beamMatrix.mapVector(QVector3D(0, -1, 0)).normalized();
    // The dot product of two unit vectors is 1 only when they point the same way; 1e-4 allows just
    // under one degree.
    EXPECT_NEAR(QVector3D::dotProduct(beam, (target - p).normalized()), 1, 1e-4);
    // A head whose tilt cannot reach straight up gives a value outside the range.
    MovingHeadFixture narrow(mover_spec());
    // The tilt now reaches only 45 degrees either side of straight down, while the target below is
    // about 177 degrees away from it.
    narrow.tiltRange = 90;
    narrow.applyLayout(l);
    narrow.updateMatrices();
    const auto up = narrow.panTiltForPoint(narrow.pivot + QVector3D(0, 2, 0.1f), false, 0.5);
    // The result is not clamped, so a caller has to check the range itself. Either sign will do,
    // since turning the pan by half a circle mirrors the tilt.
    EXPECT_TRUE(up.second < 0 || up.second > 1);
}

}  // namespace
