// The focus line: wrapping, bumps, mirroring, editors and its end points.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "vis/focus_line.h"
#include "vis/vis_hooks.h"

namespace {

using namespace Vis;

// The hook is a plain function without state of its own, so what it receives is kept at namespace
// scope. It outlives a test, which is why each user clears it first.
std::vector<FocusLineRecord> sent;
void record(const FocusLineRecord& r) { sent.push_back(r); }

TEST(FocusLine, RotationsBumpsAndMirror) {
    FocusLineData line;
    // Angles are brought into the half turn either side of zero: 270 becomes 270 - 360 = -90,
    // while 180 stays as it is.
    line.setYRotation(270);
    EXPECT_FLOAT_EQ(line.yRotation, -90);
    line.setYRotation(180);
    EXPECT_FLOAT_EQ(line.yRotation, 180);
    line.setXPosition(3);
    // A bump goes to the next even position rather than adding a fixed amount: up from 3 gives 4,
    // then 6; down from 3 or from 4 gives 2.
    line.bumpXPosition(true);
    EXPECT_FLOAT_EQ(line.position.x(), 4);
    line.bumpXPosition(true);
    EXPECT_FLOAT_EQ(line.position.x(), 6);
    line.setXPosition(3);
    line.bumpXPosition(false);
    EXPECT_FLOAT_EQ(line.position.x(), 2);
    line.setXPosition(4);
    line.bumpXPosition(false);
    EXPECT_FLOAT_EQ(line.position.x(), 2);
    // The length starts at 5 and steps to 10.
    line.bumpLength(true);
    EXPECT_FLOAT_EQ(line.length, 10);
    line.setYRotation(0);
    line.bumpYRotation(false);
    EXPECT_FLOAT_EQ(line.yRotation, -90);
    line.setAll({2, 1, 0}, 30, 10, 5);
    // Mirroring negates x and both rotations and leaves the height alone.
    line.mirrorLine();
    EXPECT_EQ(line.position, QVector3D(-2, 1, 0));
    EXPECT_FLOAT_EQ(line.yRotation, -30);
    EXPECT_FLOAT_EQ(line.zRotation, -10);
}

TEST(FocusLine, EndPointsAndEditors) {
    vis_hooks().send_focus_line = &record;
    sent.clear();
    FocusLineData line;
    EXPECT_EQ(line.lineStart, QVector3D(-2.5f, 0, 0));
    EXPECT_EQ(line.lineEnd, QVector3D(2.5f, 0, 0));
    // A quarter turn about y carries the start from -x to +z and the end to -z.
    line.setYRotation(90);
    EXPECT_NEAR(line.lineStart.z(), 2.5f, 1e-6);
    EXPECT_NEAR(line.lineEnd.z(), -2.5f, 1e-6);
    // The spy is created after the rotation, so it counts just the signals from here on.
    QSignalSpy recalc(&line, &FocusLineData::recalcLine);
    // The editor count stops at 0 instead of going negative; otherwise the next incEditors would
    // not bring it to 1.
    line.decEditors();
    EXPECT_EQ(line.editors, 0);
    line.incEditors();
    EXPECT_TRUE(line.active);
    EXPECT_EQ(recalc.count(), 1);
    line.setActive(false);
    EXPECT_TRUE(line.active);   // an editor is open
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().active, 1u);
    line.setLength(8);
    EXPECT_EQ(recalc.count(), 2);
    EXPECT_FLOAT_EQ(sent.back().length, 8);
    QSignalSpy switched(&line, &FocusLineData::activeChanged);
    line.decEditors();
    EXPECT_FALSE(line.active);
    // Switching off a line that is already off still emits activeChanged, so listeners must accept
    // repeats.
    line.setActive(false);   // off already: said again
    ASSERT_EQ(switched.count(), 2);
    EXPECT_FALSE(switched.at(0).at(0).toBool());
    EXPECT_FALSE(switched.at(1).at(0).toBool());
    reset_vis_hooks();
}

// The record goes to the peers as it is given, also when the line here is elsewhere.
TEST(FocusLine, ARecordIsSentToThePeersAsGiven) {
    vis_hooks().send_focus_line = &record;
    sent.clear();
    EXPECT_EQ(vis_send_focus_line({1, 1.5f, 2.0f, 0.5f, 30.0f, -45.0f, 8.0f}), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].active, 1u);
    EXPECT_EQ(QVector3D(sent[0].x, sent[0].y, sent[0].z), QVector3D(1.5f, 2.0f, 0.5f));
    EXPECT_FLOAT_EQ(sent[0].zRotation, -45.0f);
    EXPECT_FLOAT_EQ(sent[0].length, 8.0f);
    reset_vis_hooks();
    // The result is 1 with and without a hook, so it does not tell whether anyone received the
    // record.
    EXPECT_EQ(vis_send_focus_line({}), 1);   // no peers: nothing to send to
}

}  // namespace
