// The orbit camera's limits and pan, and the frame-rate statistic.
#include <gtest/gtest.h>

#include <cmath>

#include <QMatrix4x4>

#include "vis/frame_rate.h"
#include "vis/orbit_camera.h"
#include "vis/prepare_worker.h"

namespace {

using namespace Vis;

TEST(OrbitCamera, PanStraightUpOrDownTakesTheRightVectorOfTheAzimuth) {
    // At exactly 90 the cross product with the vertical vanishes: the azimuth alone gives it.
    const QVector3D at = pan_right_vector(90, 90), near = pan_right_vector(90, 89.9f);
    EXPECT_NEAR(at.x(), 0, 1e-6);
    EXPECT_NEAR(at.z(), -1, 1e-6);
    EXPECT_NEAR(near.z(), 1, 1e-4);
    EXPECT_NEAR(pan_right_vector(90, -90).z(), -1, 1e-6);
    OrbitCamera c;
    c.elevation = -90;
    c.pan(1, 0, {10, 4, 8});
    EXPECT_NEAR(c.targetX, -1.0f, 1e-5);
    EXPECT_TRUE(std::isfinite(c.targetY));
}

TEST(OrbitCamera, TheFittedCameraTakesInTheWholeFrontOfTheRoom) {
    struct Case {
        QVector3D room;
        int w, h;
        float eyeZ;
    };
    // A wide room fits by its width, a tall one by its height; the front face half a metre over.
    for (const Case& c : {Case{{10, 4, 8}, 800, 600, -(10.5f * 0.75f / 0.1377904f + 4)},
                          Case{{4, 10, 8}, 800, 600, -(10.5f / 0.1377904f + 4)},
                          Case{{10, 4, 8}, 1, 1, -(10.5f / 0.1377904f + 4)}}) {
        RenderData rd;
        rd.setRoomDimensions(c.room);
        rd.viewportWidth = c.w, rd.viewportHeight = c.h;
        RenderCamera fit;
        fit.projection = FreeView;
        fit.fitRoom(rd);
        EXPECT_NEAR(fit.eyeZ, c.eyeZ, 1e-3) << c.room.x();
        EXPECT_EQ(fit.eyeX, 0);
        EXPECT_EQ(fit.eyeY, 0);
        EXPECT_EQ(fit.rotationY, 0);
        EXPECT_FLOAT_EQ(fit.zoom, initial_field_of_view);
        EXPECT_EQ(fit.projection, Perspective);
        // Back into an orbit: straight on, the eye's distance behind the target.
        OrbitCamera orbit;
        orbit.maxDistance = 1234;
        orbit.fromRenderCamera(fit);
        EXPECT_FLOAT_EQ(orbit.distance, c.eyeZ);
        EXPECT_EQ(orbit.azimuth, 0);
        EXPECT_EQ(orbit.maxDistance, 1234);   // left as it was
    }
    RenderCamera free;
    free.freeDefault();
    EXPECT_EQ(free.projection, FreeView);
    EXPECT_EQ(QVector3D(free.eyeX, free.eyeY, free.eyeZ), QVector3D(0, 0, 0));
}

TEST(OrbitCamera, LimitsAndPanBounds) {
    const QVector3D room(10, 4, 8);
    struct Case {
        float OrbitCamera::*field;
        float from, step, want;
    } cases[] = {
        {&OrbitCamera::azimuth, 20, 170, 180},         {&OrbitCamera::azimuth, -20, -170, -180},
        {&OrbitCamera::elevation, 0, -100, -90},       {&OrbitCamera::distance, -5, 10, -0.001f},
        {&OrbitCamera::distance, -5, -1000, -500},     {&OrbitCamera::zoom, initial_field_of_view, -10, 1},
        {&OrbitCamera::zoom, initial_field_of_view, 50, 40}, {&OrbitCamera::targetX, 0, 100, 10 / 1.5f},
        {&OrbitCamera::targetY, 0, -5, -4 / 1.5f},
    };
    for (const Case& c : cases) {
        OrbitCamera cam;
        cam.distance = -5;
        cam.*c.field = c.from + c.step;
        cam.clampAll(room);
        EXPECT_FLOAT_EQ(cam.*c.field, c.want) << c.from << " + " << c.step;
    }
    OrbitCamera p;
    p.pan(100, 0, room);   // azimuth 0: right is -x
    EXPECT_FLOAT_EQ(p.targetX, -10 / 1.5f);
    OrbitCamera none;
    none.pan(3, 3, {0, 0, 0});   // no room: the target stays in the middle
    EXPECT_EQ(none.target(), QVector3D(0, 0, 0));
}

TEST(OrbitCamera, TheRenderCameraLooksAtTheTargetFromTheEye) {
    RenderData rd;
    rd.setRoomDimensions({10, 4, 8});
    rd.viewportWidth = rd.viewportHeight = 100;
    for (const float a : {0.0f, 35.0f, -120.0f})
        for (const float e : {0.0f, 30.0f, -45.0f}) {
            OrbitCamera c;
            c.targetX = 1, c.targetY = 0.5f, c.targetZ = -2;
            c.azimuth = a, c.elevation = e, c.distance = -6;
            const RenderCamera r = c.toRenderCamera(Perspective);
            EXPECT_FLOAT_EQ(r.rotationX, -e);
            EXPECT_FLOAT_EQ(r.rotationY, -a);
            r.writeTo(rd);
            PrepareWorker().updateCamera(rd);
            // The eye is the view's translation: the picture's middle is the target's mirror,
            // lifted by half the room's height, six metres in front.
            const QVector3D seen = QVector3D(-1, -0.5f + 2, 2);
            const QVector3D inView = rd.view.map(seen);
            EXPECT_NEAR(inView.x(), 0, 1e-3) << a << " " << e;
            EXPECT_NEAR(inView.y(), 0, 1e-3) << a << " " << e;
            EXPECT_NEAR(inView.z(), -6, 1e-3) << a << " " << e;
        }
    // a = 0, e = 0: the eye straight behind the target.
    OrbitCamera c;
    c.targetX = 1, c.distance = -6;
    const RenderCamera r = c.toRenderCamera(TopView);
    EXPECT_NEAR(r.eyeX, 1, 1e-6);
    EXPECT_NEAR(r.eyeZ, -6, 1e-6);
    EXPECT_EQ(r.projection, TopView);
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
