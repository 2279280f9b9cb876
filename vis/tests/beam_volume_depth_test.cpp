// How far a beam's shader volume is drawn: a table of beams in a 10 x 4 x 8 m room, each volume
// sampled through as the old, longer volume reached, every point the haze or the projected light
// can use lying inside the shorter volume, which ends near where the light does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <QMatrix4x4>

#include "vis/beam_render_data.h"
#include "vis/beam_volume_depth.h"
#include "vis/element.h"

namespace {

using namespace Vis;

struct Beam {
    BeamArray beams;
    RenderData rd;
    BeamRenderData render{beams};
    Beam(const QVector3D& at, const QMatrix4x4& turn, float angle) {
        rd.setRoomDimensions({10, 4, 8});
        rd.glPath = 1;
        rd.cameraPos = QVector3D(0, 2, 10);
        LightElement e;
        e.intensity = 1, e.lampOn = 1, e.colour = QVector3D(1, 1, 1), e.focusedBeamAngle = angle, e.iris = 1;
        e.pointSourceDistance = 0.1f, e.enabled = 1, e.version = 1;
        QMatrix4x4 place;
        place.translate(at);
        render.update(e, place * turn, turn, rd, 1, beams);
    }
    const BeamData& data() const { return *beams.at(0); }
};

QMatrix4x4 matrix_of(const float* columnMajor) {
    QMatrix4x4 m;
    std::memcpy(m.data(), columnMajor, 16 * sizeof(float));
    return m;
}

QMatrix4x4 turned(float degrees, const QVector3D& axis) {
    QMatrix4x4 m;
    m.rotate(degrees, axis);
    return m;
}

// Points through the volume drawn out to farDepth, in its own space (x, y across, z the depth),
// each with its place in the world.
template <typename Visit>
void through_volume(const BeamData& d, float farDepth, Visit visit) {
    const QMatrix4x4 volume = matrix_of(d.invBeamMat);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            for (int k = 0; k <= 200; ++k) {
                const QVector3D own(-1 + 0.25f * float(i), -1 + 0.25f * float(j), -1 + (farDepth + 1) * float(k) / 200);
                const QVector4D w = volume * QVector4D(own, 1);
                visit(own.z(), w.toVector3D() / w.w());
            }
}

// The haze's own test: on the room's side of the floor (y = 0) and of the rear wall (z = -4).
bool haze_may_reach(const QVector3D& p) { return p.y() <= 0 ? false : p.z() > -4; }

bool inside(const QVector3D& p, const QVector3D& lo, const QVector3D& hi) {
    return p.x() >= lo.x() && p.y() >= lo.y() && p.z() >= lo.z() && p.x() <= hi.x() && p.y() <= hi.y() && p.z() <= hi.z();
}

struct Case {
    const char* name;
    QVector3D at;
    QMatrix4x4 turn;
    float angle;
    float hazeEndsBy;    // metres from the lens within which the haze's volume ends; 0: it is the old one
    bool hazeLeft;       // false: nothing of it on the room's side
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"down from 3 m", {0, 3, 0}, QMatrix4x4(), 20, 3.4f, true},
        {"down, tilted 30 degrees", {2, 3, 0}, turned(30, {0, 0, 1}), 15, 4.1f, true},
        {"towards the rear wall", {0, 3, 2}, turned(80, {1, 0, 0}), 10, 6.7f, true},
        {"towards the audience", {0, 3, 2}, turned(-80, {1, 0, 0}), 10, 0, true},   // its top edge reaches past 20 m
        {"wide, down", {-4, 3.5f, -3}, QMatrix4x4(), 60, 4.6f, true},
        {"up to the ceiling", {0, 3, 0}, turned(180, {1, 0, 0}), 20, 0, true},
        {"under the floor", {0, -1, 0}, QMatrix4x4(), 20, 0, false},
    };
    return c;
}

TEST(BeamVolumeDepth, TheHazesVolumeHoldsAllTheOldOneHeldOnTheRoomsSideAndEndsWhereTheHazeDoes) {
    for (const Case& c : cases()) {
        const Beam b(c.at, c.turn, c.angle);
        const BeamData& d = b.data();
        const float old = light_depth_at(d, 20);
        const float depth = haze_far_depth(d, old);
        int kept = 0;
        through_volume(d, old, [&](float z, const QVector3D& p) {
            if (!haze_may_reach(p)) return;
            ++kept;
            EXPECT_LE(z, depth) << c.name << " at " << p.x() << "," << p.y() << "," << p.z();
        });
        EXPECT_EQ(kept > 0, c.hazeLeft) << c.name;
        if (!c.hazeLeft) {
            EXPECT_LT(depth, -1) << c.name;
        } else if (c.hazeEndsBy > 0) {
            EXPECT_LT(depth, light_depth_at(d, c.hazeEndsBy)) << c.name;
        } else {
            EXPECT_FLOAT_EQ(depth, old) << c.name;
        }
        EXPECT_LE(depth, old) << c.name;
    }
}

TEST(BeamVolumeDepth, TheProjectedLightsVolumeHoldsEverySurfaceTheOldOneHeldAndNoLongBarInflatesIt) {
    // A 9.5 m bar over the rig, and a block sunk half a metre under the floor.
    SurfaceBounds surfaces;
    surfaces.roomLow = QVector3D(-5, 0, -4), surfaces.roomHigh = QVector3D(5, 4, 4);
    const auto add = [&](const QVector3D& at, const QVector3D& size) {
        SurfaceBox box;
        box.local = {-size / 2, size / 2, true};
        box.model.translate(at);
        box.sphere = {at, size.length() / 2};
        surfaces.objects.push_back(box);
        return box;
    };
    const SurfaceBox bar = add({0, 3.6f, 0}, {9.5f, 0.3f, 0.3f});
    const SurfaceBox sunk = add({1.5f, -0.25f, 0}, {1, 1, 1});
    const auto in_box = [](const SurfaceBox& o, const QVector3D& p) {
        return inside(o.model.inverted().map(p), o.local.low, o.local.high);
    };
    for (const Case& c : cases()) {
        const Beam b(c.at, c.turn, c.angle);
        const BeamData& d = b.data();
        const float old = light_depth_at(d, 20);
        const float depth = surfaces_far_depth(d, b.render.projectorMatrix, surfaces, old);
        through_volume(d, old, [&](float z, const QVector3D& p) {
            if (inside(p, surfaces.roomLow, surfaces.roomHigh) || in_box(bar, p) || in_box(sunk, p)) {
                EXPECT_LE(z, depth) << c.name << " at " << p.x() << "," << p.y() << "," << p.z();
            }
        });
        EXPECT_LE(depth, old) << c.name;
    }
    // Straight down from 3 m: the floor 3 m under the lens, the bar above it; the sunk block in
    // the light of the tilted beam reaches deeper.
    const Beam down({0, 3, 0}, QMatrix4x4(), 20);
    EXPECT_LT(surfaces_far_depth(down.data(), down.render.projectorMatrix, surfaces, 1), light_depth_at(down.data(), 3.2f));
    const Beam tilted({0, 3, 0}, turned(30, {0, 0, 1}), 15);
    EXPECT_GT(surfaces_far_depth(tilted.data(), tilted.render.projectorMatrix, surfaces, 1),
              surfaces_far_depth(tilted.data(), tilted.render.projectorMatrix, {surfaces.roomLow, surfaces.roomHigh, {}}, 1));
    // Bounds unknown: the old volume.
    SurfaceBounds unknown = surfaces;
    unknown.objects[0].local.known = false;
    EXPECT_FLOAT_EQ(surfaces_far_depth(down.data(), down.render.projectorMatrix, unknown, 0.5f), 0.5f);
}

}  // namespace
