// The orbit camera's limits and pan, and the frame-rate statistic.
#include <gtest/gtest.h>

#include <cmath>

#include <QMatrix4x4>

#include "vis/frame_rate.h"
#include "vis/orbit_camera.h"
#include "vis/prepare_worker.h"

namespace {

using namespace Vis;

TEST(OrbitCamera, PanStraightDownKeepsTheDirectionFromJustBelow) {
    for (const float e : {90.0f, -90.0f}) {
        const QVector3D at = pan_right_vector(90, e), near = pan_right_vector(90, e > 0 ? 89.9f : -89.9f);
        EXPECT_NEAR(at.x(), near.x(), 1e-4) << e;
        EXPECT_NEAR(at.z(), near.z(), 1e-4) << e;
        EXPECT_NEAR(at.z(), 1.0f, 1e-4) << e;
    }
    OrbitCamera c;
    c.elevation = 90;
    c.azimuth = 0;
    c.pan(1, 0, {10, 4, 8});
    EXPECT_NEAR(c.target.x(), -1.0f, 1e-5);
    EXPECT_TRUE(std::isfinite(c.target.y()));
}

TEST(OrbitCamera, TheFittedCameraTakesInTheWholeFrontOfTheRoom) {
    struct Case {
        QVector3D room;
        int w, h;
        float distance;
    };
    // A wide room fits by its width, a tall one by its height; the front face half a metre over.
    for (const Case& c : {Case{{10, 4, 8}, 800, 600, 10.5f * 0.75f / 0.1377904f + 4},
                          Case{{4, 10, 8}, 800, 600, 10.5f / 0.1377904f + 4},
                          Case{{10, 4, 8}, 0, 0, 10.5f / 0.1377904f + 4}}) {   // no size yet: square
        const OrbitCamera cam = fit_room_camera(c.room, c.w, c.h);
        EXPECT_NEAR(cam.distance, c.distance, 1e-3) << c.room.x();
        EXPECT_EQ(cam.target, QVector3D(0, c.room.y() / 2, 0));
        EXPECT_FLOAT_EQ(cam.zoom, initial_field_of_view);
        // From the audience side, looking upstage.
        EXPECT_NEAR(cam.forward().z(), -1, 1e-6);
        EXPECT_GT(cam.eye().z(), c.room.z() / 2);
        // The front face's top edge lies inside the field of view.
        const float half = std::atan((c.room.y() / 2) / (cam.distance - c.room.z() / 2)) * 57.29578f;
        EXPECT_LE(half, cam.zoom / 2);
    }
    // Too far for the default bound: the bound grows to take it.
    const OrbitCamera huge = fit_room_camera({2000, 1000, 100}, 800, 600);
    EXPECT_GT(huge.distance, 500);
    EXPECT_GE(huge.maxDistance, huge.distance);
}

TEST(OrbitCamera, LimitsAndPanBounds) {
    OrbitCamera c;
    c.orbit(170 + 20, -100);
    EXPECT_FLOAT_EQ(c.azimuth, -170);   // wraps round
    EXPECT_FLOAT_EQ(c.elevation, -90);
    c.distance = -5;
    c.zoom = -10;
    c.clampAll();
    EXPECT_FLOAT_EQ(c.distance, 0.001f);
    EXPECT_FLOAT_EQ(c.zoom, 1);
    OrbitCamera p;
    p.pan(100, 0, {10, 4, 8});   // azimuth 0: right is -x
    EXPECT_FLOAT_EQ(p.target.x(), -10 / 1.5f);
    OrbitCamera none;
    none.pan(3, 3, {0, 0, 0});   // no room: the target stays in the middle
    EXPECT_EQ(none.target, QVector3D(0, 0, 0));
}

TEST(OrbitCamera, TheViewLooksAtTheTargetFromTheEye) {
    RenderData rd;
    rd.setRoomDimensions({10, 4, 8});
    rd.viewportWidth = rd.viewportHeight = 100;
    for (const float a : {0.0f, 35.0f, -120.0f})
        for (const float e : {0.0f, 30.0f, -45.0f}) {
            OrbitCamera c;
            c.target = QVector3D(1, 0.5f, -2);
            c.azimuth = a, c.elevation = e, c.distance = 6;
            c.writeTo(rd);
            PrepareWorker().updateCamera(rd);
            EXPECT_NEAR((rd.cameraPos - c.eye()).length(), 0, 1e-3) << a << " " << e;
            const QVector3D inView = rd.view.map(c.target);
            EXPECT_NEAR(inView.x(), 0, 1e-3) << a << " " << e;
            EXPECT_NEAR(inView.y(), 0, 1e-3) << a << " " << e;
            EXPECT_NEAR(inView.z(), -6, 1e-3) << a << " " << e;   // in front, at the distance
        }
}

TEST(FrameRate, AveragesTheRingAndSkipsIntervalsSummingToZero) {
    FrameRate f;
    f.addInterval(0);
    EXPECT_EQ(f.fps, 0);   // no division by zero
    f.addInterval(40);
    EXPECT_FLOAT_EQ(f.fps, 1000 / 20.0f);
    for (int i = 0; i < 200; ++i) f.addInterval(25);
    EXPECT_EQ(f.intervals.size(), 100u);
    EXPECT_FLOAT_EQ(f.fps, 40);
}

}  // namespace
